// Everything here comes from a file's status or its path.
#include "platform/storage/Statable.h"

#include <fcntl.h>

#include "platform/storage/HostFiles.h"
#include "platform/storage/Node.h"
#include "platform/storage/Volume.h"

namespace {

// Answers questions about a file from the status that a derived class supplies through GetStat,
// and makes changes through its HostPath. Nothing is cached: HasKind and Get ask for the status
// anew at each call. The creation time is the exception, as it is stored in an attribute of the
// file, which takes precedence over what the file system says.
constexpr mode_t kPermissionBits = 07777;
constexpr type_code kTimeType = FourCC("TIME");

bool HasKind(const QoStatable& file, mode_t kind) {
  struct stat status;
  return file.GetStat(&status) == QO_OK && (status.st_mode & S_IFMT) == kind;
}

// On an error `fact` is left untouched.
template <class Fact>
status_t Get(const QoStatable& file, Fact* fact, auto extract) {
  struct stat status;
  status_t error = file.GetStat(&status);
  if (!error) *fact = extract(status);
  return error;
}

}  // namespace

bool QoStatable::IsFile() const { return HasKind(*this, S_IFREG); }
bool QoStatable::IsDirectory() const { return HasKind(*this, S_IFDIR); }
bool QoStatable::IsSymLink() const { return HasKind(*this, S_IFLNK); }

status_t QoStatable::GetSize(off_t* size) const {
  return Get(*this, size, [](const struct stat& status) { return status.st_size; });
}

status_t QoStatable::GetNodeRef(node_ref* ref) const { return Get(*this, ref, HostFiles_NodeRef); }

status_t QoStatable::GetVolume(QoVolume* volume) const {
  std::string path = HostPath();
  if (path.empty()) return QO_NO_INIT;
  // A directory is looked up by itself, since it may be the root of a mount and its parent on
  // another volume.
  return volume->SetTo((IsDirectory() ? path : HostFiles_Folder(path)).c_str());
}

status_t QoStatable::GetModificationTime(time_t* time) const {
  return Get(*this, time, [](const struct stat& status) { return status.st_mtime; });
}

status_t QoStatable::SetModificationTime(time_t time) {
  timespec accessAndModification[] = {{0, UTIME_OMIT}, {time, 0}};
  return HostFiles_Status(
      utimensat(AT_FDCWD, HostPath().c_str(), accessAndModification, AT_SYMLINK_NOFOLLOW));
}

status_t QoStatable::GetCreationTime(time_t* time) const {
  std::string path = HostPath();
  QoNode node(path.c_str());
  time_t stored;
  // An error or a value of another length counts as no stored time.
  if (node.ReadAttr(kCreationTimeAttribute.data(), kTimeType, 0, &stored, sizeof stored) ==
      sizeof stored) {
    *time = stored;
    return QO_OK;
  }
  struct statx status;
  // statx can succeed without knowing the creation time, so the mask is tested too; the
  // modification time then stands in.
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) != 0 ||
      !(status.stx_mask & STATX_BTIME)) {
    return GetModificationTime(time);
  }
  *time = status.stx_btime.tv_sec;
  return QO_OK;
}

status_t QoStatable::SetCreationTime(time_t time) {
  QoNode node(HostPath().c_str());
  ssize_t written = node.WriteAttr(kCreationTimeAttribute.data(), kTimeType, 0, &time, sizeof time);
  return written < 0 ? status_t(written) : QO_OK;
}

status_t QoStatable::GetPermissions(mode_t* permissions) const {
  return Get(*this, permissions,
             [](const struct stat& status) { return status.st_mode & kPermissionBits; });
}

status_t QoStatable::SetPermissions(mode_t permissions) {
  // Drops the file type, so a whole st_mode will do: 0100644 becomes 0644.
  return HostFiles_Status(chmod(HostPath().c_str(), permissions & kPermissionBits));
}
