// Handles and plain blocks on the C heap, and the memory error that their operations set.
#include "common/support/MemHandle.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "common/support/ByteOrder.h"

namespace {

// Large blocks are aligned to this, which no block of the heap is, so that freeing a block finds
// out at once whether it was mapped on its own.
constexpr size_t kLargeBlockAlignment = 0x200000;
constexpr size_t kSmallestLargeBlock = kLargeBlockAlignment / 2;

// The heap of a compiler: a reserve of address space taken at the start, which stays with the
// process and serves all blocks but large ones.
constexpr size_t kHeapReserve = size_t(64) << 20;
// The C library's own step of growth, which a heap goes back to once it has its reserve.
constexpr size_t kUsualTopPad = size_t(128) << 10;

bool heapReserved = false;

// Memory that a compiler fills keeps to small pages, which the system clears only as they are
// written: a huge page is cleared whole at its first write, and a pool's block or the heap's top
// rarely fills one, so huge pages cost the compile megabytes more and their clearing more time than
// the faults of the small pages save. A block that is filled as soon as it is made is the
// exception.
[[maybe_unused]] void KeepSmallPages(void* start, size_t length) {
  madvise(start, length, MADV_NOHUGEPAGE);
}

// Beside the reserve, each large block is mapped on its own, as the heap would map it without one,
// so that the pages of it that are never written take no memory.
struct MappedBlock {
  void* block;
  void* mapping;
  size_t size;  // of the block
};
std::mutex mappedLock;

// Never destroyed: a static object, such as the file cache, may free its blocks when the process
// ends, after the objects of this file are gone.
std::vector<MappedBlock>& MappedBlocks() {
  static auto* const blocks = new std::vector<MappedBlock>;
  return *blocks;
}

// A block of memory, or of a file when `descriptor` is one.
void* MapBlock(size_t size, int descriptor = -1) {
  // The alignment more than the block leaves room to align it.
  const size_t length = size + kLargeBlockAlignment;
  constexpr int kProtection = PROT_READ | PROT_WRITE;
  void* mapping = mmap(nullptr, length, kProtection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* block = reinterpret_cast<void*>(AlignUp(uintptr_t(mapping), kLargeBlockAlignment));
  if (descriptor >= 0 &&
      mmap(block, size, kProtection, MAP_PRIVATE | MAP_FIXED, descriptor, 0) == MAP_FAILED) {
    munmap(mapping, length);
    return nullptr;
  }
  std::lock_guard hold(mappedLock);
  MappedBlocks().push_back({block, mapping, size});
  return block;
}

// The entry of a mapped block, which leaves the list; none for a block of the heap, which is never
// aligned as a large block is, nor for null, which every empty buffer frees.
std::optional<MappedBlock> TakeMappedBlock(void* block) {
  if (!block || uintptr_t(block) % kLargeBlockAlignment != 0) return std::nullopt;
  std::lock_guard hold(mappedLock);
  std::vector<MappedBlock>& blocks = MappedBlocks();
  auto found = std::ranges::find(blocks, block, &MappedBlock::block);
  if (found == blocks.end()) return std::nullopt;
  MappedBlock entry = *found;
  blocks.erase(found);
  return entry;
}

void Unmap(const MappedBlock& entry) { munmap(entry.mapping, entry.size + kLargeBlockAlignment); }

// The size of a block mapped on its own, or 0 for any other.
size_t MappedSize(const void* block) {
  if (!block || uintptr_t(block) % kLargeBlockAlignment != 0) return 0;
  std::lock_guard hold(mappedLock);
  const std::vector<MappedBlock>& blocks = MappedBlocks();
  auto found = std::ranges::find(blocks, block, &MappedBlock::block);
  return found == blocks.end() ? 0 : found->size;
}

thread_local status_t lastError = QO_OK;

void* NoteOutcome(void* block) {
  lastError = block ? QO_OK : QO_NO_MEMORY;
  return block;
}

constexpr uintptr_t kPageSize = 0x1000;

// A growing array starts with the first of these on the heap, moves to a block of its own once it
// needs the second, and there has its pages made ready the third at a time.
constexpr size_t kSmallestArray = 64;
constexpr size_t kSmallestMappedArray = 0x10000;
constexpr size_t kArrayReadyStep = 0x10000;

// A handle's data is written whole as soon as it is made, a file read into it, so its pages are
// made ready at once.
void MakeReadyToFill(void* data, size_t size) {
  constexpr size_t kSmallestMadeReady = 4 * kPageSize;
  if (size >= kSmallestMadeReady) CLMemory_MakeReady(data, size);
}

// The C heap may answer a request for nothing with null, which would read as a failure.
size_t AtLeastOne(size_t size) { return size ? size : 1; }

template <class Allocate>
MemHandle MakeHandle(size_t size, Allocate allocate) {
  void* data = size <= kMaxHandleSize ? allocate(size) : nullptr;
  auto* handle =
      static_cast<MemHandle>(NoteOutcome(data ? std::malloc(sizeof(MemBlock)) : nullptr));
  if (!handle) {
    CLMemory_Free(data);
    return static_cast<MemHandle>(NoteOutcome(nullptr));
  }
  *handle = {static_cast<uint8_t*>(data), uint32_t(size)};
  return handle;
}

}  // namespace

MemHandle CLHandle_New(size_t size) {
  return MakeHandle(size, [](size_t length) {
    // A large block's room is rounded up, and the pages beyond the handle's end are never written.
    size_t room = length;
    void* data = CLMemory_AllocAtLeast(room);
    if (data) MakeReadyToFill(data, length);
    return data;
  });
}

MemHandle CLHandle_MapFile(int descriptor, size_t size) {
  if (size == 0 || size > kMaxHandleSize) return static_cast<MemHandle>(NoteOutcome(nullptr));
  return MakeHandle(size, [descriptor](size_t length) {
    void* block = MapBlock(length, descriptor);
    // Reading maps the pages that the system has already read, with no copy and no fault each.
    if (block) madvise(block, length, MADV_POPULATE_READ);
    return block;
  });
}

MemHandle CLHandle_NewCleared(size_t size) { return MakeHandle(size, CLMemory_AllocZeroed); }

void CLHandle_Dispose(MemHandle handle) {
  if (handle) CLMemory_Free(handle->data);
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

void* CLMemory_AllocAtLeast(size_t& size, bool filled) {
  if (size < kSmallestLargeBlock) return CLMemory_Alloc(size);
  size = AlignUp(size, kLargeBlockAlignment);
  void* block = heapReserved ? MapBlock(size) : std::aligned_alloc(kLargeBlockAlignment, size);
  if (block) madvise(block, size, filled ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  return NoteOutcome(block);
}

void* CLMemory_AllocMapped(size_t& size) {
  if (!heapReserved) return nullptr;
  size = AlignUp(std::max<size_t>(size, 1), kLargeBlockAlignment);
  void* block = MapBlock(size);
  if (block) KeepSmallPages(block, size);
  return block;
}

bool CLMemory_IsMapped(const void* block) { return MappedSize(block) != 0; }

void* CLMemory_AllocZeroed(size_t size) { return NoteOutcome(std::calloc(AtLeastOne(size), 1)); }

void* CLMemory_Reallocate(void* block, size_t size) {
  const std::optional<MappedBlock> mapped = TakeMappedBlock(block);
  if (!mapped) return NoteOutcome(std::realloc(block, AtLeastOne(size)));
  void* moved = std::malloc(AtLeastOne(size));
  if (!moved) {
    std::lock_guard hold(mappedLock);
    MappedBlocks().push_back(*mapped);
    return NoteOutcome(nullptr);
  }
  std::memcpy(moved, block, std::min(size, mapped->size));
  Unmap(*mapped);
  return NoteOutcome(moved);
}

void CLMemory_Free(void* block) {
  if (const std::optional<MappedBlock> mapped = TakeMappedBlock(block))
    Unmap(*mapped);
  else
    std::free(block);
  lastError = QO_OK;
}

void CLMemory_MakeReady(void* start, size_t size) {
  const uintptr_t from = uintptr_t(start) & ~(kPageSize - 1);
  madvise(reinterpret_cast<void*>(from), uintptr_t(start) + size - from, MADV_POPULATE_WRITE);
}

void* CLMemory_GrowArray(void* block, size_t used, size_t& room, size_t more) {
  const size_t needed = used + more;
  const size_t mapped = MappedSize(block);
  if (needed <= mapped) {
    const size_t ready = std::min(mapped, AlignUp(needed + kArrayReadyStep, kPageSize));
    CLMemory_MakeReady(static_cast<uint8_t*>(block) + room, ready - room);
    room = ready;
    return block;
  }
  const size_t wanted = std::max({2 * room, needed, kSmallestArray});
  size_t size = std::max(2 * mapped, wanted);
  void* larger = wanted < kSmallestMappedArray ? nullptr : CLMemory_AllocMapped(size);
  if (!larger) {
    void* grown = CLMemory_Reallocate(block, wanted);
    if (grown) room = wanted;
    return grown;
  }
  const bool moved = mapped && CLMemory_MovePages(block, used, larger);
  const size_t kept = moved ? AlignUp(used, kPageSize) : 0;
  room = std::min(size, AlignUp(needed + kArrayReadyStep, kPageSize));
  CLMemory_MakeReady(static_cast<uint8_t*>(larger) + kept, room - kept);
  if (!moved && used) std::memcpy(larger, block, used);
  CLMemory_Free(block);
  return larger;
}

bool CLMemory_MovePages(void* from, size_t size, void* to) {
  if (mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) return false;
  // The pages leave a hole in their block, where the system could map the next block that is asked
  // for, and the block's release would unmap that too. Fresh pages fill it, which take no memory.
  mmap(from, AlignUp(size, kPageSize), PROT_READ | PROT_WRITE,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
  return true;
}

status_t CLMemory_LastError() { return lastError; }

void CLMemory_ReleaseFreePages() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  malloc_trim(kHeapReserve);
#endif
}

void CLMemory_ReserveHeap() {
  // A sanitizer's heap is its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A reserve counts in full against a limit of the address space or of data, though it is never
  // touched, and would leave a limited compile less room than it had without one.
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return;
  }
  mallopt(M_TRIM_THRESHOLD, int(2 * kHeapReserve));
  mallopt(M_TOP_PAD, int(kHeapReserve));
  // A request larger than the free top of the heap makes it grow by the reserve now; it must not be
  // so large that it is mapped on its own.
  mallopt(M_MMAP_THRESHOLD, int(kSmallestLargeBlock));
  void* volatile probe = std::malloc(mallinfo2().keepcost + 1);
  std::free(probe);
  // Past the reserve, or where the system had no room for it, the heap grows by the usual steps:
  // one the size of the reserve could fail where the step that is needed fits.
  mallopt(M_TOP_PAD, int(kUsualTopPad));
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t start = (end - mallinfo2().arena) & ~uintptr_t(sysconf(_SC_PAGESIZE) - 1);
  KeepSmallPages(reinterpret_cast<void*>(start), end - start);
  heapReserved = true;
#endif
}
