// Anonymous memory files that other processes find by an id.
#include "platform/kernel/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace {

// A process id has at most 22 bits, which leaves these for a positive int32.
constexpr int kSerialBits = 9;
// 1 << 9 gives 512 serials, so no process has more than 512 ids of one kind at a time.
constexpr uint32_t kSerialCount = 1 << kSerialBits;

std::string NameOf(const char* kind, int32_t id) {
  return std::string("qoos-") + kind + "-" + std::to_string(id);
}

// Linux shows an anonymous memory file's link in this form. A link that can't be read yields an
// empty path, which equals no name, so failure counts as false.
bool LeadsTo(const std::filesystem::path& link, const std::string& name) {
  std::error_code ignored;
  return std::filesystem::read_symlink(link, ignored) == "/memfd:" + name + " (deleted)";
}

status_t Outcome(bool succeeded) { return succeeded ? QO_OK : status_from_errno(errno); }

}  // namespace

SharedMemory::~SharedMemory() {
  if (address_) munmap(address_, mappedLength_);
  if (descriptor_ >= 0) close(descriptor_);
}

status_t SharedMemory::Create(const char* kind, int32_t id, size_t size) {
  descriptor_ = memfd_create(NameOf(kind, id).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (descriptor_ < 0) return status_from_errno(errno);
  if (status_t error = Grow(size)) return error;
  // If the file could shrink, one process could make another fault on memory it has mapped.
  return Outcome(fcntl(descriptor_, F_ADD_SEALS, F_SEAL_SHRINK) == 0);
}

status_t SharedMemory::Open(const char* kind, int32_t id) {
  name_ = NameOf(kind, id);
  std::error_code error;
  // The shift drops the serial and leaves the creator's process id: id 512003 is 1000 * 512 + 3,
  // so the search goes through /proc/1000/fd.
  std::filesystem::directory_iterator link("/proc/" + std::to_string(id >> kSerialBits) + "/fd",
                                           error);
  for (; !error && link != std::filesystem::directory_iterator(); link.increment(error)) {
    if (!LeadsTo(link->path(), name_)) continue;
    creatorsLink_ = link->path();
    descriptor_ = open(creatorsLink_.c_str(), O_RDWR | O_CLOEXEC);
    // The creator may have put another file under that descriptor meanwhile.
    if (LeadsTo("/proc/self/fd/" + std::to_string(descriptor_), name_)) return QO_OK;
    break;
  }
  return QO_BAD_VALUE;
}

status_t SharedMemory::Share(const SharedMemory& other) {
  // The duplicate leaves creatorsLink_ empty, so CreatorHoldsIt is true for it without a look at
  // /proc.
  descriptor_ = fcntl(other.descriptor_, F_DUPFD_CLOEXEC, 0);
  return Outcome(descriptor_ >= 0);
}

status_t SharedMemory::Map(size_t length, bool writable) {
  // Pages beyond the end of the file can be mapped but not touched. Once Grow has extended the
  // file, they work at the same address, with no new mapping.
  void* address = mmap(nullptr, length, PROT_READ | (writable ? PROT_WRITE : 0),
                       MAP_SHARED | MAP_NORESERVE, descriptor_, 0);
  if (address == MAP_FAILED) return status_from_errno(errno);
  address_ = address;
  mappedLength_ = length;
  return QO_OK;
}

status_t SharedMemory::Grow(size_t size) {
  // After Create has sealed the file, a smaller size fails with EPERM, which becomes
  // QO_PERMISSION_DENIED.
  return Outcome(ftruncate(descriptor_, off_t(size)) == 0);
}

size_t SharedMemory::Size() const {
  struct stat status;
  return fstat(descriptor_, &status) == 0 ? size_t(status.st_size) : 0;
}

bool SharedMemory::CreatorHoldsIt() const {
  // The link vanishes when the creator closes its descriptor or ends, and it reads differently
  // once the number is used for another file.
  return creatorsLink_.empty() || LeadsTo(creatorsLink_, name_);
}

int32_t shared_memory_new_id(const std::function<bool(int32_t)>& isTaken) {
  static std::atomic<uint32_t> serial;
  for (uint32_t tries = 0; tries < kSerialCount; ++tries) {
    // The largest process id, 4194303, with serial 511 gives 2147483647, which just fits. The
    // counter may overflow freely, since 2^32 is a multiple of 512.
    int32_t id = getpid() << kSerialBits | int32_t(serial++ % kSerialCount);
    if (!isTaken(id)) return id;
  }
  return QO_NO_MEMORY;
}
