// The settings file store. A record is written as one whole value, so that one that shrinks keeps
// nothing of the old one. Records saved together are written to a new file beside the settings
// file, which starts as a copy of it and then replaces it: the attributes belong to the file, not
// to its name, so they move with it.
#include "ide/app/prefs/SettingsFile.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "ide/app/services/Folders.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Node.h"

namespace {

struct Store {
  // Recursive, so that a save holds it while its writes take it again.
  std::recursive_mutex lock;
  status_t status = QO_NO_INIT;
  entry_ref file;
  // While a save is under way, the new file that every operation uses.
  std::optional<QoNode> saving;
};

Store& TheStore() {
  static Store store;
  return store;
}

// The settings file, open for its attributes; the caller holds the store's lock.
status_t OpenFile(const Store& store, QoNode* node) {
  if (store.status != QO_OK) return store.status;
  if (store.saving) {
    *node = *store.saving;
    return QO_OK;
  }
  return node->SetTo(&store.file);
}

// Runs `use` on the open settings file under the store's lock.
template <class Use>
status_t WithFile(Use use) {
  Store& store = TheStore();
  std::lock_guard hold(store.lock);
  QoNode node;
  if (status_t error = OpenFile(store, &node)) return error;
  return use(node);
}

status_t Locate(const char* fileName, entry_ref* ref) {
  QoPath settings;
  if (status_t error = find_directory(QO_USER_SETTINGS_DIRECTORY, &settings, true)) return error;
  QoDirectory folder(settings.Path());
  if (status_t error = folder.InitCheck()) return error;
  QoDirectory ours;
  status_t error = folder.CreateDirectory(kSettingsFolderName, &ours);
  if (error == QO_FILE_EXISTS) error = ours.SetTo(&folder, kSettingsFolderName);
  if (error) return error;
  QoFile file(&ours, fileName, QO_READ_WRITE | QO_CREATE_FILE);
  if (status_t error = file.InitCheck()) return error;
  QoEntry entry(&ours, fileName);
  return entry.GetRef(ref);
}

// The new file beside the settings file, hidden, after its name.
std::string SavingName(const entry_ref& file) { return "." + file.name + ".saving"; }

// Makes the new file as a copy of the settings file: its data, its attributes (the records and its
// type), its creation time and its permissions. A new file left by a save that was cut short goes
// first.
status_t BeginSave(Store& store, QoDirectory* folder, QoEntry* temporary) {
  const QoEntry file(&store.file);
  if (status_t error = file.GetParent(folder)) return error;
  if (status_t error = temporary->SetTo(folder, SavingName(store.file).c_str())) return error;
  if (temporary->Exists()) {
    if (status_t error = temporary->Remove()) return error;
  }
  QoFile copy(temporary, QO_READ_WRITE | QO_CREATE_FILE | QO_FAIL_IF_EXISTS);
  if (status_t error = copy.InitCheck()) return error;
  QoFile original(&file, QO_READ_ONLY);
  if (status_t error = original.InitCheck()) return error;
  if (status_t error = CopyFileData(&original, &copy)) return error;
  time_t created;
  if (file.GetCreationTime(&created) == QO_OK) {
    if (status_t error = copy.SetCreationTime(created)) return error;
  }
  mode_t permissions;
  if (file.GetPermissions(&permissions) == QO_OK) {
    if (status_t error = temporary->SetPermissions(permissions)) return error;
  }
  store.saving = std::move(copy);
  return QO_OK;
}

bool IsUsableSize(float size) { return std::isfinite(size) && size >= 0; }

// Whether the record holds at least `count` entries of `entrySize` bytes, so that a stored count
// never decides how much is allocated.
bool HoldsEntries(const char* name, int64_t count, size_t entrySize) {
  ssize_t size = 0;
  return count == 0 ||
         (PrefsFileHas(name, kSettingsType, &size) && size / ssize_t(entrySize) >= count);
}

}  // namespace

status_t PrefsFileInit(const char* fileName) {
  Store& store = TheStore();
  std::lock_guard hold(store.lock);
  store.status = Locate(fileName, &store.file);
  return store.status;
}

status_t PrefsFileSaveTogether(const std::function<status_t()>& writes) {
  Store& store = TheStore();
  std::lock_guard hold(store.lock);
  if (store.status != QO_OK) return store.status;
  if (store.saving) return writes();
  QoDirectory folder;
  QoEntry temporary;
  status_t status = BeginSave(store, &folder, &temporary);
  if (status == QO_OK) status = writes();
  if (status == QO_OK) status = store.saving->Sync();
  store.saving.reset();
  if (status == QO_OK) status = temporary.MoveTo(&folder, store.file.name.c_str(), true);
  // Once renamed the entry is the settings file, which stays even when its name may not last.
  if (status == QO_OK) return folder.Sync();
  if (temporary.InitCheck() == QO_OK && temporary.Exists()) temporary.Remove();
  return status;
}

bool PrefsFileHas(const char* name, type_code type, ssize_t* size) {
  bool has = false;
  WithFile([&](QoNode& node) {
    attr_info info;
    status_t error = node.GetAttrInfo(name, &info);
    if (error) return error;
    if (size) *size = ssize_t(info.size);
    has = info.type == type;
    return QO_OK;
  });
  return has;
}

status_t PrefsFileRead(const char* name, type_code type, void* buffer, ssize_t* size) {
  return WithFile([&](QoNode& node) {
    attr_info info;
    if (status_t error = node.GetAttrInfo(name, &info)) return error;
    if (info.type != type) return kPrefsMismatch;
    const ssize_t wanted = *size;
    ssize_t read = node.ReadAttr(name, type, 0, buffer, size_t(wanted));
    if (read < 0) return status_t(read);
    *size = read;
    return read == wanted ? QO_OK : kPrefsMismatch;
  });
}

status_t PrefsFileWrite(const char* name, type_code type, const void* data, ssize_t size) {
  if (size < 0) return QO_BAD_VALUE;
  // The record is replaced in one step, a shorter one too, so that a write cut short by a crash
  // or a full disk leaves the old record, never none.
  return WithFile([&](QoNode& node) { return node.ReplaceAttr(name, type, data, size_t(size)); });
}

status_t PrefsFileRemove(const char* name, type_code type) {
  return WithFile([&](QoNode& node) {
    attr_info info;
    if (status_t error = node.GetAttrInfo(name, &info)) return error;
    return info.type == type ? node.RemoveAttr(name) : kPrefsMismatch;
  });
}

bool SettingsRecord_IsUsable(const FontPrefs& prefs) {
  return IsUsableSize(prefs.size) && prefs.tabSize > 0;
}

bool SettingsRecord_IsUsable(const SyntaxPrefs& prefs) {
  for (const SyntaxStyle& style : prefs.styles) {
    if (!IsUsableSize(style.size)) return false;
  }
  return true;
}

bool SettingsRecord_IsUsable(const AccessPathsPrefs& prefs) {
  return prefs.systemPathCount >= 0 && prefs.projectPathCount >= 0;
}

bool SettingsRecord_IsUsable(const BuildExtrasPrefs& prefs) {
  return prefs.concurrentCompiles >= 1;
}

bool PrefsFileReadTarget(Target* target, TargetBlock* rows) {
  Target stored;
  ssize_t size = sizeof stored;
  if (PrefsFileRead(Target::kName, kSettingsType, &stored, &size) != QO_OK) return false;
  // The version and the count decide what else to read.
  TargetHeader header{{}, stored.version, stored.rowCount};
  header.SwapBigToHost();
  if (header.version < Target::kOldestKeptVersion || header.rowCount < 0 ||
      !HoldsEntries(Target::kRowsName, header.rowCount, sizeof(TargetRec))) {
    return false;
  }

  TargetBlock storedRows(size_t(header.rowCount));
  if (header.rowCount > 0) {
    ssize_t rowBytes = ssize_t(storedRows.size() * sizeof(TargetRec));
    if (PrefsFileRead(Target::kRowsName, kSettingsType, storedRows.data(), &rowBytes) != QO_OK) {
      return false;
    }
  }
  stored.SwapBigToHost(storedRows);
  SettingsRecord_EndTexts(stored);
  for (TargetRec& row : storedRows) SettingsRecord_EndTexts(row);
  stored.rows = 0;
  *target = stored;
  *rows = std::move(storedRows);
  return true;
}

status_t PrefsFileWriteTarget(const Target& target, const TargetBlock& rows) {
  Target stored = target;
  stored.rowCount = int32_t(rows.size());
  stored.rows = 0;
  TargetBlock storedRows = rows;
  stored.SwapHostToBig(storedRows);
  return PrefsFileSaveTogether([&] {
    status_t error = PrefsFileWrite(Target::kName, kSettingsType, &stored, sizeof stored);
    if (error) return error;
    if (rows.empty()) {
      error = PrefsFileRemove(Target::kRowsName, kSettingsType);
      return error == QO_ENTRY_NOT_FOUND ? QO_OK : error;
    }
    return PrefsFileWrite(Target::kRowsName, kSettingsType, storedRows.data(),
                          ssize_t(storedRows.size() * sizeof(TargetRec)));
  });
}

bool PrefsFileReadAccessPaths(int32_t systemCount, int32_t projectCount,
                              std::vector<AccessPathData>* paths) {
  if (systemCount < 0 || projectCount < 0 ||
      !HoldsEntries(AccessPathData::kListName, int64_t(systemCount) + projectCount,
                    sizeof(AccessPathData))) {
    return false;
  }
  std::vector<AccessPathData> stored(size_t(systemCount) + size_t(projectCount));
  ssize_t size = ssize_t(stored.size() * sizeof(AccessPathData));
  if (!stored.empty() &&
      PrefsFileRead(AccessPathData::kListName, kSettingsType, stored.data(), &size) != QO_OK) {
    return false;
  }
  for (AccessPathData& path : stored) SettingsRecord_EndTexts(path);
  *paths = std::move(stored);
  return true;
}

status_t PrefsFileWriteAccessPaths(std::span<const AccessPathData> paths) {
  if (paths.empty()) {
    status_t error = PrefsFileRemove(AccessPathData::kListName, kSettingsType);
    return error == QO_ENTRY_NOT_FOUND ? QO_OK : error;
  }
  return PrefsFileWrite(AccessPathData::kListName, kSettingsType, paths.data(),
                        ssize_t(paths.size_bytes()));
}
