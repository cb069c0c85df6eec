// The blocks behind the arena pools. A pool walks through its list of blocks and starts again from
// the first when it is reset, so a reset costs nothing and a long compile stops asking the heap.
// Under AddressSanitizer all memory that is not handed out is poisoned.
#include "common/support/MemPool.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/support/ByteOrder.h"
#include "common/support/MemHandle.h"

struct MemPool::Block {
  Block* next;
  size_t size;
  size_t ready;  // the bytes of the start that have been written, or made ready to be

  char* Data() { return reinterpret_cast<char*>(this + 1); }
  void Poison() { ASAN_POISON_MEMORY_REGION(Data(), size); }
  // Tells the system that the whole pages after the first `kept` bytes are no longer needed.
  void DropPagesAfter(size_t kept);
};

namespace {

// Blocks double in size up to this.
constexpr size_t kLargestUsualBlock = 0x400000;

// The pages of a block are made ready this many bytes at a time, ahead of the cursor: one request
// to the system costs less than the fault of each page, and the block takes little more memory
// than its records fill. On a system without the request the pages fault one by one.
constexpr size_t kReadyStep = 0x10000;
constexpr uintptr_t kPageSize = 0x1000;

int functionPoolHolds = 0;

// What the optimizer pool keeps ready between functions: more than most functions use. A page that
// goes back is faulted in and cleared again by the next function that reaches it, so a bound that
// usual functions pass would cost them that at every function. The pages of a larger one go back,
// so that the code generator's records and those of the next passes, which take far less, don't
// stand on top of them at the peak.
constexpr size_t kKeptOptimizerBytes = 0x40000;

}  // namespace

constinit MemPool permanentPool(0x70000);
constinit MemPool functionPool(0x20000);
constinit MemPool scratchPool(0x8000);
constinit MemPool optimizerPool(0x8000);

void MemPool::Reset() {
  if (!current_) return;
#ifdef __SANITIZE_ADDRESS__
  for (Block* block = first_; block != current_->next; block = block->next) block->Poison();
#endif
  Enter(first_);
}

void MemPool::Block::DropPagesAfter(size_t kept) {
  const uintptr_t from = AlignUp(uintptr_t(Data() + kept), kPageSize);
  const uintptr_t to = uintptr_t(Data() + ready) & ~(kPageSize - 1);
  if (from >= to) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  ready = size_t(from - uintptr_t(Data()));
}

void MemPool::Trim(size_t keep) {
  if (!current_) return;
  for (Block* block = first_; block; block = block->next) {
    const size_t kept = std::min(keep, block->ready);
    keep -= kept;
    block->DropPagesAfter(kept);
  }
  Reset();
}

void MemPool::Free() {
  while (first_) CLMemory_Free(std::exchange(first_, first_->next));
  current_ = nullptr;
  cursor_ = limit_ = nullptr;
}

void MemPool::Release() {
  for (Block* block = first_; block; block = block->next) block->DropPagesAfter(0);
  Free();
}

void MemPool::Grow(size_t need, bool filled) {
  if (!current_ || need >= size_t(current_->Data() + current_->size - cursor_)) {
    Block*& next = current_ ? current_->next : first_;
    // An empty block that is too small is dropped, or ever larger requests would pile them up.
    while (next && next->size <= need) CLMemory_Free(std::exchange(next, next->next));
    if (!next) next = NewBlock(need, filled);
    Enter(next);
    if (need < size_t(limit_ - cursor_)) return;
  }
  MakeReady(need);
}

void MemPool::MakeReady(size_t need) {
  char* const end = current_->Data() + current_->size;
  char* ready = std::max(cursor_ + need + 1, limit_ + kReadyStep);
  ready = std::min(end, reinterpret_cast<char*>(AlignUp(uintptr_t(ready), kPageSize)));
  CLMemory_MakeReady(limit_, size_t(ready - limit_));
  limit_ = ready;
  current_->ready = size_t(ready - current_->Data());
}

MemPool::Block* MemPool::NewBlock(size_t need, bool filled) {
  if (need > kMaxHandleSize) OutOfMemory_Raise();
  size_t usual = current_ ? std::min(current_->size * 2, kLargestUsualBlock) : firstBlockSize_;
  size_t size = sizeof(Block) + AlignUp(std::max(usual, need + 1), kAlignment);
  void* memory = CLMemory_AllocAtLeast(size, filled);
  if (!memory) OutOfMemory_Raise();
  auto* block = new (memory) Block{nullptr, size - sizeof(Block), 0};
  block->Poison();
  return block;
}

void MemPool::Enter(Block* block) {
  current_ = block;
  cursor_ = block->Data();
  limit_ = cursor_ + block->ready;
}

void MemPool::Unpoison(void* memory, size_t size) { ASAN_UNPOISON_MEMORY_REGION(memory, size); }

void MemPool_InitAll(OutOfMemoryHandler handler) {
  MemPool_FreeAll();
  OutOfMemory_SetHandler(handler);
}

void MemPool_ReleaseFunctionPools() {
  if (functionPoolHolds) return;
  for (MemPool* pool : {&functionPool, &scratchPool, &optimizerPool}) pool->Release();
}

void MemPool_TrimOptimizerPool() { optimizerPool.Trim(kKeptOptimizerBytes); }

void MemPool_FreeAll() {
  for (MemPool* pool : {&permanentPool, &functionPool, &scratchPool, &optimizerPool}) pool->Free();
  functionPoolHolds = 0;
  OutOfMemory_SetHandler(nullptr);
}

void MemPool_HoldFunctionPool() { ++functionPoolHolds; }

void MemPool_ReleaseFunctionPool() {
  if (functionPoolHolds > 0) --functionPoolHolds;
}

void MemPool_ResetFunctionPool() {
  if (functionPoolHolds == 0) functionPool.Reset();
}
