// The program's heap. Its bookkeeping lives in the host, so a program can't damage it, and a bad
// free is noticed.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/target/loader/GuestMemory.h"

class Heap {
 public:
  // A block of at least the size, aligned for any type; 0 when there is no room.
  Address Allocate(uint32_t size);
  // Takes a block back for reuse.
  void Free(Address block);
  // The usable size of a live block.
  uint32_t SizeOf(Address block) const;

 private:
  std::unordered_map<Address, uint32_t> liveSizes_;
  std::unordered_map<uint32_t, std::vector<Address>> freeBlocks_;  // by size class
  uint32_t used_ = 0;
};
