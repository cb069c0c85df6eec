// The project document's model: its making and unmaking, the queries over its three lists, and
// the messages it gives its window. Editing, building, settings, scripting, drawing and input are
// in files of their own.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ide/addons/KzProject.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/project/FindFilesThread.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/PlugInKeeper.h"
#include "platform/app/Message.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Window.h"
#include "platform/storage/Path.h"

namespace {

constexpr uint32_t kViewFlags = QO_WILL_DRAW | QO_PULSE_NEEDED | QO_FRAME_EVENTS | QO_NAVIGABLE;
// The twin draws the rows into the offscreen bitmap, which is this wide.
constexpr QoRect kOffscreenFrame(0, 0, 500, 500);

}  // namespace

KzProjectView::KzProjectView(QoRect frame, const char* name)
    : KzListView(frame, name, QO_FOLLOW_ALL, kViewFlags),
      ScriptHandler(NewScriptHandlerID(), name),
      fileListLock_("filelist") {
  InitState();
  SetFactoryRecords();
  buildCommander_ = new KzBuildCommander(this, &fileLines_, &fileListLock_);
  offscreenTwin_ = new KzProjectView(kOffscreenFrame, "", true);
}

KzProjectView::KzProjectView(QoRect frame, const char* name, bool /*offscreen*/)
    : KzListView(frame, name, QO_FOLLOW_ALL, kViewFlags),
      ScriptHandler(NewScriptHandlerID(), name) {
  InitState();
  SetFactoryRecords();
}

KzProjectView::~KzProjectView() {
  // The add-ons hear of the closing while the project still stands.
  if (projectInterface_) {
    KzPlugInKeeper::ProjectChanged(KzProjectEvent::Closing, projectInterface_);
    delete projectInterface_;
    projectInterface_ = nullptr;
  }

  // The workers go before the lists they walk. The definition task clears its field under the
  // window's lock, which the caller holds, so a task still named here has not ended; cancelled,
  // its wait for that lock gives up.
  delete finder_;
  finder_ = nullptr;
  if (findDefinitionTask_) {
    findDefinitionTask_->Kill();
    delete findDefinitionTask_;
    findDefinitionTask_ = nullptr;
  }
  QuitFindDefinitionWindow();

  delete buildCommander_;
  buildCommander_ = nullptr;
  if (offscreen_) offscreen_->RemoveChild(offscreenTwin_);
  delete offscreen_;
  delete offscreenTwin_;

  // The rows go without their lines, which are deleted here, and before the list view would free
  // them as strings.
  DeleteRows(0, CountRows(), false);
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) delete fileLines_.ItemAt(i);
  fileLines_.MakeEmpty();
  for (int32_t i = 0; i < groups_.CountItems(); ++i) delete groups_.ItemAt(i);
  groups_.MakeEmpty();
  {
    QoAutolock held(fileListLock_);
    for (int32_t i = 0; i < sourceFiles_.CountItems(); ++i) delete sourceFiles_.ItemAt(i);
    sourceFiles_.MakeEmpty();
  }
  ClearAccessPaths(&projectPaths_);
  ClearAccessPaths(&systemPaths_);
  EmptyDirectoryList(&projectFolders_, &projectFolder_);
  EmptyDirectoryList(&systemFolders_, &projectFolder_);
}

void KzProjectView::InitState() {
  projectInterface_ = nullptr;
  finder_ = nullptr;
  findDefinitionTask_ = nullptr;
  findDefinitionWindow_ = nullptr;
  dropRow_ = -1;
  typeAheadDeadline_ = 0;
  typeAheadPending_ = false;
  fileSetData_.reset();
  fileSetSize_ = 0;
  targetRows_.clear();
  target_.rowCount = 0;
  trackMouse_ = false;
  draggableRows_ = true;
}

void KzProjectView::SetFactoryRecords() {
  EditorPrefsDefaults(&editorPrefs_);
  FontPrefsDefaults(&fontPrefs_);
  SyntaxPrefsDefaults(&syntaxPrefs_);
  AccessPathsPrefsDefaults(&accessPathsPrefs_);
  // The factory target table belongs to the application's settings; a project holds the rows
  // that its file or its window gives it.
  TargetDefaults(&target_, &targetRows_);
  targetRows_.clear();
  target_.rowCount = 0;
  PrivatePrefsDefaults(&privatePrefs_);
  BuildExtrasPrefsDefaults(&buildExtrasPrefs_);

  ProjectPrefsDefaults(&projectPrefs_);
  LanguagePrefsDefaults(&languagePrefs_);
  ProcessorPrefsDefaults(&processorPrefs_);
  WarningsPrefsDefaults(&warningsPrefs_);
  disassemblerPrefs_ = {};
  LinkerPrefsDefaults(&linkerPrefs_);
  PEFPrefsDefaults(&pefPrefs_);
}

void KzProjectView::ClearAccessPaths(KzList<AccessPathData*>* paths) {
  for (int32_t i = 0; i < paths->CountItems(); ++i) delete paths->ItemAt(i);
  paths->MakeEmpty();
}

void KzProjectView::QuitFindDefinitionWindow() {
  if (!findDefinitionWindow_) return;
  // A window that is quitting already can't be locked, and goes by itself.
  if (findDefinitionWindow_->Lock()) findDefinitionWindow_->Quit();
  findDefinitionWindow_ = nullptr;
}

// Set-up by the project window

void KzProjectView::SetProjectRef(const entry_ref* ref) { buildCommander_->projectRef = *ref; }

void KzProjectView::InitNewProject() {
  auto* group = new KzSectionLine(this, &fileLines_);
  InsertRows(0, group, 0);
  groups_.AddItem(group);
  DrawAllRows();
  projectInterface_ = new KzProjectInterface(Window());
}

void KzProjectView::ResolveProjectPaths() {
  // Relative paths that tools are given start from the project's folder. The access paths below
  // are resolved from the folder itself, so a folder that can't be entered changes nothing else.
  QoEntry folderEntry;
  QoPath folderPath;
  if (projectFolder_.GetEntry(&folderEntry) == QO_OK && folderEntry.GetPath(&folderPath) == QO_OK) {
    std::error_code ignored;
    std::filesystem::current_path(folderPath.Path(), ignored);
  }
  QoAutolock held(fileListLock_);
  EmptyDirectoryList(&projectFolders_, &projectFolder_);
  EmptyDirectoryList(&systemFolders_, &projectFolder_);
  ResolveAccessPaths(&projectPaths_, &projectFolders_, &projectFolder_);
  ResolveAccessPaths(&systemPaths_, &systemFolders_, &projectFolder_);
}

void KzProjectView::ProjectOpened() {
  buildCommander_->linker = KzPlugInKeeper::FindLinker(target_.linkerName);
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, projectInterface_);
  buildCommander_->concurrency = buildExtrasPrefs_.concurrentCompiles;
  buildCommander_->SetNeedsLink();
}

void KzProjectView::ProjectSavedAs() {
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, projectInterface_);
  buildCommander_->SetNeedsLink();
}

void KzProjectView::SetDebuggerEnabled(bool enabled) { privatePrefs_.debuggerEnabled = enabled; }

// Queries

int32_t KzProjectView::BuildState() const { return buildCommander_->State(); }

// The offscreen twin has no commander, and never builds.
bool KzProjectView::IsBuildIdle() const { return !buildCommander_ || BuildState() == 0; }

bool KzProjectView::FindLine(const entry_ref* ref, KzProjectLine** line) {
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    auto* fileLine = static_cast<KzSourceFileLine*>(fileLines_.ItemAt(i));
    entry_ref lineRef;
    if (fileLine->file && fileLine->file->GetRef(&lineRef) == QO_OK && lineRef == *ref) {
      if (line) *line = fileLine;
      return true;
    }
  }
  return false;
}

bool KzProjectView::FindLineByName(const char* name, KzProjectLine** line) {
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    KzProjectLine* fileLine = fileLines_.ItemAt(i);
    if (std::strcmp(fileLine->Name(), name) == 0) {
      if (line) *line = fileLine;
      return true;
    }
  }
  return false;
}

KzProjectLine* KzProjectView::FileAt(int32_t index) const {
  const int32_t count = fileLines_.CountItems();
  if (count == 0) return nullptr;
  return fileLines_.ItemAt(std::clamp(index, 0, count - 1));
}

KzSectionLine* KzProjectView::GroupOfRow(int32_t row) const {
  const int32_t rows = CountRows();
  if (rows == 0) return nullptr;
  auto* line = static_cast<KzProjectLine*>(ItemAtRow(std::clamp(row, 0, rows - 1)));
  return line->group;
}

KzSectionLine* KzProjectView::GroupLineAtRow(int32_t row) const {
  auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
  return line && line->group == line ? static_cast<KzSectionLine*>(line) : nullptr;
}

int32_t KzProjectView::RowOfFile(int32_t index) const {
  KzProjectLine* line = fileLines_.ItemAt(index);
  return line ? Items()->IndexOf(line) : -1;
}

int32_t KzProjectView::FilePositionForRow(KzSectionLine* group, int32_t row) const {
  const int32_t first = fileLines_.IndexOf(group->firstLine);
  if (first < 0) {
    // An empty group holds its place after the files of the groups above it, so that project
    // order keeps following the display.
    int32_t position = 0;
    for (int32_t i = 0; i < groups_.CountItems() && groups_.ItemAt(i) != group; ++i) {
      position += groups_.ItemAt(i)->fileCount;
    }
    return position;
  }
  const int32_t firstRow = Items()->IndexOf(group->firstLine);
  if (firstRow < 0) return first;  // a closed group
  return std::clamp(row - firstRow + first, 0, fileLines_.CountItems());
}

// Notifications to the window

void KzProjectView::ShowFileCount() {
  const int32_t count = fileLines_.CountItems();
  KzString text = count == 1 ? KzString("1 file") : (KzString(count) += " files");
  QoMessage caption(kStatusCaptionMessage);
  caption.AddString("Text", text.data);
  PostToWindow(&caption);
}

void KzProjectView::MarkDirty() {
  damaged_ = false;
  changed_ = true;
  QoMessage dirty(kProjectDirtyMessage);
  PostToWindow(&dirty);
}

void KzProjectView::MarkDirtyAndSave() {
  MarkDirty();
  QoMessage save(kCommandSave);
  PostToWindow(&save);
}

void KzProjectView::PostToWindow(const QoMessage* message) {
  if (QoWindow* window = Window()) window->PostMessage(message);
}

void KzProjectView::DrawAllRows() {
  // Rows are drawn into the window's offscreen copy; without a window there is nothing to draw.
  if (Window()) RenderRowsFrom(0);
}

// Messages

void KzProjectView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kCommandNewGroup: NewGroup(); break;
    case kCommandRemoveSelectedItems: RemoveSelectedItems(); break;
    case kShowInFileManagerCommand: ShowInFileManager(); break;
    case kCommandStopOperation: StopOperation(); break;
    case kCollapseGroupMessage:
    case kExpandGroupMessage: ExpandOrCollapseGroup(message->what); break;
    case kFileDropMessage:
    case kRowDragMessage: HandleDrop(message); break;
    case kFindDefinition: StartFindDefinition(message); break;
    case kFindDefinitionClosed: QuitFindDefinitionWindow(); break;
    case kBuildFinishedMessage: ShowFileCount(); break;
    case kUpdateLineMessage: UpdateLine(message); break;
    default: KzListView::MessageReceived(message); break;
  }
}

void KzProjectView::AttachedToWindow() {
  const float fixedHeight = QoFont::Fixed().Height().Line();
  const float boldHeight = QoFont::Bold().Height().Line();
  KzListView::AttachedToWindow();
  SetRowHeight(std::max(fixedHeight, boldHeight));
  ShowFileCount();
  const QoRect bounds = Bounds();
  width_ = int32_t(bounds.right - bounds.left);
  SetProjectColumns(width_);
}
