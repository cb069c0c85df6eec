// An attribute is an extended attribute "user.qoos.<name>" of the host. Its value is the four
// characters of the type, then '=' and the bytes.
//
// Some file systems have only about 4 KB for all the extended attributes of a file, so a long value
// goes into a store in the user's data folder, and the attribute has '@' and its key instead. The
// key comes from the contents and a stored value never changes, so copies of the file stay right.
//
// Beside each value the store lists the attributes that hold its key ("<key>.refs": device, node
// and name, one a line). An attribute that is rewritten or removed lets go of its old value, and a
// value that nothing holds any more is deleted, so a file whose settings change again and again
// leaves only the values in use. A copy made outside the kit is not listed until it is first read.
// Changes to the store take a lock on its folder, which covers other processes too.
#include "platform/kernel/Attribute.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNamePrefix = "user.qoos.";
constexpr size_t kTypeSize = sizeof(type_code);
constexpr char kInPlace = '=';
constexpr char kInStore = '@';
constexpr size_t kLongestValueInPlace = 128;

std::string HostName(std::string_view name) { return std::string(kNamePrefix).append(name); }

status_t Outcome(ssize_t result) { return result < 0 ? status_from_errno(errno) : QO_OK; }

// Empty for a user without a home.
fs::path StoreFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data && *data) return fs::path(data) / "qoos/attributes";
  return home ? fs::path(home) / ".local/share/qoos/attributes" : fs::path();
}

std::optional<std::string> Fetch(const std::string& key) {
  // The key comes with the file, and must not lead out of the store.
  if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::ifstream file(StoreFolder() / key, std::ios::binary);
  if (!file) return std::nullopt;
  return (std::ostringstream() << file.rdbuf()).str();
}

// Whether the folder's entries are on the disk; a file system that can't sync a folder keeps them
// there by itself.
bool SyncFolder(const fs::path& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return synced;
}

// Writes under a temporary name, so that no reader sees part of a value. The value is on the disk
// before it takes its name, and the name before the value is used: a file whose attribute names
// the key may be on the disk the next moment, and a power loss must not leave it an empty value.
bool Deposit(const fs::path& folder, const std::string& key, std::string_view bytes) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  std::string temporary = folder / "new-XXXXXX";
  int file = mkstemp(temporary.data());
  if (file < 0) return false;
  bool written =
      write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(file) == 0;
  if (close(file) == 0 && written && rename(temporary.c_str(), (folder / key).c_str()) == 0) {
    return SyncFolder(folder);
  }
  unlink(temporary.c_str());
  return false;
}

// The key under which the store has the bytes now.
std::optional<std::string> Store(std::string_view bytes) {
  fs::path folder = StoreFolder();
  if (folder.empty()) return std::nullopt;
  for (size_t hash = std::hash<std::string_view>()(bytes);; ++hash) {
    std::string key = std::to_string(hash);
    std::optional<std::string> stored = Fetch(key);
    if (!stored && !Deposit(folder, key, bytes)) return std::nullopt;
    if (!stored || *stored == bytes) return key;
  }
}

// Holds the store's lock for its lifetime; `held` is false when the store can't be reached.
class StoreLock {
 public:
  explicit StoreLock(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    descriptor_ = open((folder / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    while (descriptor_ >= 0 && flock(descriptor_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(descriptor_);
        descriptor_ = -1;
      }
    }
  }
  ~StoreLock() {
    if (descriptor_ >= 0) close(descriptor_);  // which unlocks
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// The line by which the store knows one attribute of one file.
std::string Holder(int file, std::string_view name) {
  struct stat status;
  if (fstat(file, &status) != 0) return {};
  return std::to_string(status.st_dev) + ' ' + std::to_string(status.st_ino) + ' ' +
         std::string(name);
}

fs::path HoldersFile(const std::string& key) { return StoreFolder() / (key + ".refs"); }

std::vector<std::string> ReadHolders(const std::string& key) {
  std::vector<std::string> holders;
  std::ifstream file(HoldersFile(key));
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) holders.push_back(line);
  }
  return holders;
}

bool WriteHolders(const std::string& key, const std::vector<std::string>& holders) {
  std::string text;
  for (const std::string& holder : holders) text += holder + '\n';
  return Deposit(StoreFolder(), key + ".refs", text);
}

// Lists the holder; the caller holds the store's lock. False when the list can't be written.
bool Hold(const std::string& key, const std::string& holder) {
  std::vector<std::string> holders = ReadHolders(key);
  if (std::ranges::find(holders, holder) != holders.end()) return true;
  holders.push_back(holder);
  return WriteHolders(key, holders);
}

// Takes the holder off the list, and deletes the value when nobody holds it any more.
void LetGo(const std::string& key, const std::string& holder) {
  std::vector<std::string> holders = ReadHolders(key);
  std::erase(holders, holder);
  if (!holders.empty()) {
    WriteHolders(key, holders);
    return;
  }
  std::error_code ignored;
  fs::remove(StoreFolder() / key, ignored);
  fs::remove(HoldersFile(key), ignored);
}

// The raw value of an attribute as the host keeps it.
std::optional<std::string> HostValue(int file, std::string_view name, status_t* error) {
  std::string value(XATTR_SIZE_MAX, '\0');
  ssize_t size = fgetxattr(file, HostName(name).c_str(), value.data(), value.size());
  *error = Outcome(size);
  if (*error) return std::nullopt;
  value.resize(size_t(size));
  return value;
}

// The store's key that a raw value names, if it names one.
std::optional<std::string> KeyOf(const std::optional<std::string>& value) {
  if (!value || value->size() <= kTypeSize || (*value)[kTypeSize] != kInStore) return std::nullopt;
  return value->substr(kTypeSize + 1);
}

}  // namespace

status_t write_attribute(int file, std::string_view name, type_code type, std::string_view bytes) {
  status_t error;
  const bool inStore = bytes.size() > kLongestValueInPlace;
  std::optional<StoreLock> lock;
  if (inStore || KeyOf(HostValue(file, name, &error))) lock.emplace(StoreFolder());
  const bool stored = lock && lock->held();
  // Looked at again under the lock, which another writer may have held.
  std::optional<std::string> oldKey = stored ? KeyOf(HostValue(file, name, &error)) : std::nullopt;

  const std::string holder = Holder(file, name);
  std::optional<std::string> key;
  if (inStore && stored && !holder.empty()) key = Store(bytes);
  if (key && !Hold(*key, holder)) {
    LetGo(*key, holder);
    key.reset();
  }
  std::string value(FourCC_Spell(type).text, kTypeSize);
  value += key ? kInStore : kInPlace;
  value += key ? *key : bytes;
  error = Outcome(fsetxattr(file, HostName(name).c_str(), value.data(), value.size(), 0));

  if (!stored) return error;
  if (error && key && key != oldKey) LetGo(*key, holder);
  if (!error && oldKey && oldKey != key) LetGo(*oldKey, holder);
  return error;
}

status_t read_attribute(int file, std::string_view name, QoAttribute& attribute) {
  status_t error;
  std::optional<std::string> value = HostValue(file, name, &error);
  if (error) return error;
  if (value->size() <= kTypeSize) return QO_BAD_VALUE;

  std::optional<std::string> bytes = value->substr(kTypeSize + 1);
  if (std::optional<std::string> key = KeyOf(value)) {
    bytes = Fetch(*key);
    // A copy that the kit didn't make holds the value from now on too.
    if (bytes) {
      StoreLock lock(StoreFolder());
      if (lock.held() && Fetch(*key)) Hold(*key, Holder(file, name));
    }
  }
  if (!bytes) return QO_ENTRY_NOT_FOUND;
  attribute = {FourCC({(*value)[0], (*value)[1], (*value)[2], (*value)[3], '\0'}),
               std::move(*bytes)};
  return QO_OK;
}

status_t remove_attribute(int file, std::string_view name) {
  status_t error;
  std::optional<StoreLock> lock;
  if (KeyOf(HostValue(file, name, &error))) lock.emplace(StoreFolder());
  std::optional<std::string> key =
      lock && lock->held() ? KeyOf(HostValue(file, name, &error)) : std::nullopt;
  error = Outcome(fremovexattr(file, HostName(name).c_str()));
  if (!error && key) LetGo(*key, Holder(file, name));
  return error;
}

void release_attributes_of_removed_file(int file) {
  struct stat status;
  std::vector<std::string> names;
  if (fstat(file, &status) != 0 || status.st_nlink != 0) return;
  if (list_attributes(file, names) != QO_OK) return;
  std::optional<StoreLock> lock;
  for (const std::string& name : names) {
    status_t error;
    std::optional<std::string> key = KeyOf(HostValue(file, name, &error));
    if (!key) continue;
    if (!lock) lock.emplace(StoreFolder());
    if (lock->held()) LetGo(*key, Holder(file, name));
  }
}

status_t list_attributes(int file, std::vector<std::string>& names) {
  std::string list(XATTR_LIST_MAX, '\0');
  ssize_t size = flistxattr(file, list.data(), list.size());
  if (status_t error = Outcome(size)) return error;

  names.clear();
  for (size_t start = 0; start < size_t(size);) {
    std::string_view name = list.c_str() + start;
    if (name.starts_with(kNamePrefix)) names.emplace_back(name.substr(kNamePrefix.size()));
    start += name.size() + 1;
  }
  std::ranges::sort(names);
  return QO_OK;
}
