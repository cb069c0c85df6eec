#include "linker/common/LinkMapping.h"

#include <sys/mman.h>

#include <cerrno>
#include <utility>

#include "common/host/CLFileOps.h"

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      isMapping_(std::exchange(other.isMapping_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  MappedFile old(std::move(*this));
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  isMapping_ = std::exchange(other.isMapping_, false);
  return *this;
}

MappedFile::~MappedFile() {
  if (isMapping_) munmap(const_cast<uint8_t*>(data_), size_);
}

status_t LinkFile_MapFile(const FileSpec& spec, MappedFile& mapped) {
  FileRef file;
  uint32_t length = 0;
  if (status_t error = CLGlue_OpenForRead(spec, file)) return error;
  if (status_t error = CLFileOps_GetLength(file, length)) return error;
  MappedFile result;
  if (length > 0) {
    void* pages = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
    if (pages == MAP_FAILED) return status_from_errno(errno);
    result.data_ = static_cast<const uint8_t*>(pages);
    result.size_ = length;
    result.isMapping_ = true;
  }
  mapped = std::move(result);
  return QO_OK;
}
