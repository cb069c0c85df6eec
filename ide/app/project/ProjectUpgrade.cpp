// Projects of formats 0 to 2. Their settings blocks hold the compiler's and linker's own records,
// which the project keeps until it hands them to the add-ons; their access paths and concurrency
// are brought up to date when the settings block ends; and a project of format 0 is told what
// changed and saved at once. The older file line blocks are the lines' own (ReadOldFormat).
#include <cstring>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectFormat.h"
#include "ide/app/project/ProjectRecords.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "platform/app/Message.h"

using namespace project_format;

namespace {

// The code of the settings messages that the IDE builds.
constexpr uint32_t kSettingsMessage = FourCC("SetD");

// The language switches that every project of format 0 turns on.
constexpr size_t kExceptionsByte = 70;
constexpr size_t kRttiByte = 71;

constexpr const char kVersion0Notice[] =
    "Updating project to Wave9 format\nTurning on RTTI\nTurning on Exceptions\n";
constexpr const char kCompatLibrary[] = "libqocompat.so";
constexpr const char kKitLibrary[] = "libqo.so";

// A record as the add-ons take it: in the big-endian form in which it was stored.
template <class Record>
void AddStoredRecord(QoMessage* settings, const char* name, type_code type, Record record) {
  ProjectRecord_ToggleByteOrder(record);
  settings->AddData(name, type, &record, sizeof record);
}

void SetLanguageSwitch(LanguagePrefs* prefs, size_t byte) {
  prefs->options[byte - offsetof(LanguagePrefs, options)] = 1;
}

void PostProjectInformation(const char* text) {
  KzMessageWindow* window = KzMessageWindow::Instance();
  if (!window) return;
  InfoStruct info;
  std::strncpy(info.text, text, sizeof info.text - 1);
  info.textOnly = 1;
  QoMessage add(kAddInfoMessages);
  add.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
  window->PostMessage(&add);
  window->PostMessage(kShowAndActivate);
}

}  // namespace

void KzProjectView::ReadOldSettingsBlock(KzBlockFile* file, uint32_t tag, uint32_t length,
                                         SettingsSeen* seen) {
  switch (tag) {
    case kProjectPrefsTag:
      if (length != sizeof projectPrefs_) ProjectPrefsDefaults(&projectPrefs_);
      ProjectRecord_ReadOver(file, length, &projectPrefs_);
      projectPrefs_.version = kSettingsVersion;
      break;
    case kProcessorTag:
      ProjectRecord_ReadOver(file, length, &processorPrefs_);
      seen->processor = true;
      break;
    case kLanguageTag:
      if (length < sizeof languagePrefs_) LanguagePrefsDefaults(&languagePrefs_);
      ProjectRecord_ReadOver(file, length, &languagePrefs_);
      break;
    case kWarningsTag:
      ProjectRecord_ReadOver(file, length, &warningsPrefs_);
      seen->warnings = true;
      break;
    case kLinkerTag:
      if (length < sizeof linkerPrefs_) LinkerPrefsDefaults(&linkerPrefs_);
      ProjectRecord_ReadOver(file, length, &linkerPrefs_);
      break;
    case kPEFTag:
      ProjectRecord_ReadOver(file, length, &pefPrefs_);
      seen->pef = true;
      break;
    case kDisassemblerTag: ProjectRecord_ReadOver(file, length, &disassemblerPrefs_); break;
    default: break;  // a block that this IDE does not know is skipped
  }
}

void KzProjectView::FinishOldSettings(const SettingsSeen& seen, int32_t version) {
  if (!seen.warnings) WarningsPrefsDefaults(&warningsPrefs_);
  if (!seen.processor) ProcessorPrefsDefaults(&processorPrefs_);
  if (!seen.pef) PEFPrefsDefaults(&pefPrefs_);

  if (version <= 2 || accessPathsPrefs_.version < AccessPathsPrefs::kVersion) {
    UpgradeAccessPaths(&accessPathsPrefs_, &systemPaths_);
    compactAfterRead_ = true;
  }
  // The counts are those of the paths that were read, whatever the record says.
  accessPathsPrefs_.systemPathCount = systemPaths_.CountItems();
  accessPathsPrefs_.projectPathCount = projectPaths_.CountItems();

  // Older projects kept the debugger switch and the concurrency with their output settings.
  if (!seen.privatePrefs) {
    PrivatePrefsDefaults(&privatePrefs_);
    privatePrefs_.debuggerEnabled = projectPrefs_.debuggerEnabled;
    BuildExtrasPrefsDefaults(&buildExtrasPrefs_);
    buildExtrasPrefs_.concurrentCompiles = ConcurrentCompilesOfProjectPrefs();
    QoMessage settings(kSettingsMessage);
    AddStoredRecord(&settings, ProjectNamePrefs::kName, kLinkerRecordType, projectPrefs_);
    buildCommander_->SetPrefs(&settings);
  }
}

void KzProjectView::UpgradeFromVersion0() {
  PostProjectInformation(kVersion0Notice);
  SetLanguageSwitch(&languagePrefs_, kRttiByte);
  SetLanguageSwitch(&languagePrefs_, kExceptionsByte);

  // The compatibility library went into the kit's own.
  KzProjectLine* compat;
  if (FindLineByName(kCompatLibrary, &compat)) {
    QoAutolock held(fileListLock_);
    if (FindLineByName(kKitLibrary, nullptr)) {
      RemoveFileLine(compat, false);
    } else {
      entry_ref library;
      if (FindFileInDirectories(kKitLibrary, &systemFolders_, &library) ||
          FindFileInDirectories(kKitLibrary, &projectFolders_, &library)) {
        KzSourceFile* file = static_cast<KzSourceFileLine*>(compat)->file;
        sourceFiles_.RemoveItem(file);
        file->SetRef(&library, true);
        sourceFiles_.AddFile(file);
      }
    }
  }
  MarkDirtyAndSave();
}

void KzProjectView::SendOldToolSettings(bool validate) {
  QoMessage settings(kSettingsMessage);
  AddStoredRecord(&settings, LanguagePrefs::kName, kCompilerRecordType, languagePrefs_);
  AddStoredRecord(&settings, ProcessorPrefs::kName, kCompilerRecordType, processorPrefs_);
  AddStoredRecord(&settings, WarningsPrefs::kName, kCompilerRecordType, warningsPrefs_);
  AddStoredRecord(&settings, LinkerPrefs::kName, kLinkerRecordType, linkerPrefs_);
  AddStoredRecord(&settings, PEFPrefs::kName, kLinkerRecordType, pefPrefs_);
  AddStoredRecord(&settings, DisassemblerPrefs::kName, kCompilerRecordType, disassemblerPrefs_);
  if (validate) {
    buildCommander_->SetPrefsAndUpdate(&settings);
  } else {
    buildCommander_->SetPrefs(&settings);
  }
}
