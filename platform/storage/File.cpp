// Files are read and written by position, so copies of one don't disturb each other.
#include "platform/storage/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/HostFiles.h"

namespace {

int HostFlags(uint32_t mode) {
  uint32_t access = mode & QO_READ_WRITE;
  int flags = access == QO_READ_WRITE ? O_RDWR : access == QO_WRITE_ONLY ? O_WRONLY : O_RDONLY;
  if (mode & QO_CREATE_FILE) flags |= mode & QO_FAIL_IF_EXISTS ? O_CREAT | O_EXCL : O_CREAT;
  if (mode & QO_ERASE_FILE) flags |= O_TRUNC;
  return flags;
}

// Repeats `move`, which gets the number of bytes done, until all are moved or the file ends.
ssize_t MoveAll(size_t size, auto move) {
  size_t done = 0;
  while (done < size) {
    ssize_t moved = move(done);
    if (moved == 0) break;
    if (moved < 0 && errno != EINTR) return status_from_errno(errno);
    if (moved > 0) done += size_t(moved);
  }
  return ssize_t(done);
}

}  // namespace

status_t QoFile::SetTo(const QoEntry* entry, uint32_t mode) {
  mode_ = mode;
  Seek(0);
  if (!(mode & QO_READ_WRITE)) return Fail(QO_BAD_VALUE);
  if (status_t error = Open(entry, HostFlags(mode))) return error;
  return IsDirectory() ? Fail(QO_IS_A_DIRECTORY) : QO_OK;
}

status_t QoFile::SetTo(const entry_ref* ref, uint32_t mode) {
  QoEntry entry(ref);
  return SetTo(&entry, mode);
}

status_t QoFile::SetTo(const char* path, uint32_t mode) {
  QoEntry entry(path);
  return SetTo(&entry, mode);
}

status_t QoFile::SetTo(const QoDirectory* folder, const char* path, uint32_t mode) {
  QoEntry entry(folder, path);
  return SetTo(&entry, mode);
}

ssize_t QoFile::ReadAt(off_t position, void* buffer, size_t size) {
  if (!IsReadable()) return QO_FILE_ERROR;
  return MoveAll(size, [&](size_t done) {
    return pread(Descriptor(), static_cast<char*>(buffer) + done, size - done, position + done);
  });
}

ssize_t QoFile::WriteAt(off_t position, const void* data, size_t size) {
  if (!IsWritable()) return QO_FILE_ERROR;
  return MoveAll(size, [&](size_t done) {
    return pwrite(Descriptor(), static_cast<const char*>(data) + done, size - done,
                  position + done);
  });
}

status_t QoFile::SetSize(off_t size) { return HostFiles_Status(ftruncate(Descriptor(), size)); }

status_t QoFile::ReadAll(std::string* bytes) {
  off_t size = 0;
  if (status_t error = GetSize(&size)) return error;
  bytes->resize(size_t(size));
  ssize_t read = ReadAt(0, bytes->data(), bytes->size());
  if (read < 0) return status_t(read);
  return read == size ? QO_OK : QO_IO_ERROR;
}
