// Handles and plain blocks on the C heap, and the memory error that their operations set.
#include "common/support/MemHandle.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/support/ByteOrder.h"

namespace {

constexpr size_t kHugePageSize = 0x200000;
// From here on, clearing a huge page costs less than the faults of the small ones.
constexpr size_t kSmallestHugeBlock = kHugePageSize / 2;

// The heap of a compiler: a reserve of address space taken at the start, which stays with the
// process and serves all blocks. A small compile keeps to small pages; once the compile is known to
// be large, the rest of the reserve is marked for huge ones.
constexpr size_t kHeapReserve = size_t(64) << 20;
constexpr size_t kPageSize = 0x1000;

bool heapReserved = false;
uintptr_t hugeHeapEnd = 0;  // the end of the part of the heap that is marked

thread_local status_t lastError = QO_OK;

void* NoteOutcome(void* block) {
  lastError = block ? QO_OK : QO_NO_MEMORY;
  return block;
}

// The C heap may answer a request for nothing with null, which would read as a failure.
size_t AtLeastOne(size_t size) { return size ? size : 1; }

MemHandle MakeHandle(size_t size, void* (*allocate)(size_t)) {
  void* data = size <= kMaxHandleSize ? allocate(size) : nullptr;
  auto* handle =
      static_cast<MemHandle>(NoteOutcome(data ? std::malloc(sizeof(MemBlock)) : nullptr));
  if (!handle) {
    std::free(data);
    return nullptr;
  }
  *handle = {static_cast<uint8_t*>(data), uint32_t(size)};
  return handle;
}

}  // namespace

// The heap from its untouched top to its end. Once the reserve is used up, the heap grows again, by
// another reserve, which the next call marks.
void CLMemory_ExpectLargeHeap() {
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (!heapReserved || end <= hugeHeapEnd) return;
  const uintptr_t top = AlignUp(end - mallinfo2().keepcost, kPageSize);
  const uintptr_t start = std::max(top, hugeHeapEnd);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  hugeHeapEnd = AlignUp(end, kPageSize);
}

MemHandle CLHandle_New(size_t size) {
  return MakeHandle(size, [](size_t room) { return CLMemory_AllocAtLeast(room); });
}

MemHandle CLHandle_NewCleared(size_t size) { return MakeHandle(size, CLMemory_AllocZeroed); }

void CLHandle_Dispose(MemHandle handle) {
  if (handle) std::free(handle->data);
  CLMemory_Free(handle);
}

uint32_t CLHandle_GetSize(MemHandle handle) {
  lastError = handle ? QO_OK : QO_BAD_ADDRESS;
  return handle ? handle->size : 0;
}

bool CLHandle_SetSize(MemHandle handle, size_t size) {
  void* data = size <= kMaxHandleSize ? CLMemory_Reallocate(handle->data, size) : nullptr;
  if (!NoteOutcome(data)) return false;
  *handle = {static_cast<uint8_t*>(data), uint32_t(size)};
  return true;
}

status_t CLHandle_Append(const void* data, MemHandle handle, size_t count) {
  size_t end = handle->size;
  if (count > kMaxHandleSize) return lastError = QO_NO_MEMORY;
  if (CLHandle_SetSize(handle, end + count) && count) std::memcpy(handle->data + end, data, count);
  return lastError;
}

void* CLMemory_Alloc(size_t size) { return NoteOutcome(std::malloc(AtLeastOne(size))); }

void* CLMemory_AllocAtLeast(size_t& size) {
  if (size < kSmallestHugeBlock) return CLMemory_Alloc(size);
  size = AlignUp(size, kHugePageSize);
  void* block = std::aligned_alloc(kHugePageSize, size);
  if (block) madvise(block, size, MADV_HUGEPAGE);
  return NoteOutcome(block);
}

void* CLMemory_AllocZeroed(size_t size) { return NoteOutcome(std::calloc(AtLeastOne(size), 1)); }

void* CLMemory_Reallocate(void* block, size_t size) {
  return NoteOutcome(std::realloc(block, AtLeastOne(size)));
}

void CLMemory_Free(void* block) {
  std::free(block);
  lastError = QO_OK;
}

status_t CLMemory_LastError() { return lastError; }

void CLMemory_ReserveHeap() {
  // A sanitizer's heap is its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  mallopt(M_TRIM_THRESHOLD, int(2 * kHeapReserve));
  mallopt(M_TOP_PAD, int(kHeapReserve));
  // A request larger than the free top of the heap makes it grow by the reserve now.
  void* volatile probe = std::malloc(mallinfo2().keepcost + 1);
  std::free(probe);
  heapReserved = true;
#endif
}
