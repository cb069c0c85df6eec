// The project side of building: handing the build commands to the build commander, the lines a
// per-file command acts on, progress on the rows, finishing a cancelled build, removing object
// code; then the project's settings records as the settings window and the add-ons see them.
#include <algorithm>
#include <cstring>
#include <span>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/addons/KzPlugInLinker.h"
#include "ide/addons/KzProject.h"
#include "ide/app/project/FindFilesThread.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/ToolJobs.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

namespace {

// Where a file row draws its busy mark.
constexpr float kMarkLeft = 5;
constexpr float kMarkRight = 15;

// The threads that serve the tools of a build: those that speak the tool port, and those that
// wait for tools run through the shell.
constexpr const char* kToolThreadNames[] = {"CompileServe", "CompileWait"};

bool ToolThreadsLeft() {
  for (const char* name : kToolThreadNames) {
    if (find_thread(name) != QO_NAME_NOT_FOUND) return true;
  }
  return false;
}

// A record of the message, when the field holds a whole one of the settings type.
template <class Record>
bool TakeRecord(const QoMessage* settings, const char* name, Record* record) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (settings->FindData(name, kSettingsType, &data, &size) != QO_OK || size < 0) return false;
  return SettingsRecord_Take(std::span(static_cast<const std::byte*>(data), size_t(size)), record);
}

template <class Record>
void ReplaceRecord(QoMessage* settings, const char* name, const Record& record) {
  if (settings->HasData(name, kSettingsType)) {
    settings->ReplaceData(name, kSettingsType, 0, &record, sizeof record);
  }
}

}  // namespace

// A command that tests the lines itself, as Disassemble does, reads the files' times anew.
void KzProjectView::DoBuildCommand(int32_t command) {
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::BuildStarting, projectInterface_);
  ForgetFileTimes();
  buildCommander_->DoCommand(command);
}

void KzProjectView::DoFileCommand(QoMessage* message) {
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::BuildStarting, projectInterface_);
  ForgetFileTimes();
  buildCommander_->DoFileCommand(message);
}

void KzProjectView::StopOperation() {
  const int32_t state = BuildState();
  if (state == 0 || state == 1) return;
  buildCommander_->Cancel();
  buildCommander_->ShowStatus();
  SetFlags(Flags() | QO_PULSE_NEEDED);
}

void KzProjectView::RemoveObjects(int32_t command) {
  // Jobs of a running build hold the lines' objects and dependencies.
  if (!IsBuildIdle()) return;
  const bool compact = command == kCommandRemoveObjectsAndCompact;
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    auto* line = static_cast<KzSourceFileLine*>(fileLines_.ItemAt(i));
    line->RemoveObjects();
    line->ClearDependencies(compact);
  }
  InvalidateSizes(-1, false);
  MarkDirtyAndSave();
}

void KzProjectView::CollectSelectedLines(QoList* lines, bool* usesFileCache) {
  lines->MakeEmpty();
  *usesFileCache = false;
  QoWindow* window = Window();
  if (window && !window->Lock()) return;
  {
    QoAutolock held(fileListLock_);
    const auto take = [&](KzProjectLine* line) {
      if (lines->HasItem(line) || !line->HasBuilder()) return;
      lines->AddItem(line);
      if (!*usesFileCache) *usesFileCache = static_cast<KzSourceFileLine*>(line)->UsesFileCache();
    };
    for (int32_t row = -1; NextSelected(&row);) {
      auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
      if (line->group != line) {
        take(line);
        continue;
      }
      auto* group = static_cast<KzSectionLine*>(line);
      const int32_t first = fileLines_.IndexOf(group->firstLine);
      for (int32_t i = 0; first >= 0 && i < group->fileCount; ++i)
        take(fileLines_.ItemAt(first + i));
    }
  }
  if (window) window->Unlock();
}

status_t KzProjectView::CollectPrecompileArgs(BuilderRec* builders, QoList* args,
                                              ProjectFileRecord* file) {
  return buildCommander_->CollectPrecompileArgs(builders, args, file);
}

status_t KzProjectView::CollectCompileArgs(int32_t action, BuilderRec* builders, QoList* args,
                                           ProjectFileRecord* file) {
  return buildCommander_->CollectCompileArgs(action, builders, args, file);
}

status_t KzProjectView::CollectPostLinkArgs(BuilderRec* builders, QoList* args,
                                            ProjectFileRecord* file) {
  return buildCommander_->CollectPostLinkArgs(builders, args, file);
}

void KzProjectView::RunBuildStep() { buildCommander_->NextStep(); }

void KzProjectView::StopBuildStep() { buildCommander_->NextStep(); }

void KzProjectView::NotifyPostLink(KzPlugInLinker* linker) {
  QoWindow* window = Window();
  if (window && !window->Lock()) return;
  linker->ProjectChanged(KzProjectEvent::PostLinkStarting, projectInterface_);
  if (window) window->Unlock();
}

// Only a tool of the build, or a new build, can make the times of the pass before stale: a file
// that changes otherwise while a build runs is seen by the next build.
void KzProjectView::ClearLineMarks() {
  const PassStamp stamp{buildCommander_ ? buildCommander_->BuildNumber() : 0,
                        KzCompile::JobsStarted()};
  QoAutolock held(fileListLock_);
  if (passStamp_ == stamp) return;
  passStamp_ = stamp;
  ForgetFileTimes();
}

void KzProjectView::ForgetFileTimes() {
  QoAutolock held(fileListLock_);
  for (int32_t i = 0; i < sourceFiles_.CountItems(); ++i)
    sourceFiles_.ItemAt(i)->timeCached = false;
  // A line may hold a record of its own, beside the cache's.
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    if (auto* line = dynamic_cast<KzSourceFileLine*>(fileLines_.ItemAt(i)); line && line->file)
      line->file->timeCached = false;
  }
}

void KzProjectView::DebuggerSettingChanged() {
  if (projectInterface_) buildCommander_->DebuggerSettingChanged(projectInterface_);
}

bool KzProjectView::CanRun() { return buildCommander_->CanRun(); }

void KzProjectView::UpdateLine(QoMessage* message) {
  void* line = nullptr;
  if (message->FindPointer("ProjLine", &line) != QO_OK) return;
  const int32_t row = Items()->IndexOf(line);
  if (row < 0) return;
  InvalidateRow(row);
  if (QoWindow* window = Window()) window->UpdateIfNeeded();
}

void KzProjectView::FileCompiled(QoMessage* message) {
  void* line = nullptr;
  if (message->FindPointer("ProjLine", &line) == QO_OK) {
    if (const int32_t row = Items()->IndexOf(line); row >= 0) InvalidateSizes(row, true);
  }
  buildCommander_->FileCompleted();
}

void KzProjectView::InvalidateSizes(int32_t row, bool withMark) {
  QoRect band;
  if (row >= 0 && row < CountRows()) {
    RenderRow(row);
    band = RowFrame(row);
  } else {
    RenderRowsFrom(0);
    band = Bounds();
  }
  const ProjectLineLayout& layout = ProjectLine_Layout();
  Invalidate(QoRect(layout.nameRight, band.top, layout.dataRight, band.bottom));
  if (withMark) Invalidate(QoRect(kMarkLeft, band.top, kMarkRight, band.bottom));
}

void KzProjectView::Pulse() {
  const int32_t state = BuildState();
  // A cancelled build ends here unless a job's thread ends it first; a step that was still
  // starting its jobs keeps it going, and the pulse then tries again.
  if (state == 1 && !ToolThreadsLeft()) {
    buildCommander_->NextStep();
    if (BuildState() != 1) SetFlags(Flags() & ~QO_PULSE_NEEDED);
  }
  if (typeAheadPending_ && system_time() > typeAheadDeadline_) {
    if (BuildState() != 1 && !IsAutoScrolling()) SetFlags(Flags() & ~QO_PULSE_NEEDED);
    if (BuildState() == 0) {
      ShowFileCount();
    } else {
      buildCommander_->ShowStatus();
    }
    typeAheadPending_ = false;
  }
  KzListView::Pulse();
}

// Settings

void KzProjectView::GetPrefs(QoMessage* settings) {
  buildCommander_->GetPrefs(settings);
  ReplaceRecord(settings, EditorPrefs::kName, editorPrefs_);
  ReplaceRecord(settings, FontPrefs::kName, fontPrefs_);
  ReplaceRecord(settings, SyntaxPrefs::kName, syntaxPrefs_);
  ReplaceRecord(settings, BuildExtrasPrefs::kName, buildExtrasPrefs_);
  if (settings->HasData(AccessPathsPrefs::kName, kSettingsType)) {
    ReplaceRecord(settings, AccessPathsPrefs::kName, accessPathsPrefs_);
    settings->RemoveName(AccessPathData::kListName);
    AccessPathsToMessage(settings, &systemPaths_, &projectPaths_);
  }
  if (fileSetData_ && settings->HasData("FileSet", kSettingsType)) {
    settings->ReplaceData("FileSet", kSettingsType, 0, fileSetData_.get(), size_t(fileSetSize_));
  }
  if (settings->HasData(Target::kName, kSettingsType)) {
    Target record = target_;
    record.rowCount = int32_t(targetRows_.size());
    record.rows = 0;
    settings->ReplaceData(Target::kName, kSettingsType, 0, &record, sizeof record);
    // The rows replace any that the message held, so that the count and the rows agree.
    settings->RemoveName(Target::kRowsName);
    if (!targetRows_.empty()) {
      settings->AddData(Target::kRowsName, kSettingsType, targetRows_.data(),
                        targetRows_.size() * sizeof(TargetRec));
    }
  }
}

void KzProjectView::SetPrefs(QoMessage* settings) {
  if (TakeRecord(settings, EditorPrefs::kName, &editorPrefs_))
    settings->RemoveName(EditorPrefs::kName);
  if (TakeRecord(settings, FontPrefs::kName, &fontPrefs_)) settings->RemoveName(FontPrefs::kName);
  if (TakeRecord(settings, SyntaxPrefs::kName, &syntaxPrefs_))
    settings->RemoveName(SyntaxPrefs::kName);
  if (TakeRecord(settings, PrivatePrefs::kName, &privatePrefs_)) {
    settings->RemoveName(PrivatePrefs::kName);
  }
  if (TakeRecord(settings, BuildExtrasPrefs::kName, &buildExtrasPrefs_)) {
    buildCommander_->concurrency = buildExtrasPrefs_.concurrentCompiles;
    settings->RemoveName(BuildExtrasPrefs::kName);
  }

  // The target table changes only while no build holds its records.
  if (Target record; IsBuildIdle() && TakeRecord(settings, Target::kName, &record)) {
    TargetBlock rows;
    const void* data = nullptr;
    ssize_t size = 0;
    const bool counted = record.rowCount >= 0;
    if (counted && record.rowCount > 0 &&
        settings->FindData(Target::kRowsName, kSettingsType, &data, &size) == QO_OK && size >= 0 &&
        size_t(size) / sizeof(TargetRec) >= size_t(record.rowCount)) {
      rows.assign(static_cast<const TargetRec*>(data),
                  static_cast<const TargetRec*>(data) + record.rowCount);
      for (TargetRec& row : rows) SettingsRecord_EndTexts(row);
    }
    // A count that the rows don't cover is not taken.
    if (counted && rows.size() == size_t(record.rowCount)) {
      const bool linkerChanged = std::strcmp(record.linkerName, target_.linkerName) != 0;
      target_ = record;
      target_.rows = 0;
      targetRows_ = std::move(rows);
      // The records go with the old rows; until each line is checked against the new ones it
      // holds none.
      for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
        static_cast<KzSourceFileLine*>(fileLines_.ItemAt(i))->targetRecord = nullptr;
      }
      buildCommander_->SetTargetRows(targetRows_.data(), int32_t(targetRows_.size()));
      if (linkerChanged) buildCommander_->linker = KzPlugInKeeper::FindLinker(target_.linkerName);
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, projectInterface_);
      buildCommander_->SetNeedsLink();
      CheckAllLineKinds();
      settings->RemoveName(Target::kName);
      settings->RemoveName(Target::kRowsName);
    }
  }

  if (AccessPathsPrefs record; TakeRecord(settings, AccessPathsPrefs::kName, &record)) {
    const void* data = nullptr;
    ssize_t size = 0;
    settings->FindData(AccessPathData::kListName, kSettingsType, &data, &size);
    const int64_t wanted = int64_t(record.systemPathCount) + record.projectPathCount;
    if (record.systemPathCount >= 0 && record.projectPathCount >= 0 && size >= 0 &&
        int64_t(size) / int64_t(sizeof(AccessPathData)) >= wanted) {
      // The finder searches the folders; it goes before they are rebuilt.
      delete finder_;
      finder_ = nullptr;
      {
        QoAutolock held(fileListLock_);
        ClearAccessPaths(&systemPaths_);
        ClearAccessPaths(&projectPaths_);
        AccessPathsFromMessage(settings, &systemPaths_, &projectPaths_, record.systemPathCount,
                               record.projectPathCount);
        accessPathsPrefs_ = record;
        accessPathsPrefs_.systemPathCount = systemPaths_.CountItems();
        accessPathsPrefs_.projectPathCount = projectPaths_.CountItems();
        EmptyDirectoryList(&systemFolders_, &projectFolder_);
        EmptyDirectoryList(&projectFolders_, &projectFolder_);
        if (projectPaths_.CountItems() > 0) {
          ResolveAccessPaths(&projectPaths_, &projectFolders_, &projectFolder_);
        }
        if (systemPaths_.CountItems() > 0) {
          ResolveAccessPaths(&systemPaths_, &systemFolders_, &projectFolder_);
        }
      }
      settings->RemoveName(AccessPathsPrefs::kName);
      settings->RemoveName(AccessPathData::kListName);
      QoMessage reset(kCommandResetFilePaths);
      PostToWindow(&reset);
    }
  }

  if (const void* data = nullptr; true) {
    ssize_t size = 0;
    if (settings->FindData("FileSet", kSettingsType, &data, &size) == QO_OK && size >= 0) {
      fileSetData_.reset(size > 0 ? new uint8_t[size_t(size)] : nullptr);
      if (size > 0) std::memcpy(fileSetData_.get(), data, size_t(size));
      fileSetSize_ = int32_t(size);
      settings->RemoveName("FileSet");
    }
  }

  buildCommander_->SetPrefs(settings);
  // The add-ons' settings are in place before the touch or the relink that they ask for: a job
  // that takes its arguments in between would take the old ones and be booked as up to date.
  if (int32_t update; settings->FindInt32("UpdateProj", &update) == QO_OK) {
    if (update == 0) TouchAllFiles();
    if (update == 1) buildCommander_->SetNeedsLink();
  }
  MarkDirty();
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::PrefsChanged, projectInterface_);
}

void KzProjectView::SetPlugInPrefs(QoMessage* settings, uint32_t flags) {
  buildCommander_->SetPrefs(settings);
  if (flags != 0) {
    if (flags & 1) buildCommander_->SetNeedsLink();
    MarkDirty();
  }
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::PrefsChanged, projectInterface_);
}

// Add-ons ask from the build thread and the window thread, while a make or an edit may change the
// list: each answer is read under "filelist".
bool KzProjectView::GetFileAt(ProjectFileRecord* record, int32_t index) {
  QoAutolock held(fileListLock_);
  if (index < 0 || index >= fileLines_.CountItems()) return false;
  static_cast<KzSourceFileLine*>(fileLines_.ItemAt(index))->GetFileRecord(record);
  return true;
}

bool KzProjectView::GetFileAndObjectAt(ProjectFileRecord* record, QoList* objectFiles,
                                       int32_t index) {
  KzPlugInBuilder* builder;
  {
    QoAutolock held(fileListLock_);
    if (index < 0 || index >= fileLines_.CountItems()) return false;
    auto* line = static_cast<KzSourceFileLine*>(fileLines_.ItemAt(index));
    builder = line->Builder();
    line->GetFileRecord(record);
  }
  // The builder is an add-on's code, which may call back into the project or wait for a window:
  // it is asked from the record, without "filelist" held. Builders live as long as their add-on.
  if (builder) builder->GetObjectFileRef(record, objectFiles);
  return true;
}

void KzProjectView::TouchAllFiles() {
  QoAutolock held(fileListLock_);
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    static_cast<KzSourceFileLine*>(fileLines_.ItemAt(i))->Touch();
  }
}
