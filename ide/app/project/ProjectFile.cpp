// The project file: the project document writes itself as a settings block followed by its groups,
// each followed by its file lines, and rebuilds itself from such a file.
//
// A file that can't be opened, that holds no settings block, whose blocks run past its end or
// that holds a block no project holds is not a project this IDE wrote: it is reported once, what
// was read is kept, and nothing that would write the project over it runs until the user changes
// the project.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/UpgradeTargetToolNames.h"
#include "ide/app/project/BigEndian.h"
#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectFormat.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/ProjectRecords.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/widgets/KzAlert.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"

using namespace project_format;

namespace {

// Writes blocks until the first failure, whose status it keeps; every later step is skipped, so
// nothing after a failing write reaches the file.
class BlockWriter {
 public:
  explicit BlockWriter(KzBlockFile* file) : file_(file) {}

  template <class Step>
  void Do(Step step) {
    if (status_ == KzBlockFile::kOk) status_ = step();
  }
  void Begin(uint32_t tag) {
    Do([&] { return file_->BeginBlock(tag); });
  }
  void End() {
    Do([&] { return file_->EndBlock(0); });
  }
  void Bytes(const void* data, size_t size) {
    Do([&] { return file_->WriteBytes(uint32_t(size), data); });
  }
  void Block(uint32_t tag, const void* data, size_t size) {
    Begin(tag);
    Bytes(data, size);
    End();
  }
  void IntBlock(uint32_t tag, int32_t value) {
    Begin(tag);
    Do([&] { return file_->WriteInt32(value); });
    End();
  }
  // A copy of a record in its stored byte order.
  template <class Record>
  void RecordBlock(uint32_t tag, Record record) {
    ProjectRecord_ToggleByteOrder(record);
    Block(tag, &record, sizeof record);
  }

  status_t Status() const { return status_; }

 private:
  KzBlockFile* file_;
  status_t status_ = KzBlockFile::kOk;
};

bool IsFileLineTag(uint32_t tag) {
  switch (tag) {
    case kSourceLineTag:
    case kOldSourceLineTag:
    case kPrecompileLineTag:
    case kOldPrecompileLineTag:
    case kLibraryLineTag:
    case kOldLibraryLineTag:
    case kIgnoredLineTag:
    case kPostLinkLineTag: return true;
    default: return false;
  }
}

// The line of the class that a block's tag names, read from the block.
KzSourceFileLine* ReadFileLine(uint32_t tag, KzSectionLine* group, KzProjectView* view,
                               KzBlockFile* file, int32_t version) {
  switch (tag) {
    case kSourceLineTag:
    case kOldSourceLineTag: return new KzSourceFileLine(group, view, file, tag, version);
    case kPrecompileLineTag:
    case kOldPrecompileLineTag: return new KzPCHFileLine(group, view, file, tag, version);
    case kLibraryLineTag:
    case kOldLibraryLineTag: return new KzLibraryFileLine(group, view, file, tag, version);
    case kIgnoredLineTag: return new KzIgnoreFileLine(group, view, file, tag, version);
    case kPostLinkLineTag: return new KzPostLinkFileLine(group, view, file, tag, version);
    default: return nullptr;
  }
}

// A stored concurrency outside what a build offers is taken as one compile at a time.
constexpr int32_t kMostConcurrentCompiles = 4;

}  // namespace

// Writing

status_t KzProjectView::WriteProjectFile(KzBlockFile* file) {
  BlockWriter out(file);
  out.Begin(kSettingsTag);
  out.IntBlock(kEndMarkerTag, kEndMarker);
  out.IntBlock(kVersionTag, kVersion);
  out.RecordBlock(kEditorTag, editorPrefs_);
  out.RecordBlock(kFontTag, fontPrefs_);
  out.RecordBlock(kSyntaxTag, syntaxPrefs_);
  out.RecordBlock(kPrivateTag, privatePrefs_);
  out.RecordBlock(kBuildExtrasTag, buildExtrasPrefs_);
  out.RecordBlock(kAccessPathsTag, accessPathsPrefs_);
  for (int32_t i = 0; i < systemPaths_.CountItems(); ++i) {
    out.RecordBlock(kSystemPathTag, *systemPaths_.ItemAt(i));
  }
  for (int32_t i = 0; i < projectPaths_.CountItems(); ++i) {
    out.RecordBlock(kProjectPathTag, *projectPaths_.ItemAt(i));
  }
  if (fileSetData_ && fileSetSize_ >= int32_t(sizeof(FileSetHeader))) {
    std::vector<uint8_t> fileSets(fileSetData_.get(), fileSetData_.get() + fileSetSize_);
    FileSetHeader header;
    std::memcpy(&header, fileSets.data(), sizeof header);
    ProjectRecord_ToggleByteOrder(header);
    std::memcpy(fileSets.data(), &header, sizeof header);
    out.Block(kFileSetTag, fileSets.data(), fileSets.size());
  }

  // The record says how many rows follow it; the word where older programs kept their address
  // is written 0.
  Target target = target_;
  target.rowCount = int32_t(targetRows_.size());
  target.rows = 0;
  TargetBlock rows = targetRows_;
  target.SwapHostToBig(rows);
  out.Begin(kTargetTag);
  out.Bytes(&target, sizeof target);
  if (!rows.empty()) out.Bytes(rows.data(), rows.size() * sizeof(TargetRec));
  out.End();

  out.Do([&] { return buildCommander_->WritePrefs(file); });
  out.End();

  for (int32_t i = 0; i < groups_.CountItems(); ++i) {
    KzSectionLine* group = groups_.ItemAt(i);
    out.Do([&] { return group->Write(file); });
  }
  return out.Status();
}

// Reading

void KzProjectView::ReadProjectFile(KzBlockFile* file) {
  int32_t version = 0;
  bool sawSettings = false;
  KzSectionLine* group = nullptr;
  compactAfterRead_ = false;

  // Without an outermost block the file could not be opened, or is too short to be a project. A
  // block that no project holds ends the reading; a cut one is read as far as it goes.
  const bool opened = file->CurrentTag() != 0;
  bool foreign = false;
  uint32_t tag;
  while (opened && !foreign && file->NextBlock(&tag) == KzBlockFile::kOk) {
    if (tag == kSettingsTag) {
      version = ReadSettingsBlock(file);
      sawSettings = true;
    } else if (tag == kGroupTag) {
      group = AppendGroup(new KzSectionLine(this, &fileLines_, file));
    } else if (IsFileLineTag(tag)) {
      // A line needs a group; a writer never puts one first, but a reader must not lose it.
      if (!group) group = AppendGroup(new KzSectionLine(this, &fileLines_));
      AppendReadLine(ReadFileLine(tag, group, this, file, version), group);
    } else {
      foreign = true;
    }
    file->ExitBlock(tag);
  }
  damaged_ = !opened || foreign || !sawSettings || file->IsDamaged();

  if (damaged_) {
    KzAlert("This project may be corrupt.").Go();
  } else if (version == 0) {
    UpgradeFromVersion0();
  }
  DrawAllRows();
  ShowFileCount();
  if (version <= 1) SendOldToolSettings(true);
  if (!damaged_) {
    // Objects built under the older access paths may be found no more.
    if (compactAfterRead_) {
      QoMessage compact(kCommandRemoveObjectsAndCompact);
      PostToWindow(&compact);
    }
    StartFindFiles();
  }
  compactAfterRead_ = false;
  projectInterface_ = new KzProjectInterface(Window());
  buildCommander_->linker = KzPlugInKeeper::FindLinker(target_.linkerName);
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, projectInterface_);
}

KzSectionLine* KzProjectView::AppendGroup(KzSectionLine* group) {
  InsertRows(CountRows(), group, 0);
  groups_.AddItem(group);
  return group;
}

void KzProjectView::AppendReadLine(KzSourceFileLine* line, KzSectionLine* group) {
  // A line is its file; a block without one is dropped.
  if (!line->file) {
    delete line;
    return;
  }
  if (group->expanded) InsertRows(CountRows(), line, 0);
  fileLines_.AddItem(line);
  group->AddLine(line);
  {
    QoAutolock held(fileListLock_);
    sourceFiles_.AddFile(line->file);
  }
  line->FindTargetRecord(buildCommander_);
}

int32_t KzProjectView::ReadSettingsBlock(KzBlockFile* file) {
  SettingsSeen seen;
  int32_t version = 0;
  uint32_t tag;
  while (file->NextBlock(&tag) == KzBlockFile::kOk) {
    const uint32_t length = file->CurrentLength();
    switch (tag) {
      case kVersionTag: file->ReadInt32(&version); break;
      case kEditorTag:
        if (length != sizeof editorPrefs_) EditorPrefsDefaults(&editorPrefs_);
        ProjectRecord_ReadOver(file, length, &editorPrefs_);
        editorPrefs_.version = kSettingsVersion;
        break;
      case kFontTag: ReadFontBlock(file, length); break;
      case kSyntaxTag:
        if (length >= sizeof syntaxPrefs_) {
          ProjectRecord_ReadOver(file, length, &syntaxPrefs_);
        } else {
          SyntaxPrefsDefaults(&syntaxPrefs_);
        }
        syntaxPrefs_.version = kSettingsVersion;
        seen.syntax = true;
        break;
      case kPrivateTag:
        if (length < sizeof privatePrefs_) PrivatePrefsDefaults(&privatePrefs_);
        ProjectRecord_ReadOver(file, length, &privatePrefs_);
        seen.privatePrefs = true;
        break;
      case kBuildExtrasTag:
        if (length < sizeof buildExtrasPrefs_) BuildExtrasPrefsDefaults(&buildExtrasPrefs_);
        ProjectRecord_ReadOver(file, length, &buildExtrasPrefs_);
        break;
      case kAccessPathsTag:
        if (length < sizeof accessPathsPrefs_) AccessPathsPrefsDefaults(&accessPathsPrefs_);
        ProjectRecord_ReadOver(file, length, &accessPathsPrefs_);
        break;
      case kSystemPathTag:
      case kProjectPathTag: {
        auto* path = new AccessPathData{};
        ProjectRecord_ReadOver(file, length, path);
        (tag == kSystemPathTag ? systemPaths_ : projectPaths_).AddItem(path);
        break;
      }
      case kFileSetTag: ReadFileSetBlock(file, length); break;
      case kTargetTag: seen.target = ReadTargetBlock(file); break;
      case kPlugInPrefsTag: buildCommander_->ReadPrefs(file); break;
      default: ReadOldSettingsBlock(file, tag, length, &seen); break;
    }
    file->ExitBlock(tag);
  }

  if (!seen.syntax) SyntaxPrefsDefaults(&syntaxPrefs_);
  if (!seen.target) TargetDefaults(&target_, &targetRows_);
  FinishOldSettings(seen, version);
  ResolveProjectPaths();
  ApplyTargetRows();
  return version;
}

void KzProjectView::ReadFontBlock(KzBlockFile* file, uint32_t length) {
  if (length >= sizeof fontPrefs_) {
    ProjectRecord_ReadOver(file, length, &fontPrefs_);
  } else {
    // What the block lacks is factory, and a cut name is no font: the family and style are those
    // of the fixed-width font.
    FontPrefsDefaults(&fontPrefs_);
    ProjectRecord_ReadOver(file, length, &fontPrefs_);
    FontPrefs factory{};
    FontPrefsDefaults(&factory);
    std::memcpy(fontPrefs_.family, factory.family, sizeof factory.family);
    std::memcpy(fontPrefs_.style, factory.style, sizeof factory.style);
  }
  fontPrefs_.version = kSettingsVersion;
}

void KzProjectView::ReadFileSetBlock(KzBlockFile* file, uint32_t length) {
  FileSetHeader header;
  if (length < sizeof header || file->ReadBytes(sizeof header, &header) != KzBlockFile::kOk) return;
  header.SwapBigToHost();
  if (header.formatVersion != FileSetHeader::kFormatVersion) return;
  auto data = std::make_unique<uint8_t[]>(length);
  std::memcpy(data.get(), &header, sizeof header);
  if (file->ReadBytes(length - sizeof header, data.get() + sizeof header) != KzBlockFile::kOk) {
    return;
  }
  fileSetData_ = std::move(data);
  fileSetSize_ = int32_t(length);
}

bool KzProjectView::ReadTargetBlock(KzBlockFile* file) {
  int32_t storedVersion;
  if (file->ReadInt32(&storedVersion) != KzBlockFile::kOk) return false;
  if (storedVersion < Target::kOldestKeptVersion) {
    TargetDefaults(&target_, &targetRows_);
    return true;
  }
  Target target{};
  auto* afterVersion = reinterpret_cast<uint8_t*>(&target) + sizeof target.version;
  if (file->ReadBytes(sizeof target - sizeof target.version, afterVersion) != KzBlockFile::kOk) {
    return false;
  }
  // A count that the block does not hold the rows of is not a table.
  const int32_t count = BigEndian_Convert(target.rowCount);
  if (count < 0 || uint64_t(count) * sizeof(TargetRec) > file->BytesLeft()) return false;
  TargetBlock rows(count);
  if (count > 0 &&
      file->ReadBytes(uint32_t(count * sizeof(TargetRec)), rows.data()) != KzBlockFile::kOk) {
    return false;
  }
  target.SwapBigToHost(rows);
  target.version = storedVersion;
  target.rows = 0;
  SettingsRecord_EndTexts(target);
  for (TargetRec& row : rows) SettingsRecord_EndTexts(row);
  target_ = target;
  targetRows_ = std::move(rows);
  if (storedVersion < kSettingsVersion) UpgradeTargetToolNames(&target_, targetRows_);
  return true;
}

void KzProjectView::ApplyTargetRows() {
  buildCommander_->SetTargetRows(targetRows_.data(), int32_t(targetRows_.size()));
  buildCommander_->concurrency = buildExtrasPrefs_.concurrentCompiles;
}

int32_t KzProjectView::ConcurrentCompilesOfProjectPrefs() const {
  // The word keeps the order of the file it came from, which is big-endian.
  const int32_t stored = BigEndian_Convert(projectPrefs_.concurrentCompiles);
  return stored >= 1 && stored <= kMostConcurrentCompiles ? stored : 1;
}
