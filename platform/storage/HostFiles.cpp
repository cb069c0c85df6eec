// Paths of this host, and the table that turns folder numbers back into them.
#include "platform/storage/HostFiles.h"

#include "platform/storage/FolderCache.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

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

constexpr size_t kMostOpenFolders = 64;

// A folder held open, through which a file in it is looked at without a walk of the path to it.
struct OpenFolder {
  int descriptor;
  ~OpenFolder() { close(descriptor); }
};

// What the open folder caches remember: the resolution of each absolute path asked for, the
// folder that each path was found to name, and the resolved folders, open.
struct FolderMemo {
  std::mutex mutex;
  // Changed under the mutex; read without it to pass by the memo when no cache is open.
  std::atomic<int32_t> caches = 0;
  std::unordered_map<std::string, std::string> resolved;
  std::unordered_map<std::string, node_ref> identified;
  std::unordered_map<std::string, std::shared_ptr<const OpenFolder>> opened;

  void Forget() {
    resolved.clear();
    identified.clear();
    opened.clear();
  }
};

FolderMemo& Memo() {
  static auto* memo = new FolderMemo;
  return *memo;
}

// What the held QoFileLooks keep: each path's last look that found a file. A look made while the
// looks were forgotten is not kept, by the count of forgettings.
struct LookMemo {
  std::mutex mutex;
  std::atomic<int32_t> holders = 0;
  uint64_t forgotten = 0;
  std::unordered_map<std::string, struct stat> looks;
};

LookMemo& Looks() {
  static auto* memo = new LookMemo;
  return *memo;
}

void ForgetLooks() {
  LookMemo& memo = Looks();
  std::lock_guard lock(memo.mutex);
  memo.forgotten++;
  memo.looks.clear();
}

// The remembered answer for `path`, when a cache is open and has one.
template <class Value>
bool Recall(std::unordered_map<std::string, Value>& answers, const std::string& path,
            Value* answer) {
  FolderMemo& memo = Memo();
  if (memo.caches == 0) return false;
  std::lock_guard lock(memo.mutex);
  auto known = answers.find(path);
  if (known == answers.end()) return false;
  *answer = known->second;
  return true;
}

// Only what was found is remembered: a folder that is missing now may be made in a moment.
template <class Value>
void Remember(std::unordered_map<std::string, Value>& answers, const std::string& path,
              const Value& answer) {
  FolderMemo& memo = Memo();
  std::lock_guard lock(memo.mutex);
  if (memo.caches > 0 && path.starts_with('/')) answers[path] = answer;
}

// Keeps a resolved folder open while a cache is, and closes it otherwise. A walk of a large tree
// keeps the first folders only, so that the process never runs short of descriptors.
void KeepOpen(const std::string& folder, int descriptor) {
  FolderMemo& memo = Memo();
  std::lock_guard lock(memo.mutex);
  if (memo.caches > 0 && memo.opened.size() < kMostOpenFolders) {
    memo.opened[folder] = std::make_shared<const OpenFolder>(descriptor);
  } else {
    close(descriptor);
  }
}

std::shared_ptr<const OpenFolder> OpenedFolder(const std::string& folder) {
  FolderMemo& memo = Memo();
  if (memo.caches == 0) return nullptr;
  std::lock_guard lock(memo.mutex);
  auto known = memo.opened.find(folder);
  return known == memo.opened.end() ? nullptr : known->second;
}

status_t IdentifyFolderNow(const std::string& path, node_ref* folder) {
  struct stat status;
  if (status_t error = HostFiles_Status(stat(path.c_str(), &status))) return error;
  if (!S_ISDIR(status.st_mode)) return QO_NOT_A_DIRECTORY;
  *folder = HostFiles_NodeRef(status);
  return QO_OK;
}

status_t IdentifyFolder(const std::string& path, node_ref* folder) {
  if (Recall(Memo().identified, path, folder)) return QO_OK;
  status_t error = IdentifyFolderNow(path, folder);
  if (!error) Remember(Memo().identified, path, *folder);
  return error;
}

// Whether the host would give the path back as it stands: absolute, with no empty, "." or ".."
// names, and at most one slash at its end, which asks for a folder.
bool IsPlainPath(std::string_view path) {
  if (!path.starts_with('/') || path.size() >= PATH_MAX) return false;
  if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  for (size_t start = 1; start < path.size();) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return !path.ends_with('/') || path == "/";
}

// Most paths that the kit resolves were resolved before. Such a path is confirmed in one step, by
// opening it on the condition that no link lies on the way, where the full resolution reads every
// name on the way as a link. Whatever fails here takes the full way, which gives the reason. The
// descriptor of what was opened is the caller's.
bool IsResolved(const std::string& path, int* descriptor) {
  if (!IsPlainPath(path)) return false;
  open_how how = {};
  how.flags = O_PATH | O_CLOEXEC | (path.ends_with('/') ? O_DIRECTORY : 0);
  how.resolve = RESOLVE_NO_SYMLINKS;
  *descriptor = int(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  return *descriptor >= 0;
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
  if (Recall(Memo().resolved, path, resolved)) return QO_OK;
  if (int descriptor; IsResolved(path, &descriptor)) {
    *resolved = path.size() > 1 && path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    if (path.ends_with('/')) {
      KeepOpen(*resolved, descriptor);
    } else {
      close(descriptor);
    }
  } else {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return status_from_errno(errno);
    *resolved = buffer;
  }
  Remember(Memo().resolved, path, *resolved);
  return QO_OK;
}

status_t HostFiles_LookAt(const std::string& path, struct stat* status) {
  std::string name = Memo().caches > 0 ? HostFiles_Name(path) : "/";
  if (name.find('/') == std::string::npos) {
    if (std::shared_ptr<const OpenFolder> folder = OpenedFolder(HostFiles_Folder(path))) {
      return HostFiles_Status(
          fstatat(folder->descriptor, name.c_str(), status, AT_SYMLINK_NOFOLLOW));
    }
  }
  return HostFiles_Status(lstat(path.c_str(), status));
}

status_t HostFiles_LookAtKept(const std::string& path, struct stat* status) {
  LookMemo& memo = Looks();
  if (memo.holders == 0) return HostFiles_LookAt(path, status);
  uint64_t forgotten;
  {
    std::lock_guard lock(memo.mutex);
    if (auto kept = memo.looks.find(path); kept != memo.looks.end()) {
      *status = kept->second;
      return QO_OK;
    }
    forgotten = memo.forgotten;
  }
  status_t error = HostFiles_LookAt(path, status);
  std::lock_guard lock(memo.mutex);
  if (!error && memo.holders > 0 && memo.forgotten == forgotten) memo.looks[path] = *status;
  return error;
}

void HostFiles_FilesChanged() {
  if (Looks().holders > 0) ForgetLooks();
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

void HostFiles_FoldersChanged() {
  FolderMemo& memo = Memo();
  std::lock_guard lock(memo.mutex);
  memo.Forget();
}

void HostFiles_FolderMoved(const std::string& from, const std::string& to) {
  HostFiles_FoldersChanged();
  std::lock_guard lock(Folders().mutex);
  for (auto& [folder, path] : Folders().paths) {
    if (HostFiles_IsWithin(path, from)) path.replace(0, from.size(), to);
  }
}

// Work that starts now sees the folders as they are now, even while older work holds a cache.
QoFolderCache::QoFolderCache() {
  FolderMemo& memo = Memo();
  std::lock_guard lock(memo.mutex);
  memo.Forget();
  memo.caches++;
}

QoFolderCache::~QoFolderCache() {
  FolderMemo& memo = Memo();
  std::lock_guard lock(memo.mutex);
  if (--memo.caches == 0) memo.Forget();
}

QoFileLooks::QoFileLooks() {
  LookMemo& memo = Looks();
  std::lock_guard lock(memo.mutex);
  memo.holders++;
}

QoFileLooks::~QoFileLooks() {
  {
    LookMemo& memo = Looks();
    std::lock_guard lock(memo.mutex);
    if (--memo.holders > 0) return;
  }
  ForgetLooks();
}

void QoFileLooks::Forget() { ForgetLooks(); }
