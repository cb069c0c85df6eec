// Paths of this host, and the table that turns folder numbers back into them.
#include "platform/storage/HostFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

struct FolderTable {
  std::mutex mutex;
  std::map<node_ref, std::string> paths;
};

// Never destroyed, since other threads may run on while the process exits.
FolderTable& Folders() {
  static auto* table = new FolderTable;
  return *table;
}

status_t IdentifyFolder(const std::string& path, node_ref* folder) {
  struct stat status;
  if (status_t error = HostFiles_Status(stat(path.c_str(), &status))) return error;
  if (!S_ISDIR(status.st_mode)) return QO_NOT_A_DIRECTORY;
  *folder = HostFiles_NodeRef(status);
  return QO_OK;
}

}  // namespace

status_t HostFiles_Status(long result) { return result < 0 ? status_from_errno(errno) : QO_OK; }

std::string HostFiles_Join(std::string_view folder, std::string_view name) {
  return std::string(folder).append(folder.ends_with('/') ? "" : "/").append(name);
}

std::string HostFiles_Folder(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == 0 ? "/" : path.substr(0, slash));
}

std::string HostFiles_Name(std::string_view path) {
  return std::string(path == "/" ? path : path.substr(path.rfind('/') + 1));
}

bool HostFiles_IsWithin(std::string_view path, std::string_view folder) {
  return path == folder || path.starts_with(HostFiles_Join(folder, ""));
}

status_t HostFiles_Resolve(const std::string& path, std::string* resolved) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return status_from_errno(errno);
  *resolved = buffer;
  return QO_OK;
}

node_ref HostFiles_NodeRef(const struct stat& status) {
  return {int32_t(status.st_dev), int64_t(status.st_ino)};
}

status_t HostFiles_RememberFolder(const std::string& path, node_ref* folder) {
  if (status_t error = IdentifyFolder(path, folder)) return error;
  std::lock_guard lock(Folders().mutex);
  Folders().paths[*folder] = path;
  return QO_OK;
}

status_t HostFiles_RecallFolder(node_ref folder, std::string* path) {
  std::unique_lock lock(Folders().mutex);
  auto known = Folders().paths.find(folder);
  if (known == Folders().paths.end()) return QO_ENTRY_NOT_FOUND;
  *path = known->second;
  lock.unlock();

  node_ref found;
  if (status_t error = IdentifyFolder(*path, &found)) return error;
  return found == folder ? QO_OK : QO_ENTRY_NOT_FOUND;
}

void HostFiles_FolderMoved(const std::string& from, const std::string& to) {
  std::lock_guard lock(Folders().mutex);
  for (auto& [folder, path] : Folders().paths) {
    if (HostFiles_IsWithin(path, from)) path.replace(0, from.size(), to);
  }
}
