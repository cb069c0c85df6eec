// pool_alloc: a boundary-tag allocator over regions of memory that it is handed, such as a shared
// area. Blocks are found next-fit from a roving position and joined with free neighbours when they
// are freed. It has no lock: its user serialises the calls.
//
// Every block begins with a 32-bit tag: bit 0 this block is in use, bit 1 the block before it is,
// the rest its size with the tag, a multiple of 8. A free block holds its two list links after the
// tag and repeats its size in its last word. Each region is framed by a fence word at either end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pool_alloc {

// The smallest block: the tag, two links and the size word, on this host.
constexpr uint32_t kBlockOverhead = 4 + 2 * sizeof(void*) + 4;
constexpr uint32_t kDirectThreshold = 0x8000;
// Requests of this many bytes or more can't be met.
constexpr uint32_t kLargestRequest = 0xFFFFFFF5;

using GrowFunction = void* (*)(size_t size);
using ReleaseFunction = void (*)(void* region, size_t size);

struct Pool {
  unsigned char* rover;
  // The list's head, a pseudo block of size 0 whose tag lies 4 bytes into the storage.
  alignas(8) unsigned char head[8 + 2 * sizeof(void*)];
  GrowFunction grow;
  ReleaseFunction release;
  // Requests of at least this size get a region of their own when the pool can grow.
  uint32_t directThreshold;
  bool noDirect;
};

}  // namespace pool_alloc

using pool_alloc::Pool;

void pool_init(Pool* pool);
// The region becomes the pool's memory, after which the pool neither grows nor shrinks. Regions too
// small for one block, and a null address, are ignored.
void pool_add_region(Pool* pool, void* address, int32_t length);
// n usable bytes aligned to 8; null when n is 0 or too large, or when nothing fits.
void* pool_alloc_block(Pool* pool, uint32_t n);
// Takes back a block; null is ignored.
void pool_free_block(Pool* pool, void* block);
// The size of the block that holds an allocation, with its tag.
uint32_t pool_block_size(const void* block);
