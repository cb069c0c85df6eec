// An attribute is an extended attribute "user.qoos.<name>" of the host. Its value is the four
// characters of the type, then '=' and the bytes.
//
// Some file systems have only about 4 KB for all the extended attributes of a file, so a long value
// goes into a store in the user's data folder, and the attribute has '@' and its key instead. The
// key comes from the contents and a stored value never changes, so copies of the file stay right.
#include "platform/kernel/Attribute.h"

#include <linux/limits.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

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

// Writes under a temporary name, so that no reader sees part of a value.
bool Deposit(const fs::path& folder, const std::string& key, std::string_view bytes) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  std::string temporary = folder / "new-XXXXXX";
  int file = mkstemp(temporary.data());
  if (file < 0) return false;
  bool written = write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  if (close(file) == 0 && written && rename(temporary.c_str(), (folder / key).c_str()) == 0) {
    return true;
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

}  // namespace

status_t write_attribute(int file, std::string_view name, type_code type, std::string_view bytes) {
  std::optional<std::string> key =
      bytes.size() > kLongestValueInPlace ? Store(bytes) : std::nullopt;
  std::string value(FourCC_Spell(type).text, kTypeSize);
  value += key ? kInStore : kInPlace;
  value += key ? *key : bytes;
  return Outcome(fsetxattr(file, HostName(name).c_str(), value.data(), value.size(), 0));
}

status_t read_attribute(int file, std::string_view name, QoAttribute& attribute) {
  std::string value(XATTR_SIZE_MAX, '\0');
  ssize_t size = fgetxattr(file, HostName(name).c_str(), value.data(), value.size());
  if (status_t error = Outcome(size)) return error;
  if (size_t(size) <= kTypeSize) return QO_BAD_VALUE;
  value.resize(size_t(size));

  std::optional<std::string> bytes = value.substr(kTypeSize + 1);
  if (value[kTypeSize] == kInStore) bytes = Fetch(*bytes);
  if (!bytes) return QO_ENTRY_NOT_FOUND;
  attribute = {FourCC({value[0], value[1], value[2], value[3], '\0'}), std::move(*bytes)};
  return QO_OK;
}

status_t remove_attribute(int file, std::string_view name) {
  return Outcome(fremovexattr(file, HostName(name).c_str()));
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
