// The slow paths of byte buffers: growing, freeing and handing over.
#include "common/support/ByteBuffer.h"

#include <algorithm>
#include <cstdarg>

#include "common/support/OutOfMemory.h"
#include "common/support/Text.h"

namespace {

void SetCapacity(ByteBuffer& buffer, size_t capacity) {
  void* data = capacity <= kMaxHandleSize ? CLMemory_Reallocate(buffer.data, capacity) : nullptr;
  if (!data) OutOfMemory_Raise();
  buffer.data = static_cast<uint8_t*>(data);
  buffer.capacity = uint32_t(capacity);
}

}  // namespace

void ByteBuffer_Init(ByteBuffer& buffer, size_t capacity) {
  buffer.Clear();
  SetCapacity(buffer, capacity);
}

bool ByteBuffer_InitMapped(ByteBuffer& buffer, size_t capacity) {
  size_t room = capacity;
  void* block = capacity <= kMaxHandleSize ? CLMemory_AllocMapped(room) : nullptr;
  if (!block) {
    ByteBuffer_Init(buffer, capacity);
    return false;
  }
  ByteBuffer_Free(buffer);
  buffer.data = static_cast<uint8_t*>(block);
  buffer.capacity = uint32_t(capacity);
  return true;
}

void ByteBuffer_Free(ByteBuffer& buffer) { buffer = ByteBuffer(); }

void ByteBuffer_Grow(ByteBuffer& buffer, size_t count) {
  if (count > kMaxHandleSize - buffer.size) OutOfMemory_Raise();
  if (buffer.size + count <= buffer.capacity) return;
  // A buffer grows as an array does, so that a long series of appends stays linear and a large one
  // copies none of its bytes.
  size_t room = buffer.capacity;
  void* data = CLMemory_GrowArray(buffer.data, buffer.size, room, count);
  if (!data) OutOfMemory_Raise();
  buffer.data = static_cast<uint8_t*>(data);
  buffer.capacity = uint32_t(std::min(room, kMaxHandleSize));
}

MemHandle ByteBuffer_Detach(ByteBuffer& buffer) {
  // A block mapped on its own is handed over as it is: only the pages that the buffer wrote hold
  // memory, and fitting it would copy them.
  if (!buffer.data || (buffer.capacity != buffer.size && !CLMemory_IsMapped(buffer.data)))
    SetCapacity(buffer, buffer.size);
  MemHandle handle = CLHandle_New(0);
  if (!handle) OutOfMemory_Raise();
  std::swap(handle->data, buffer.data);
  handle->size = buffer.size;
  ByteBuffer_Free(buffer);
  return handle;
}

void ByteBuffer_AppendFormat(ByteBuffer& buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Text_FormatV(format, arguments);
  va_end(arguments);
  ByteBuffer_AppendText(buffer, text);
}
