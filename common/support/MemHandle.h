// Memory handles: resizable blocks whose identity stays while their data moves. File texts, object
// data and browse data cross the boundary between the host and a compiler in them. Data moves only
// when its handle is resized, so there is nothing to lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/support/ByteOrder.h"
#include "platform/kernel/Status.h"

struct MemBlock {
  uint8_t* data;  // never null
  uint32_t size;

  std::span<uint8_t> Bytes() const { return {data, size}; }
  char* Chars() const { return reinterpret_cast<char*>(data); }
};

using MemHandle = MemBlock*;

// Sizes are stored as signed 32-bit values in every format, so nothing may be larger.
constexpr size_t kMaxHandleSize = 0x7FFFFFFF;

// A handle of `size` undefined bytes; null when there is no memory.
MemHandle CLHandle_New(size_t size);
// A handle of the `size` bytes of an open file, mapped privately: the file's pages are shared until
// the handle's data is written. Null when the file can't be mapped.
MemHandle CLHandle_MapFile(int descriptor, size_t size);
// A handle of `size` zero bytes; null when there is no memory.
MemHandle CLHandle_NewCleared(size_t size);
// Frees a handle and its data. A null handle is left alone.
void CLHandle_Dispose(MemHandle handle);
// The size of a handle; 0 and the memory error QO_BAD_ADDRESS for a null one.
uint32_t CLHandle_GetSize(MemHandle handle);
// Resizes a handle. A failure leaves its data and size as they were.
bool CLHandle_SetSize(MemHandle handle, size_t size);
// Grows a handle by `count` bytes copied from `data`; returns the memory error.
status_t CLHandle_Append(const void* data, MemHandle handle, size_t count);

struct HandleDisposer {
  void operator()(MemHandle handle) const { CLHandle_Dispose(handle); }
};
using OwnedHandle = std::unique_ptr<MemBlock, HandleDisposer>;

// Plain blocks from the C heap; null and the memory error QO_NO_MEMORY on failure.
void* CLMemory_Alloc(size_t size);
// A large block is mapped on its own, so that only the pages that it writes take memory, and `size`
// grows to fit. One that the caller fills at once may take huge pages, which cost far fewer faults.
void* CLMemory_AllocAtLeast(size_t& size, bool filled = false);
// A block mapped on its own whatever its size, as a large one is, so that pages can move into it
// (CLMemory_MovePages); null where blocks are not mapped so, or on failure. `size` grows to fit.
void* CLMemory_AllocMapped(size_t& size);
// Whether a block is mapped on its own.
bool CLMemory_IsMapped(const void* block);
void* CLMemory_AllocZeroed(size_t size);
void* CLMemory_Reallocate(void* block, size_t size);
void CLMemory_Free(void* block);
// Makes the pages that hold `size` bytes at `start` ready to be written, in one request to the
// system, which costs less than the fault of each page. Where the system can't, they fault as
// before.
void CLMemory_MakeReady(void* start, size_t size);
// Moves the memory of the whole pages that hold `size` bytes at `from` to `to`, where a block of
// CLMemory_AllocMapped has pages that were never written: nothing is cleared or copied, and `from`
// is left with fresh pages, as if never written. False where the system refuses, which leaves both
// as they were.
bool CLMemory_MovePages(void* from, size_t size, void* to);
// Gives a process that may fill megabytes of the heap a reserve of it at once, so that the heap
// seldom grows, in small pages. For a compiler, before anything else.
void CLMemory_ReserveHeap();
// Tells the system that the pages of the heap's free blocks are no longer needed, so that they
// stop counting against the process until they are used again. The heap keeps its reserve.
void CLMemory_ReleaseFreePages();
// Gives a growing array room for `more` bytes after the `used` bytes at `block`, and returns where
// it lies now; `room` is the bytes that it may fill, before and after, and null a failure that
// leaves it be. A small array grows on the heap. A large one lives in a block mapped on its own,
// which it fills a step of pages made ready at a time, and whose pages move to a block twice as
// large once it is full: no byte is copied, and no block is left behind for the heap to keep.
void* CLMemory_GrowArray(void* block, size_t used, size_t& room, size_t more);

// The outcome of the last handle or block operation.
status_t CLMemory_LastError();
