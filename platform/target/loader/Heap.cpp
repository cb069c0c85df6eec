/*
 * Blocks are cut from the heap's range in rising order and, once freed, serve only requests of the
 * same size class; they are never split or merged.
 */
#include "platform/target/loader/Heap.h"

#include <algorithm>
#include <bit>

namespace {

// Four classes for each power of two keep the waste below a quarter.
uint64_t SizeClass(uint32_t size) {
  constexpr uint32_t kSmallestBlock = 16;
  // For 1000 bytes the unit is 512 / 4 = 128 and the block takes 1024; a size of 0 takes 16, so
  // its address is unique too.
  return RoundUp(std::max(size, 1u), std::max(kSmallestBlock, std::bit_floor(size) / 4));
}

}  // namespace

Address Heap::Allocate(uint32_t size) {
  if (size > kHeapSize) return 0;
  uint32_t rounded = SizeClass(size);
  Address block;
  if (std::vector<Address>& blocks = freeBlocks_[rounded]; !blocks.empty()) {
    block = blocks.back();
    blocks.pop_back();
  } else if (rounded <= kHeapSize - used_) {
    block = kHeapBase + used_;
    used_ += rounded;
  } else {
    return 0;
  }
  liveSizes_[block] = rounded;
  return block;
}

void Heap::Free(Address block) {
  freeBlocks_[SizeOf(block)].push_back(block);
  liveSizes_.erase(block);
}

uint32_t Heap::SizeOf(Address block) const {
  auto found = liveSizes_.find(block);
  if (found == liveSizes_.end()) Fail("0x%08x is not an allocated block", block);
  return found->second;
}
