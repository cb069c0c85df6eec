// An entry is kept as an absolute path whose folder part is free of links, so two entries for one
// place are equal.
#include "platform/storage/Entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/kernel/Attribute.h"
#include "platform/kernel/BootVolume.h"
#include "platform/storage/Directory.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/Path.h"

namespace {

constexpr int kMostLinksFollowed = 40;

std::string PathFrom(const std::string& folder, const char* path) {
  return *path == '/' ? native_path(path) : HostFiles_Join(folder, path);
}

// Resolves all of an absolute path but its last name.
status_t ResolveFolder(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string name = HostFiles_Name(path);
  if (name == "/" || name == "." || name == "..") return HostFiles_Resolve(path, &path);
  if (name.size() >= QO_FILE_NAME_LENGTH) return QO_NAME_TOO_LONG;

  // The slash makes the host insist on a folder.
  status_t error = HostFiles_Resolve(HostFiles_Folder(path) + '/', &path);
  if (!error) path = HostFiles_Join(path, name);
  return error;
}

status_t RenameWithoutReplacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return QO_OK;
  if (errno != EINVAL && errno != ENOSYS) return status_from_errno(errno);
  // Not every file system can do it in one step.
  struct stat status;
  return lstat(to, &status) == 0 ? QO_FILE_EXISTS : HostFiles_Status(rename(from, to));
}

// A file that a removal or a replacing rename may delete, held open so that once its name is gone
// the attribute store can let go of its values; a folder or a link that goes makes the folder
// caches forget.
class DoomedFile {
 public:
  explicit DoomedFile(const char* path) {
    struct stat status;
    if (lstat(path, &status) != 0) return;
    if (S_ISREG(status.st_mode)) {
      descriptor_ = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } else {
      leadsToFiles_ = true;
    }
  }
  ~DoomedFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  DoomedFile(const DoomedFile&) = delete;
  DoomedFile& operator=(const DoomedFile&) = delete;
  // After the removal succeeded.
  void Removed() {
    if (descriptor_ >= 0) release_attributes_of_removed_file(descriptor_);
    if (leadsToFiles_) HostFiles_FoldersChanged();
  }

 private:
  int descriptor_ = -1;
  bool leadsToFiles_ = false;  // a folder or a link, which paths to other files may pass
};

}  // namespace

status_t get_ref_for_path(const char* path, entry_ref* ref) { return QoEntry(path).GetRef(ref); }

status_t QoEntry::SetTo(const entry_ref* ref, bool traverse) {
  // A reference may come from outside, and must not lead out of its folder.
  if (!ref || ref->name.empty() || ref->name == "..") return Fail(QO_BAD_VALUE);
  if (ref->name != "/" && ref->name.find('/') != std::string::npos) return Fail(QO_BAD_VALUE);
  std::string folder;
  if (status_t error = HostFiles_RecallFolder({ref->device, ref->directory}, &folder)) {
    return Fail(error);
  }
  return Locate(HostFiles_Join(folder, ref->name), traverse);
}

status_t QoEntry::SetTo(const char* path, bool traverse) {
  if (!path || !*path) return Fail(QO_BAD_VALUE);
  std::string workingFolder;
  if (status_t error = *path == '/' ? QO_OK : HostFiles_Resolve(".", &workingFolder)) {
    return Fail(error);
  }
  return Locate(PathFrom(workingFolder, path), traverse);
}

status_t QoEntry::SetTo(const QoDirectory* folder, const char* path, bool traverse) {
  if (!folder || folder->InitCheck() || !path || !*path) return Fail(QO_BAD_VALUE);
  return Locate(PathFrom(folder->HostPath(), path), traverse);
}

status_t QoEntry::Locate(std::string hostPath, bool traverse) {
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    if (status_t error = ResolveFolder(hostPath)) return Fail(error);
    path_ = hostPath;
    status_ = QO_OK;
    std::string target;
    if (!traverse || ReadLink(&target) != QO_OK) return QO_OK;
    hostPath = target.starts_with('/') ? target : HostFiles_Join(HostFiles_Folder(path_), target);
  }
  return Fail(QO_LINK_LIMIT);
}

status_t QoEntry::Fail(status_t error) {
  path_.clear();
  return status_ = error;
}

bool QoEntry::Exists() const {
  struct stat status;
  return GetStat(&status) == QO_OK;
}

std::string QoEntry::Name() const { return HostFiles_Name(path_); }

status_t QoEntry::GetRef(entry_ref* ref) const {
  node_ref folder;
  status_t error = status_ ? status_ : HostFiles_RememberFolder(HostFiles_Folder(path_), &folder);
  if (!error) *ref = {folder.device, folder.node, Name()};
  return error;
}

status_t QoEntry::GetPath(QoPath* path) const {
  path->SetTo(path_.c_str());
  return status_;
}

status_t QoEntry::GetParent(QoEntry* parent) const {
  if (status_) return status_;
  return path_ == "/" ? QO_ENTRY_NOT_FOUND : parent->Locate(HostFiles_Folder(path_), false);
}

status_t QoEntry::GetParent(QoDirectory* parent) const {
  QoEntry entry;
  status_t error = GetParent(&entry);
  return error ? error : parent->SetTo(&entry);
}

status_t QoEntry::Remove() {
  if (status_) return status_;
  DoomedFile file(path_.c_str());
  status_t error = HostFiles_Status(remove(path_.c_str()));
  HostFiles_FilesChanged();
  if (!error) file.Removed();
  return error;
}

status_t QoEntry::Rename(const char* path, bool replace) {
  if (status_) return status_;
  if (!path || !*path) return QO_BAD_VALUE;
  QoEntry destination;
  destination.Locate(PathFrom(HostFiles_Folder(path_), path), false);
  return MoveOnto(destination, replace);
}

status_t QoEntry::MoveTo(const QoDirectory* folder, const char* name, bool replace) {
  return status_ ? status_ : MoveOnto(QoEntry(folder, name ? name : Name().c_str()), replace);
}

status_t QoEntry::MoveOnto(const QoEntry& destination, bool replace) {
  if (destination.status_) return destination.status_;
  if (destination == *this) return Exists() ? QO_OK : QO_ENTRY_NOT_FOUND;
  const char* from = path_.c_str();
  const char* to = destination.path_.c_str();
  std::optional<DoomedFile> replaced;
  if (replace) replaced.emplace(to);
  status_t error = replace ? HostFiles_Status(rename(from, to)) : RenameWithoutReplacing(from, to);
  HostFiles_FilesChanged();
  if (error) return error;
  if (replaced) replaced->Removed();
  if (destination.IsDirectory()) {
    HostFiles_FolderMoved(path_, destination.path_);
  } else if (destination.IsSymLink()) {
    HostFiles_FoldersChanged();
  }
  path_ = destination.path_;
  return QO_OK;
}

status_t QoEntry::ReadLink(std::string* target) const {
  char buffer[QO_PATH_NAME_LENGTH];
  ssize_t length = readlink(path_.c_str(), buffer, sizeof buffer);
  if (length >= 0) target->assign(buffer, size_t(length));
  return HostFiles_Status(length);
}

status_t QoEntry::GetStat(struct stat* status) const {
  return status_ ? status_ : HostFiles_LookAt(path_, status);
}

status_t QoEntry::GetKeptStat(struct stat* status) const {
  return status_ ? status_ : HostFiles_LookAtKept(path_, status);
}
