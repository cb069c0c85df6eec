// The settings of the IDE itself, which are also the "New Projects" settings that every new
// project starts with: the records, the access paths, the folders that they resolve to, and the
// generic container of the add-ons' blocks. They are read from the settings file once at start,
// written back whenever they change and at the end, and exchanged with the settings window by
// settings messages. Everything here is guarded by `lock` ("appprefslock"); the key bindings are
// kept by their manager under a lock of their own.
#pragma once

#include "ide/app/prefs/KzGenericPrefs.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/Folders.h"
#include "ide/app/support/KzList.h"
#include "platform/app/Locker.h"

class QoMessage;

class AppSettings {
 public:
  AppSettings();
  ~AppSettings();
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  // What a settings message changed, for the application to tell the windows.
  struct Changes {
    bool appEditor = false;
    bool accessPaths = false;
  };

  // Reads every record from the settings file, each one that is missing or unusable from the
  // factory values. The access paths are not yet resolved (ResolveSearchDirectories).
  void Load();
  // Writes every record but the key bindings and the print settings: the first failure, after
  // trying every record.
  status_t Save();
  // Replaces the records that the message names, and adds the generic blocks.
  void Get(QoMessage* settings);
  // Takes the records that the message holds, removing their fields; what is left goes into the
  // generic container. Does not save.
  Changes Set(QoMessage* settings);
  // The application's records, the access paths (system, then project), the target table and
  // the generic blocks, as a new project takes them.
  void AddNewProjectSettings(QoMessage* settings);

  // The system access paths, resolved anew into `searchDirectories`; reports what can't be found
  // to the message window.
  void ResolveSearchDirectories();
  // A copy of `searchDirectories` that the caller owns (EmptyDirectoryList).
  void CopySearchDirectories(KzList<DirRec*>* copy);

  void ConvertOldProjectPrefs();
  void WriteDefaultAccessPaths();
  static void RemoveAppPrefs();

  QoLocker lock;
  // Zero before the factory values, which leave some reserved bytes of EditorPrefs alone: what is
  // written never depends on what the memory held.
  EditorPrefs editor{};
  FontPrefs font{};
  AppEditorPrefs appEditor{};
  PrivatePrefs privatePrefs{};
  BuildExtrasPrefs buildExtras{};
  SyntaxPrefs syntax{};
  AccessPathsPrefs accessPaths{};
  Target target{};
  TargetBlock targetRows;
  KzList<AccessPathData*> projectAccessPaths{20};
  KzList<AccessPathData*> systemAccessPaths{20};
  KzList<DirRec*> searchDirectories{20};
  KzGenericPrefs genericPrefs;

 private:
  void LoadAccessPaths();
  void SetFactoryValues();
  void KeepPathCounts();
};
