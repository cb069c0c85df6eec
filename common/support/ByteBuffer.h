// A growable run of bytes, in which object data, name tables and listings are built. A buffer is
// ready for use when constructed, and frees itself. Pointers into it last until the next append.
// A growth that fails raises the out-of-memory handler (OutOfMemory.h).
#pragma once

#include <utility>

#include "common/support/ByteOrder.h"
#include "common/support/MemHandle.h"

struct ByteBuffer {
  uint8_t* data = nullptr;
  uint32_t size = 0;  // the bytes in use
  uint32_t capacity = 0;

  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    std::swap(data, other.data);
    std::swap(size, other.size);
    std::swap(capacity, other.capacity);
    return *this;
  }
  ~ByteBuffer() { CLMemory_Free(data); }

  std::span<uint8_t> Bytes() const { return {data, size}; }
  std::string_view Text() const { return AsText(Bytes()); }
  void Clear() { size = 0; }
};

// Empties the buffer and gives it room for `capacity` bytes.
void ByteBuffer_Init(ByteBuffer& buffer, size_t capacity);
// The same, in a block mapped on its own where blocks are mapped so (CLMemory_AllocMapped), so
// that pages can move into it; returns whether it is.
bool ByteBuffer_InitMapped(ByteBuffer& buffer, size_t capacity);
// Empties the buffer and frees its memory.
void ByteBuffer_Free(ByteBuffer& buffer);
// Makes room for `count` more bytes.
void ByteBuffer_Grow(ByteBuffer& buffer, size_t count);
// Hands the bytes over as a handle of exactly their size, and leaves the buffer empty.
MemHandle ByteBuffer_Detach(ByteBuffer& buffer);

// Adds `count` bytes that the caller must fill, and returns their address.
inline uint8_t* ByteBuffer_Extend(ByteBuffer& buffer, size_t count) {
  if (count > buffer.capacity - buffer.size) ByteBuffer_Grow(buffer, count);
  uint8_t* added = buffer.data + buffer.size;
  buffer.size += uint32_t(count);
  return added;
}

// Takes `count` bytes off the end.
inline void ByteBuffer_Shrink(ByteBuffer& buffer, size_t count) {
  buffer.size = count < buffer.size ? buffer.size - uint32_t(count) : 0;
}

// Appends `count` bytes, which must lie outside the buffer; returns `count`.
inline uint32_t ByteBuffer_Append(ByteBuffer& buffer, const void* data, size_t count) {
  if (count) std::memcpy(ByteBuffer_Extend(buffer, count), data, count);
  return uint32_t(count);
}

// Appends `count` zero bytes.
inline void ByteBuffer_Skip(ByteBuffer& buffer, size_t count) {
  if (count) std::memset(ByteBuffer_Extend(buffer, count), 0, count);
}

// Appends an integer in the given order.
template <class Int>
void ByteBuffer_AppendInt(ByteBuffer& buffer, std::type_identity_t<Int> value, Endian order) {
  ByteOrder_Store<Int>(ByteBuffer_Extend(buffer, sizeof(Int)), value, order);
}

// Append 8, 16 and 32 bits: little-endian, or big-endian for the BE forms.
inline void ByteBuffer_AppendByte(ByteBuffer& buffer, uint8_t value) {
  *ByteBuffer_Extend(buffer, 1) = value;
}
inline void ByteBuffer_AppendWord(ByteBuffer& buffer, uint16_t value) {
  ByteBuffer_AppendInt<uint16_t>(buffer, value, Endian::Little);
}
inline void ByteBuffer_AppendWordBE(ByteBuffer& buffer, uint16_t value) {
  ByteBuffer_AppendInt<uint16_t>(buffer, value, Endian::Big);
}
inline void ByteBuffer_AppendLong(ByteBuffer& buffer, uint32_t value) {
  ByteBuffer_AppendInt<uint32_t>(buffer, value, Endian::Little);
}
inline void ByteBuffer_AppendLongBE(ByteBuffer& buffer, uint32_t value) {
  ByteBuffer_AppendInt<uint32_t>(buffer, value, Endian::Big);
}

// Appends a text without a NUL; returns its length.
inline uint32_t ByteBuffer_AppendText(ByteBuffer& buffer, std::string_view text) {
  return ByteBuffer_Append(buffer, text.data(), text.size());
}

// Appends a text and a NUL; returns the count with the NUL.
inline uint32_t ByteBuffer_AppendCString(ByteBuffer& buffer, std::string_view text) {
  ByteBuffer_AppendText(buffer, text);
  ByteBuffer_AppendByte(buffer, 0);
  return uint32_t(text.size() + 1);
}

// Appends a printf-formatted text without a NUL.
[[gnu::format(printf, 2, 3)]] void ByteBuffer_AppendFormat(ByteBuffer& buffer, const char* format,
                                                           ...);
