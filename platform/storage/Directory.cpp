// A listing is read whole when it begins, and sorted, so that it is the same on every file system
// and stays in step when entries are removed on the way.
#include "platform/storage/Directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/kernel/BootVolume.h"
#include "platform/storage/File.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/Volume.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFolderPermissions = 0777;

}  // namespace

QoDirectory& QoDirectory::operator=(const QoDirectory& other) {
  QoNode::operator=(other);
  Rewind();
  return *this;
}

status_t QoDirectory::SetTo(const QoEntry* entry) {
  Rewind();
  return Open(entry, O_RDONLY | O_DIRECTORY);
}

status_t QoDirectory::SetTo(const entry_ref* ref) {
  QoEntry entry(ref);
  return SetTo(&entry);
}

status_t QoDirectory::SetTo(const node_ref* ref) {
  entry_ref itself = {ref->device, ref->node, "."};
  return SetTo(&itself);
}

status_t QoDirectory::SetTo(const char* path) {
  QoEntry entry(path);
  return SetTo(&entry);
}

status_t QoDirectory::SetTo(const QoDirectory* folder, const char* path) {
  QoEntry entry(folder, path);
  return SetTo(&entry);
}

status_t QoDirectory::GetEntry(QoEntry* entry) const { return entry->SetTo(this, "."); }

bool QoDirectory::IsRootDirectory() const {
  QoVolume volume;
  QoDirectory root;
  return GetVolume(&volume) == QO_OK && volume.GetRootDirectory(&root) == QO_OK && root == *this;
}

status_t QoDirectory::GetNames(std::vector<std::string>* names) const {
  names->clear();
  if (status_t error = InitCheck()) return error;
  std::error_code error;
  for (fs::directory_iterator entry(HostPath(), error), end; entry != end; entry.increment(error)) {
    names->push_back(entry->path().filename());
  }
  std::ranges::sort(*names);
  return status_from_errno(error.value());
}

status_t QoDirectory::GetNextName(std::string* name) {
  std::lock_guard lock(listingMutex_);
  if (!unlisted_) {
    std::vector<std::string> names;
    if (status_t error = GetNames(&names)) return error;
    unlisted_.emplace(names.rbegin(), names.rend());
  }
  if (unlisted_->empty()) return QO_ENTRY_NOT_FOUND;
  *name = std::move(unlisted_->back());
  unlisted_->pop_back();
  return QO_OK;
}

status_t QoDirectory::GetNextEntry(QoEntry* entry, bool traverse) {
  std::string name;
  if (status_t error = GetNextName(&name)) return error;
  // A link that leads nowhere stands for itself, rather than end the listing.
  if (traverse && entry->SetTo(this, name.c_str(), true) == QO_OK) return QO_OK;
  return entry->SetTo(this, name.c_str());
}

status_t QoDirectory::GetNextRef(entry_ref* ref) {
  QoEntry entry;
  status_t error = GetNextEntry(&entry);
  return error ? error : entry.GetRef(ref);
}

void QoDirectory::Rewind() {
  std::lock_guard lock(listingMutex_);
  unlisted_.reset();
}

status_t QoDirectory::FindEntry(const char* path, QoEntry* entry, bool traverse) const {
  entry->SetTo(this, path, traverse);
  struct stat status;
  status_t error = entry->GetStat(&status);
  if (error) entry->Unset();
  return error;
}

bool QoDirectory::Contains(const char* path) const { return QoEntry(this, path).Exists(); }

status_t QoDirectory::GetStatFor(const char* path, struct stat* status) const {
  return QoEntry(this, path).GetStat(status);
}

status_t QoDirectory::CreateFile(const char* path, QoFile* file, bool failIfExists) {
  uint32_t mode =
      QO_READ_WRITE | QO_CREATE_FILE | (failIfExists ? QO_FAIL_IF_EXISTS : QO_ERASE_FILE);
  return file ? file->SetTo(this, path, mode) : QoFile(this, path, mode).InitCheck();
}

status_t QoDirectory::CreateDirectory(const char* path, QoDirectory* folder) {
  QoEntry entry(this, path);
  status_t error = entry.InitCheck();
  if (!error) error = HostFiles_Status(mkdir(entry.HostPath().c_str(), kNewFolderPermissions));
  return error || !folder ? error : folder->SetTo(&entry);
}

status_t QoDirectory::CreateSymLink(const char* path, const char* target) {
  QoEntry entry(this, path);
  if (status_t error = entry.InitCheck()) return error;
  return HostFiles_Status(symlink(native_path(target).c_str(), entry.HostPath().c_str()));
}

status_t create_directory(const char* path) {
  std::error_code error;
  fs::create_directories(native_path(path), error);
  return status_from_errno(error.value());
}
