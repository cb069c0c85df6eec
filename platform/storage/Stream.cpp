// A stream's position, and the two streams over memory.
#include "platform/storage/Stream.h"

#include <algorithm>
#include <span>

namespace {

// Moves bytes between callers and memory, and keeps the position for sequential access. Read and
// Write pass position_ to the virtual ReadAt and WriteAt, then advance it by what was moved.
// QoMemoryIO stays within the caller's block, where size_ marks the end and capacity_ the limit;
// QoMallocIO lengthens its vector as needed.
constexpr off_t kLargestMemoryStream = INT32_MAX;

// How many of `wanted` bytes lie between a position and the end.
size_t Available(size_t end, off_t position, size_t wanted) {
  // With the end at 10, 5 bytes wanted at 8 give 2, and at 10 or beyond 0. Callers refuse negative
  // positions first.
  return size_t(position) < end ? std::min(wanted, end - size_t(position)) : 0;
}

ssize_t ReadMemory(std::span<const char> bytes, off_t position, void* buffer, size_t size) {
  if (position < 0) return QO_BAD_VALUE;
  size = Available(bytes.size(), position, size);
  if (size) std::copy_n(bytes.data() + position, size, static_cast<char*>(buffer));
  return ssize_t(size);
}

}  // namespace

ssize_t QoPositionIO::Read(void* buffer, size_t size) {
  ssize_t moved = ReadAt(position_, buffer, size);
  // An error is negative and must not move the position.
  if (moved > 0) position_ += moved;
  return moved;
}

ssize_t QoPositionIO::Write(const void* data, size_t size) {
  ssize_t moved = WriteAt(position_, data, size);
  if (moved > 0) position_ += moved;
  return moved;
}

off_t QoPositionIO::Seek(off_t offset, int origin) {
  off_t position = origin == SEEK_CUR ? position_ : 0;
  if (status_t error = origin == SEEK_END ? GetSize(&position) : QO_OK) return error;
  // A position past the end is allowed; on overflow or a negative result position_ stays as it
  // was.
  if (__builtin_add_overflow(position, offset, &position) || position < 0) return QO_BAD_VALUE;
  return position_ = position;
}

QoMemoryIO::QoMemoryIO(const void* data, size_t size)
    : bytes_(static_cast<const char*>(data)), size_(size), capacity_(size) {}

QoMemoryIO::QoMemoryIO(void* data, size_t size) : QoMemoryIO(static_cast<const void*>(data), size) {
  writableBytes_ = static_cast<char*>(data);
}

ssize_t QoMemoryIO::ReadAt(off_t position, void* buffer, size_t size) {
  return ReadMemory({bytes_, size_}, position, buffer, size);
}

ssize_t QoMemoryIO::WriteAt(off_t position, const void* data, size_t size) {
  if (!writableBytes_) return QO_PERMISSION_DENIED;
  if (position < 0) return QO_BAD_VALUE;
  // A write is cut to the room left: 4 bytes at 6 in a block of 8 move 2.
  size = Available(capacity_, position, size);
  if (size == 0) return 0;
  std::copy_n(static_cast<const char*>(data), size, writableBytes_ + position);
  size_ = std::max(size_, size_t(position) + size);
  return ssize_t(size);
}

status_t QoMemoryIO::SetSize(off_t size) {
  if (!writableBytes_) return QO_PERMISSION_DENIED;
  if (size < 0 || size_t(size) > capacity_) return QO_BAD_VALUE;
  // Only the end moves; the bytes up to a larger size are whatever the block holds.
  size_ = size_t(size);
  return QO_OK;
}

status_t QoMemoryIO::GetSize(off_t* size) const {
  *size = off_t(size_);
  return QO_OK;
}

ssize_t QoMallocIO::ReadAt(off_t position, void* buffer, size_t size) {
  return ReadMemory(bytes_, position, buffer, size);
}

ssize_t QoMallocIO::WriteAt(off_t position, const void* data, size_t size) {
  if (position < 0) return QO_BAD_VALUE;
  // A write that would pass the limit is refused whole, not cut short.
  if (Available(kLargestMemoryStream, position, size) < size) return QO_NO_MEMORY;
  // Comes before the resize, so that an empty write past the end doesn't lengthen the stream.
  if (size == 0) return 0;
  // A gap is filled with zeros: with 3 bytes held, writing 2 at 5 gives 7, of which bytes 3 and 4
  // are zero.
  bytes_.resize(std::max(bytes_.size(), size_t(position) + size));
  std::copy_n(static_cast<const char*>(data), size, bytes_.begin() + position);
  return ssize_t(size);
}

status_t QoMallocIO::SetSize(off_t size) {
  if (size < 0) return QO_BAD_VALUE;
  if (size > kLargestMemoryStream) return QO_NO_MEMORY;
  bytes_.resize(size_t(size));
  return QO_OK;
}

status_t QoMallocIO::GetSize(off_t* size) const {
  *size = off_t(bytes_.size());
  return QO_OK;
}
