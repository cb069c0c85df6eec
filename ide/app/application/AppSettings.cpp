// The application's settings: loading with the upgrades of older files, saving, and the exchange
// with the settings window. Records in messages are in the host's order; one that is shorter than
// its layout, or whose counts its data does not cover, is not taken.
#include "ide/app/application/AppSettings.h"

#include <cstring>
#include <span>
#include <vector>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/prefs/UpgradeTargetToolNames.h"
#include "platform/app/Message.h"

namespace {

// Keeps one working copy of the settings and moves it between the settings file and settings
// messages. Load fills the records from the file, Save writes them back, Get and
// AddNewProjectSettings copy them into a message, and Set takes them from one. The counts in
// `accessPaths` follow the two path lists, so KeepPathCounts runs before that record is written or
// sent. Load, Save and the message methods take `lock` themselves; LoadAccessPaths, KeepPathCounts
// and ConvertOldProjectPrefs work on the same state without taking it.
constexpr char kOldProjectPrefsName[] = "ProjectPrefs";
constexpr char kProjectNamePrefsName[] = "ProjectNamePrefs";
constexpr type_code kProjectNamePrefsType = FourCC("kzld");
constexpr size_t kColorPrefsSize = 12;

// Copies nothing: the span refers to the bytes that FindData pointed at, so callers finish with it
// before they remove the field. A missing field gives an empty span.
std::span<const std::byte> FieldBytes(const QoMessage* settings, const char* name) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (settings->FindData(name, kSettingsType, &data, &size) != QO_OK) return {};
  return {static_cast<const std::byte*>(data), size_t(size)};
}

// The record of that name in the message, if it is whole and usable.
template <class Record>
bool TakeRecord(const QoMessage* settings, Record* record) {
  // Checked in a local copy, so that a record that fails either test leaves the caller's present
  // values untouched.
  Record sent;
  if (!SettingsRecord_Take(FieldBytes(settings, Record::kName), &sent)) return false;
  if (!SettingsRecord_IsUsable(sent)) return false;
  *record = sent;
  return true;
}

template <class Record>
void PutRecord(QoMessage* settings, const Record& record) {
  // Removing the name first makes this a replacement, also where a request already holds a field
  // of that name.
  settings->RemoveName(Record::kName);
  settings->AddData(Record::kName, kSettingsType, &record, sizeof record);
}

template <class Record>
void LoadRecord(Record* record, void (*factory)(Record*)) {
  if (!PrefsFileReadRecord(record)) factory(record);
}

// The lists own their entries as plain pointers. Emptying them after the deletes leaves no
// dangling pointer behind, so LoadAccessPaths can fill the same lists again.
void DeletePaths(KzList<AccessPathData*>* paths) {
  for (int32_t i = 0; i < paths->CountItems(); ++i) delete paths->ItemAt(i);
  paths->MakeEmpty();
}

void PutTarget(QoMessage* settings, const Target& target, const TargetBlock& rows) {
  Target sent = target;
  // The rows travel in a field of their own, so the count comes from the block and not from the
  // record. With three rows the record says 3 and the other field holds three times the size of a
  // row, which is what Set compares.
  sent.rowCount = int32_t(rows.size());
  sent.rows = 0;
  PutRecord(settings, sent);
  settings->RemoveName(Target::kRowsName);
  // An empty table sends no rows field. Set still accepts it, because an empty span covers a count
  // of 0.
  if (!rows.empty()) {
    settings->AddData(Target::kRowsName, kSettingsType, rows.data(), rows.size() * sizeof rows[0]);
  }
}

}  // namespace

AppSettings::AppSettings() : lock("appprefslock") { SetFactoryValues(); }

AppSettings::~AppSettings() {
  DeletePaths(&projectAccessPaths);
  DeletePaths(&systemAccessPaths);
  EmptyDirectoryList(&searchDirectories, nullptr);
}

void AppSettings::SetFactoryValues() {
  EditorPrefsDefaults(&editor);
  FontPrefsDefaults(&font);
  AppEditorPrefsDefaults(&appEditor);
  PrivatePrefsDefaults(&privatePrefs);
  BuildExtrasPrefsDefaults(&buildExtras);
  SyntaxPrefsDefaults(&syntax);
  AccessPathsPrefsDefaults(&accessPaths);
  TargetDefaults(&target, &targetRows);
}

// The order counts: `editor` is read before `appEditor`, whose fallback uses its legacy fields,
// and the generic container is filled before ConvertOldProjectPrefs looks there for an earlier
// conversion.
void AppSettings::Load() {
  QoAutolock hold(lock);
  LoadRecord(&editor, EditorPrefsDefaults);
  // Stamped whatever the file held, so that Save and the messages hand the record on as a current
  // one.
  editor.version = kSettingsVersion;
  LoadRecord(&font, FontPrefsDefaults);
  font.version = kSettingsVersion;

  if (!PrefsFileReadRecord(&appEditor)) {
    AppEditorPrefsDefaults(&appEditor);
    // Older files kept the colours in a record of their own, which the new one begins like.
    std::byte colors[kColorPrefsSize];
    ssize_t size = sizeof colors;
    if (PrefsFileRead(ColorPrefs::kName, kSettingsType, colors, &size) == QO_OK) {
      // Replaces only the first 12 bytes; everything after them keeps the factory values set just
      // above. Reading into a separate buffer leaves the factory colours whole when there is no
      // such record.
      std::memcpy(static_cast<void*>(&appEditor), colors, sizeof colors);
    }
    appEditor.flashDelay = editor.legacyFlashDelay;
    appEditor.balanceWhileTyping = editor.legacyBalanceWhileTyping;
  }
  appEditor.version = kSettingsVersion;

  LoadRecord(&syntax, SyntaxPrefsDefaults);
  syntax.version = kSettingsVersion;
  LoadRecord(&privatePrefs, PrivatePrefsDefaults);
  LoadRecord(&buildExtras, BuildExtrasPrefsDefaults);
  LoadAccessPaths();

  // The upgrade is chosen by the version that came from the file, so `target.version` must not be
  // stamped before this test, as the other records' versions are. Factory rows skip the upgrade.
  if (!PrefsFileReadTarget(&target, &targetRows)) {
    TargetDefaults(&target, &targetRows);
  } else if (target.version < kSettingsVersion) {
    UpgradeTargetToolNames(&target, targetRows);
  }
  target.rowCount = int32_t(targetRows.size());

  ssize_t size = 0;
  // The stored size is asked first so that the buffer fits the record. An empty record leaves the
  // container as it is.
  if (PrefsFileHas(kGenericPrefsRecordName, kSettingsType, &size) && size > 0) {
    std::vector<std::byte> record(static_cast<size_t>(size));
    if (PrefsFileRead(kGenericPrefsRecordName, kSettingsType, record.data(), &size) == QO_OK) {
      genericPrefs.Unflatten(std::span(record.data(), size_t(size)));
    }
  }
  if (PrefsFileHas(kOldProjectPrefsName, kSettingsType)) ConvertOldProjectPrefs();
}

void AppSettings::LoadAccessPaths() {
  bool stored = PrefsFileHas(AccessPathsPrefs::kName, kSettingsType);
  LoadRecord(&accessPaths, AccessPathsPrefsDefaults);
  // With no stored record the default paths are written to the file and then read back below, so
  // that default and stored paths fill the lists by the same route.
  if (!stored) WriteDefaultAccessPaths();

  DeletePaths(&systemAccessPaths);
  DeletePaths(&projectAccessPaths);
  std::vector<AccessPathData> paths;
  if (PrefsFileHas(AccessPathData::kListName, kSettingsType) &&
      PrefsFileReadAccessPaths(accessPaths.systemPathCount, accessPaths.projectPathCount, &paths)) {
    for (size_t i = 0; i < paths.size(); ++i) {
      // The file holds one run of paths, the system ones first. With a system count of 2 and a
      // project count of 1, entries 0 and 1 go to the system list and entry 2 to the project list.
      auto* list =
          int32_t(i) < accessPaths.systemPathCount ? &systemAccessPaths : &projectAccessPaths;
      list->AddItem(new AccessPathData(paths[i]));
    }
    if (accessPaths.version < AccessPathsPrefs::kVersion) {
      UpgradeAccessPaths(&accessPaths, &systemAccessPaths);
    }
  }
  // Also needed when no paths could be read: the lists are then empty and the counts must drop to
  // 0 with them.
  KeepPathCounts();
}

void AppSettings::KeepPathCounts() {
  accessPaths.systemPathCount = systemAccessPaths.CountItems();
  accessPaths.projectPathCount = projectAccessPaths.CountItems();
}

void AppSettings::ResolveSearchDirectories() {
  QoAutolock hold(lock);
  // Emptied first, so that resolving again replaces the earlier folders instead of adding to them.
  EmptyDirectoryList(&searchDirectories, nullptr);
  ResolveAccessPaths(&systemAccessPaths, &searchDirectories, nullptr);
}

void AppSettings::CopySearchDirectories(KzList<DirRec*>* copy) {
  QoAutolock hold(lock);
  for (int32_t i = 0; i < searchDirectories.CountItems(); ++i) {
    const DirRec* folder = searchDirectories.ItemAt(i);
    // Each entry gets a QoDirectory of its own, so the copy stays valid after the lock is released
    // and `searchDirectories` is emptied. Entries already in the caller's list stay there.
    copy->AddItem(new DirRec{new QoDirectory(*folder->folder), folder->recursive});
  }
}

status_t AppSettings::Save() {
  QoAutolock hold(lock);
  // The records are saved as one set: records that belong together ("Target" and its rows, the
  // access paths and their counts) never come from two saves.
  return PrefsFileSaveTogether([&] {
    status_t first = QO_OK;
    const auto note = [&](status_t status) {
      if (first == QO_OK) first = status;
    };
    note(PrefsFileWriteRecord(editor));
    note(PrefsFileWriteRecord(font));
    note(PrefsFileWriteRecord(appEditor));
    note(PrefsFileWriteRecord(syntax));
    note(PrefsFileWriteRecord(privatePrefs));
    note(PrefsFileWriteRecord(buildExtras));
    KeepPathCounts();
    note(PrefsFileWriteRecord(accessPaths));

    std::vector<AccessPathData> paths;
    // System paths before project paths: LoadAccessPaths splits the run again by the system count
    // alone.
    for (const KzList<AccessPathData*>* list : {&systemAccessPaths, &projectAccessPaths}) {
      for (int32_t i = 0; i < list->CountItems(); ++i) paths.push_back(*list->ItemAt(i));
    }
    note(PrefsFileWriteAccessPaths(paths));
    note(PrefsFileWriteTarget(target, targetRows));

    std::string generic = genericPrefs.Flatten();
    note(PrefsFileWrite(kGenericPrefsRecordName, kSettingsType, generic.data(),
                        ssize_t(generic.size())));
    return first;
  });
}

// The message is both request and answer: a field with a record's name asks for that record,
// whatever data it holds. Records that are not named are not added here.
void AppSettings::Get(QoMessage* settings) {
  QoAutolock hold(lock);
  genericPrefs.GetPrefs(settings);
  auto has = [&](const char* name) { return settings->HasData(name, kSettingsType); };
  if (has(EditorPrefs::kName)) PutRecord(settings, editor);
  if (has(FontPrefs::kName)) PutRecord(settings, font);
  if (has(AppEditorPrefs::kName)) PutRecord(settings, appEditor);
  if (has(SyntaxPrefs::kName)) PutRecord(settings, syntax);
  if (has(PrivatePrefs::kName)) PutRecord(settings, privatePrefs);
  if (has(BuildExtrasPrefs::kName)) PutRecord(settings, buildExtras);
  if (has(AccessPathsPrefs::kName)) {
    KeepPathCounts();
    PutRecord(settings, accessPaths);
    settings->RemoveName(AccessPathData::kListName);
    AccessPathsToMessage(settings, &systemAccessPaths, &projectAccessPaths);
  }
  if (has(Target::kName)) PutTarget(settings, target, targetRows);
}

AppSettings::Changes AppSettings::Set(QoMessage* settings) {
  QoAutolock hold(lock);
  Changes changes;
  auto take = [&](auto* record) {
    using Record = std::remove_pointer_t<decltype(record)>;
    bool taken = TakeRecord(settings, record);
    // Removed even when the record was refused; otherwise the refused bytes would go on to the
    // generic container at the end of Set.
    settings->RemoveName(Record::kName);
    return taken;
  };
  take(&editor);
  take(&font);
  changes.appEditor = take(&appEditor);
  take(&syntax);
  take(&privatePrefs);
  take(&buildExtras);

  AccessPathsPrefs paths;
  if (TakeRecord(settings, &paths)) {
    std::span<const std::byte> data = FieldBytes(settings, AccessPathData::kListName);
    // Added in 64 bits, because two counts of 2000000000 would overflow an int32_t and could then
    // seem to be covered by little data.
    int64_t wanted = int64_t(paths.systemPathCount) + paths.projectPathCount;
    // Each count is tested for itself: -1 and 3 add up to 2, which two paths of data would cover.
    if (paths.systemPathCount >= 0 && paths.projectPathCount >= 0 &&
        int64_t(data.size() / sizeof(AccessPathData)) >= wanted) {
      accessPaths = paths;
      AccessPathsFromMessage(settings, &systemAccessPaths, &projectAccessPaths,
                             paths.systemPathCount, paths.projectPathCount);
      KeepPathCounts();
      // Resolved again under the same lock, so CopySearchDirectories can't hand out folders of the
      // former paths.
      EmptyDirectoryList(&searchDirectories, nullptr);
      ResolveAccessPaths(&systemAccessPaths, &searchDirectories, nullptr);
      changes.accessPaths = true;
    }
  }
  settings->RemoveName(AccessPathsPrefs::kName);
  settings->RemoveName(AccessPathData::kListName);

  Target sentTarget;
  // A negative count has to be refused before the casts to size_t below, which would turn -1 into
  // an enormous number.
  if (SettingsRecord_Take(FieldBytes(settings, Target::kName), &sentTarget) &&
      sentTarget.rowCount >= 0) {
    std::span<const std::byte> rows = FieldBytes(settings, Target::kRowsName);
    // Only whole rows count: data for two and a half rows covers a count of 2 but not of 3. Rows
    // beyond the count are ignored.
    if (rows.size() / sizeof(TargetRec) >= size_t(sentTarget.rowCount)) {
      TargetBlock sentRows(size_t(sentTarget.rowCount));
      std::memcpy(sentRows.data(), rows.data(), sentRows.size() * sizeof(TargetRec));
      for (TargetRec& row : sentRows) SettingsRecord_EndTexts(row);
      sentTarget.rows = 0;
      // Record and rows are replaced together, after every check, so that the count always fits
      // the table.
      target = sentTarget;
      targetRows = std::move(sentRows);
    }
  }
  settings->RemoveName(Target::kName);
  settings->RemoveName(Target::kRowsName);

  genericPrefs.SetPrefs(settings);
  return changes;
}

// Unlike Get, this puts in every record without being asked for it by name.
void AppSettings::AddNewProjectSettings(QoMessage* settings) {
  QoAutolock hold(lock);
  PutRecord(settings, editor);
  PutRecord(settings, appEditor);
  PutRecord(settings, font);
  PutRecord(settings, syntax);
  PutRecord(settings, privatePrefs);
  PutRecord(settings, buildExtras);
  KeepPathCounts();
  PutRecord(settings, accessPaths);
  AccessPathsToMessage(settings, &systemAccessPaths, &projectAccessPaths);
  PutTarget(settings, target, targetRows);
  genericPrefs.MergeInto(settings);
}

void AppSettings::ConvertOldProjectPrefs() {
  // Converted once: a later change of the converted block must not be undone at the next start.
  if (genericPrefs.Prefs().HasData(kProjectNamePrefsName, kProjectNamePrefsType)) return;
  ProjectPrefs old;
  ssize_t size = sizeof old;
  if (PrefsFileRead(kOldProjectPrefsName, kSettingsType, &old, &size) != QO_OK) return;
  // Only this copy is swapped, to read one flag from it. The block for the generic container keeps
  // the byte order of the file.
  ProjectPrefs host = old;
  host.SwapBigToHost();
  // Overrides the value that Load has just read into `privatePrefs`, so the conversion has to come
  // after that.
  privatePrefs.debuggerEnabled = host.debuggerEnabled;
  QoMessage block;
  block.AddData(kProjectNamePrefsName, kProjectNamePrefsType, &old, sizeof old);
  genericPrefs.SetPrefs(&block);
}

void AppSettings::WriteDefaultAccessPaths() {
  std::vector<AccessPathData> paths(FactorySystemAccessPaths().begin(),
                                    FactorySystemAccessPaths().end());
  // The project path goes last, to match the order in which LoadAccessPaths splits the list. The
  // counts are set in memory only; Save writes their record.
  paths.push_back(FactoryProjectAccessPath());
  PrefsFileWriteAccessPaths(paths);
  accessPaths.systemPathCount = int32_t(FactorySystemAccessPaths().size());
  accessPaths.projectPathCount = 1;
}

// Clears the file alone, not the values in memory. The list includes the print settings and key
// bindings, which Save does not write.
void AppSettings::RemoveAppPrefs() {
  for (const char* name :
       {EditorPrefs::kName, FontPrefs::kName, AppEditorPrefs::kName, AccessPathsPrefs::kName,
        AccessPathData::kListName, Target::kName, Target::kRowsName, kGenericPrefsRecordName,
        SyntaxPrefs::kName, kPrintRecordName, kKeyBindingsRecordName, PrivatePrefs::kName,
        BuildExtrasPrefs::kName}) {
    PrefsFileRemove(name, kSettingsType);
  }
}
