// Volumes come from the host's table of mounted file systems.
#include "platform/storage/Volume.h"

#include <mntent.h>
#include <sys/statvfs.h>

#include "platform/kernel/BootVolume.h"
#include "platform/storage/Directory.h"
#include "platform/storage/HostFiles.h"

namespace {

// Finds the file system that a path lies on by comparing the path with the mounted roots, reading
// the host's table afresh for each search. SetTo with a path sets root_ and device_ together, and
// the boot folder goes before the mount around it. SetTo with a device looks for a mount root on
// that device and then goes by its path.
struct Mount {
  std::string source;
  std::string root;
};

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  FILE* table = setmntent("/proc/self/mounts", "re");
  if (!table) return mounts;
  char texts[3 * QO_PATH_NAME_LENGTH];
  for (mntent entry; getmntent_r(table, &entry, texts, sizeof texts);) {
    // The entry's texts lie in a buffer that the next call reuses, so they are copied here.
    mounts.push_back({entry.mnt_fsname, entry.mnt_dir});
  }
  endmntent(table);
  return mounts;
}

// The innermost one that holds a path.
Mount MountOf(const std::string& path) {
  Mount innermost = {"", "/"};
  for (const Mount& mount : ReadMounts()) {
    // The longest root wins, "/home" over "/" for "/home/a". Of equal roots the later one is
    // taken, as it covers the earlier.
    if (HostFiles_IsWithin(path, mount.root) && mount.root.size() >= innermost.root.size()) {
      innermost = mount;
    }
  }
  return innermost;
}

}  // namespace

status_t QoVolume::SetTo(const char* path) {
  *this = {};
  QoEntry entry(path, true);
  node_ref node;
  if (status_t error = entry.GetNodeRef(&node)) return error;
  bool onBootVolume = HostFiles_IsWithin(entry.HostPath(), boot_volume_root());
  root_ = onBootVolume ? boot_volume_root() : MountOf(entry.HostPath()).root;
  device_ = node.device;
  return QO_OK;
}

status_t QoVolume::SetTo(int32_t device) {
  for (const Mount& mount : ReadMounts()) {
    node_ref node;
    if (QoEntry(mount.root.c_str()).GetNodeRef(&node) == QO_OK && node.device == device) {
      return SetTo(mount.root.c_str());
    }
  }
  *this = {};
  return QO_BAD_VALUE;
}

std::string QoVolume::Name() const { return HostFiles_Name(root_); }

std::string QoVolume::DeviceName() const { return InitCheck() ? "" : MountOf(root_).source; }

status_t QoVolume::GetRootDirectory(QoDirectory* root) const { return root->SetTo(root_.c_str()); }

bool QoVolume::IsReadOnly() const {
  struct statvfs status;
  return statvfs(root_.c_str(), &status) == 0 && (status.f_flag & ST_RDONLY);
}
