// A node is a descriptor of the host, which its copies share.
#include "platform/storage/Node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/kernel/Attribute.h"
#include "platform/storage/HostFiles.h"

namespace {

// The host takes the umask off these when an open creates a file: with umask 022, 0666 becomes
// 0644.
constexpr mode_t kNewFilePermissions = 0666;
constexpr off_t kLargestAttribute = 0x1000000;

}  // namespace

struct QoNode::OpenFile {
  int descriptor;

  // Runs once, when the last node that shares the file lets go of it.
  ~OpenFile() { close(descriptor); }
};

status_t QoNode::SetTo(const QoEntry* entry) { return Open(entry, O_RDONLY); }

status_t QoNode::SetTo(const entry_ref* ref) {
  QoEntry entry(ref);
  return SetTo(&entry);
}

status_t QoNode::SetTo(const char* path) {
  QoEntry entry(path);
  return SetTo(&entry);
}

status_t QoNode::Open(const QoEntry* entry, int hostFlags) {
  // Every failure goes through Fail, so a node that was open before doesn't keep its former file.
  // A null entry is QO_BAD_VALUE.
  if (status_t error = entry ? entry->InitCheck() : QO_BAD_VALUE) return Fail(error);
  // Opening a named pipe must not wait for its other end.
  int descriptor =
      open(entry->HostPath().c_str(), hostFlags | O_CLOEXEC | O_NONBLOCK, kNewFilePermissions);
  // The status comes from errno, so no other host call may come between the open and this line.
  if (status_t error = HostFiles_Status(descriptor)) return Fail(error);
  // Only this node changes files; copies made earlier keep the former one open.
  file_.reset(new OpenFile{descriptor});
  RewindAttrs();
  return status_ = QO_OK;
}

status_t QoNode::Fail(status_t error) {
  file_.reset();
  RewindAttrs();
  return status_ = error;
}

// With -1 a host call fails with EBADF instead of reaching some other open file.
int QoNode::Descriptor() const { return file_ ? file_->descriptor : -1; }

status_t QoNode::GetAttrInfo(const char* name, attr_info* info) const {
  QoAttribute attribute;
  status_t error = read_attribute(Descriptor(), name, attribute);
  if (!error) *info = {attribute.type, off_t(attribute.bytes.size())};
  return error;
}

// The type asked for has no name here because it isn't compared with the stored one.
ssize_t QoNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                         size_t size) const {
  if (offset < 0) return QO_BAD_VALUE;
  QoAttribute attribute;
  if (status_t error = read_attribute(Descriptor(), name, attribute)) return error;
  // This also keeps the copy below from throwing, which it does for an offset beyond the end.
  if (size_t(offset) >= attribute.bytes.size()) return 0;
  // Of a 10-byte value, offset 6 and size 8 give 4 bytes. No NUL is added.
  return ssize_t(attribute.bytes.copy(static_cast<char*>(buffer), size, size_t(offset)));
}

ssize_t QoNode::WriteAttr(const char* name, type_code type, off_t offset, const void* data,
                          size_t size) {
  if (offset < 0 || offset > kLargestAttribute) return QO_BAD_VALUE;
  QoAttribute attribute;
  status_t error = read_attribute(Descriptor(), name, attribute);
  // A missing attribute isn't an error here: the write starts from an empty value.
  if (error && error != QO_ENTRY_NOT_FOUND) return error;

  std::string& bytes = attribute.bytes;
  // Two bytes at offset 2 of a 6-byte value leave its size at 6, and the last two bytes stay. An
  // offset beyond the end fills the gap with zeros.
  bytes.resize(std::max(bytes.size(), size_t(offset) + size));
  std::copy_n(static_cast<const char*>(data), size, bytes.begin() + offset);
  error = write_attribute(Descriptor(), name, type, bytes);
  return error ? error : ssize_t(size);
}

status_t QoNode::ReplaceAttr(const char* name, type_code type, const void* data, size_t size) {
  if (size > size_t(kLargestAttribute)) return QO_BAD_VALUE;
  return write_attribute(Descriptor(), name, type,
                         std::string_view(static_cast<const char*>(data), size));
}

status_t QoNode::RemoveAttr(const char* name) { return remove_attribute(Descriptor(), name); }

status_t QoNode::GetNextAttrName(std::string* name) {
  // The names are listed once, at the first call after a rewind, so attributes added later don't
  // show until the next one.
  if (!unlistedAttributes_) {
    std::vector<std::string> names;
    if (status_t error = list_attributes(Descriptor(), names)) return error;
    std::erase(names, kCreationTimeAttribute);
    // Stored backwards, so that taking names off the end gives them in the listed order.
    unlistedAttributes_.emplace(names.rbegin(), names.rend());
  }
  // The emptied list stays in place, so further calls end here too until RewindAttrs.
  if (unlistedAttributes_->empty()) return QO_ENTRY_NOT_FOUND;
  *name = unlistedAttributes_->back();
  unlistedAttributes_->pop_back();
  return QO_OK;
}

status_t QoNode::Sync() const {
  const int descriptor = Descriptor();
  if (fsync(descriptor) == 0) return QO_OK;
  // Saved because fstat may overwrite errno before it is reported.
  const int error = errno;
  // A file system that can't sync a folder keeps its entries on the disk by itself.
  struct stat status;
  if (error == EINVAL && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) return QO_OK;
  return status_from_errno(error);
}

status_t QoNode::GetStat(struct stat* status) const {
  return status_ ? status_ : HostFiles_Status(fstat(Descriptor(), status));
}

// The host knows where the file is now, even if it has been moved.
std::string QoNode::HostPath() const {
  std::error_code ignored;
  // With an error code passed in, a failure gives an empty path instead of an exception.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Descriptor()), ignored);
}

// Compares what the nodes refer to, not their descriptors, so two separate opens of one file are
// equal.
bool QoNode::operator==(const QoNode& other) const {
  node_ref mine, theirs;
  GetNodeRef(&mine);
  other.GetNodeRef(&theirs);
  return mine == theirs;
}
