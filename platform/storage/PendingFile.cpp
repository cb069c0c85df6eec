// An unnamed file (O_TMPFILE) is given a name through its entry under /proc, which any process may
// link; where the folder's file system has no unnamed files, or /proc is missing, the file is
// written under a temporary name. A link can't replace a name, so an unnamed file whose name is
// taken is linked under a temporary name too, and renamed over the old file from there.
#include "platform/storage/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/kernel/Interrupt.h"
#include "platform/storage/HostFiles.h"

namespace {

// A name that clashes is tried again with the next attempt; so many clashes mean something else.
constexpr unsigned kMostAttempts = 100;
// Enough of the name to tell whose temporary file it is, within the host's limit on a name.
constexpr size_t kLongestTemporaryStem = 64;

std::string TemporaryName(const std::string& path, unsigned attempt) {
  const std::string stem = HostFiles_Name(path).substr(0, kLongestTemporaryStem);
  return HostFiles_Join(HostFiles_Folder(path), "." + stem + "." + std::to_string(getpid()) + "-" +
                                                    std::to_string(attempt));
}

// A file system that can't sync a folder keeps its entries on the disk by itself.
status_t SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return status_from_errno(errno);
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  const int error = errno;
  close(descriptor);
  return synced ? QO_OK : status_from_errno(error);
}

std::string LinkOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// What open gives when the host or the folder's file system has no unnamed files.
bool LacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int OpenUnnamed(const std::string& folder, mode_t permissions) {
  int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
  if (descriptor < 0 || faccessat(AT_FDCWD, LinkOf(descriptor).c_str(), F_OK, 0) == 0) {
    return descriptor;
  }
  close(descriptor);
  errno = EOPNOTSUPP;
  return -1;
}

// Calls `make` with fresh temporary names until one is free; `make` sets errno when it fails.
status_t WithTemporaryName(const std::string& path, std::string& temporary, auto make) {
  for (unsigned attempt = 0; attempt < kMostAttempts; ++attempt) {
    std::string name = TemporaryName(path, attempt);
    if (make(name)) {
      temporary = std::move(name);
      return QO_OK;
    }
    if (errno != EEXIST) return status_from_errno(errno);
  }
  return QO_FILE_EXISTS;
}

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
  }
  return *this;
}

status_t PendingFile::Open(std::string path, mode_t permissions) {
  Discard();
  const int descriptor = OpenUnnamed(HostFiles_Folder(path), permissions);
  if (descriptor < 0 && !LacksUnnamedFiles(errno)) return status_from_errno(errno);
  path_ = std::move(path);
  descriptor_ = descriptor;
  return descriptor < 0 ? OpenTemporary(permissions) : QO_OK;
}

status_t PendingFile::OpenNamed(std::string path, mode_t permissions) {
  Discard();
  path_ = std::move(path);
  return OpenTemporary(permissions);
}

status_t PendingFile::OpenTemporary(mode_t permissions) {
  const status_t error = WithTemporaryName(path_, temporary_, [&](const std::string& name) {
    descriptor_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    return descriptor_ >= 0;
  });
  if (error) path_.clear();
  return error;
}

status_t PendingFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) return status_from_errno(errno);
    if (written > 0) bytes.remove_prefix(size_t(written));
  }
  return QO_OK;
}

status_t PendingFile::NameUnnamedFile() {
  const std::string link = LinkOf(descriptor_);
  const auto linkAs = [&](const std::string& name) {
    return linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  if (linkAs(path_)) return QO_OK;
  if (errno != EEXIST) return status_from_errno(errno);
  return WithTemporaryName(path_, temporary_, linkAs);
}

status_t PendingFile::Commit(Durability durability) {
  if (!IsOpen()) return QO_FILE_ERROR;
  if (interrupt_received()) {
    Discard();
    return QO_INTERRUPTED;
  }
  const bool onDisk = durability == Durability::OnDisk;
  status_t error = onDisk ? HostFiles_Status(fsync(descriptor_)) : QO_OK;
  if (!error && temporary_.empty()) error = NameUnnamedFile();
  // An unnamed file whose name was free has taken it already; any other is renamed over it.
  const bool named = !error && temporary_.empty();
  if (close(std::exchange(descriptor_, -1)) != 0 && !error) error = status_from_errno(errno);
  if (!error && !named) error = HostFiles_Status(rename(temporary_.c_str(), path_.c_str()));
  if (error && named) unlink(path_.c_str());
  if (!error) temporary_.clear();
  // The name holds the new file now; a failure here says only that it may not stay there.
  if (!error && onDisk) error = SyncFolder(HostFiles_Folder(path_));
  Discard();
  return error;
}

void PendingFile::Discard() {
  if (IsOpen()) close(std::exchange(descriptor_, -1));
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  path_.clear();
}
