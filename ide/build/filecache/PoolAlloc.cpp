// The pool's blocks are reached through byte addresses and read and written word by word, so that
// no object needs to live in the memory it manages.
#include "ide/build/filecache/PoolAlloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Block = unsigned char*;

constexpr uint32_t kThisInUse = 0x1;
constexpr uint32_t kPrevInUse = 0x2;
constexpr uint32_t kThisSize = ~uint32_t(0x7);
// Bit 2 is set here and clear in every block tag, whose size is a multiple of 8, so the two can't
// be confused. Bits 0 and 1 are clear, so InUse would call a fence free: test IsFence first.
constexpr uint32_t kFence = 0xFFFFFFFC;
constexpr uint32_t kOverhead = pool_alloc::kBlockOverhead;

// The flags of CheckBlock.
enum : uint32_t { kUsed = 1, kInList = 2, kDontCare = 4 };

template <class T>
T Load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

uint32_t Tag(Block block) { return Load<uint32_t>(block); }
void SetTag(Block block, uint32_t tag) { Store(block, tag); }
uint32_t SizeOf(Block block) { return Tag(block) & kThisSize; }
bool InUse(Block block) { return Tag(block) & kThisInUse; }
bool IsFence(Block block) { return Tag(block) == kFence; }
Block NextHeader(Block block, uint32_t size) { return block + size; }
Block Following(Block block) { return NextHeader(block, SizeOf(block)); }
// The last word of the block before, which holds its size when it is free.
unsigned char* PrevSize(Block block) { return block - 4; }
// Only for free blocks: in a block in use the last word belongs to the user's data.
void WriteSizeWord(Block block) { Store(block + SizeOf(block) - 4, SizeOf(block)); }

// Sets or clears the flag by which a block tells the next one whether it is in use.
void SetPrevInUse(Block next, bool inUse) {
  // A fence must keep its exact value, or IsFence would no longer know it.
  if (!IsFence(next)) SetTag(next, inUse ? Tag(next) | kPrevInUse : Tag(next) & ~kPrevInUse);
}

// The links lie where the user's data lie while the block is in use, so they mean something only
// in a free block that is in the list.
Block Next(Block block) { return Load<Block>(block + 4); }
Block Prev(Block block) { return Load<Block>(block + 4 + sizeof(Block)); }
void SetNext(Block block, Block next) { Store(block + 4, next); }
void SetPrev(Block block, Block prev) { Store(block + 4 + sizeof(Block), prev); }

// The head's tag is 0, so the search passes over it as too small for any request.
Block Head(Pool* pool) { return pool->head + 4; }

[[noreturn]] void Fail(const char* check, int line, const char* where) {
  std::fprintf(stderr, "Assertion failed: %s, file pool_alloc.c, line %d (%s)\n", check, line,
               where);
  std::abort();
}

#define POOL_CHECK(condition, text, line, where) \
  do {                                           \
    if (!(condition)) Fail(text, line, where);   \
  } while (0)

// Walks the free list, so each CheckBlock, and with it each allocation and free, takes time in
// proportion to the number of free blocks.
bool InList(Pool* pool, Block block) {
  for (Block at = Next(Head(pool)); at != Head(pool); at = Next(at)) {
    if (at == block) return true;
  }
  return false;
}

// Checks one block's tags, and whether the list holds it, against what the caller expects.
void CheckBlock(Pool* pool, Block block, uint32_t flags, const char* where) {
  POOL_CHECK(block != nullptr && SizeOf(block) >= kOverhead,
             "block != 0 && (block->tag & this_size) >= block_overhead", 825, where);
  // With kDontCare the block's own tag says whether it is in use, and the checks then only ask
  // that the tags around it agree.
  bool used = flags & kDontCare ? InUse(block) : (flags & kUsed) != 0;
  Block next = NextHeader(block, SizeOf(block));
  // A fence carries no flags: it stands for memory that is always in use.
  bool nextSeesUse = IsFence(next) ? used : (Tag(next) & kPrevInUse) != 0;
  if (used) {
    POOL_CHECK(InUse(block) && nextSeesUse,
               "(block->tag & this_in_use) && (next_header(block, (block->tag & "
               "this_size))->tag & prev_in_use)",
               834, where);
  } else {
    POOL_CHECK(!InUse(block) && !nextSeesUse,
               "(!(block->tag & this_in_use)) && (!(next_header(block, (block->tag & "
               "this_size))->tag & prev_in_use))",
               837, where);
    POOL_CHECK(SizeOf(block) == Load<uint32_t>(PrevSize(next)),
               "(block->tag & this_size) == * prev_size(next_header(block, (block->tag & "
               "this_size)))",
               838, where);
  }
  if (flags & kInList) {
    POOL_CHECK(InList(pool, block), "curr_block == block", 853, where);
  } else {
    POOL_CHECK(!InList(pool, block), "curr_block != block", 855, where);
  }
}

void Insert(Pool* pool, Block block) {
  // The block must already be marked free in its own tag, in the next block's flag and in its size
  // word; otherwise the check aborts.
  CheckBlock(pool, block, 0, "insert");
  Block head = Head(pool);
  Block first = Next(head);
  SetNext(block, first);
  SetPrev(block, head);
  // In an empty list `first` is the head itself, and these stores close the ring without a special
  // case.
  SetPrev(first, block);
  SetNext(head, block);
}

void Remove(Pool* pool, Block block) {
  CheckBlock(pool, block, kInList, "remove");
  // The rover must stay on a member of the list: the search in pool_alloc_block ends when it comes
  // round to the rover again, which it never would from an unlinked block.
  if (pool->rover == block) pool->rover = Next(block);
  SetNext(Prev(block), Next(block));
  SetPrev(Next(block), Prev(block));
}

// Frames a region and returns its single free block, which is in no list; null when it is too
// small for one.
Block Frame(void* address, size_t length) {
  auto start = reinterpret_cast<uintptr_t>(address);
  uintptr_t first = (start + 7) & ~uintptr_t(7);
  // Keeps the subtraction below from wrapping when the length is used up by the alignment.
  if (length < first - start + 8) return nullptr;
  size_t usable = (length - (first - start)) & ~size_t(7);
  if (usable < 8) return nullptr;
  auto* region = reinterpret_cast<unsigned char*>(first);
  // The two fences take 8 bytes. For an aligned region of 4096 bytes the size is 4088: fence at 0,
  // tag at 4, closing fence at 4092. The user's data then begin at 8, which keeps them aligned to
  // 8.
  auto size = uint32_t(usable - 8);
  POOL_CHECK(size >= kOverhead, "size >= block_overhead", 707, "frame");
  Block block = region + 4;
  Store(region, kFence);
  // The opening fence counts as memory in use, so pool_free_block doesn't try to join the block
  // with what lies before the region.
  SetTag(block, size | kPrevInUse);
  WriteSizeWord(block);
  Store(block + size, kFence);
  return block;
}

// Takes `size` bytes of a free block that is in no list, and gives back the rest.
void Split(Pool* pool, Block block, uint32_t size) {
  CheckBlock(pool, block, kDontCare, "split");
  uint32_t whole = SizeOf(block);
  Block next = NextHeader(block, whole);
  uint32_t rest = whole - size;
  // Next to a fence or a block in use, a rest too small to be a block stays with the allocation:
  // of 48 bytes split at 32, the other 16 are left in, as the smallest block is 24 with 8-byte
  // pointers. A free neighbour takes in a rest of any size.
  if (IsFence(next) || InUse(next)) {
    if (rest < kOverhead) return;
  } else {
    Remove(pool, next);
    rest += SizeOf(next);
  }
  SetTag(block, size | (Tag(block) & (kPrevInUse | kThisInUse)));
  Block remainder = NextHeader(block, size);
  SetTag(remainder, rest | (Tag(block) & kThisInUse ? kPrevInUse : 0));
  WriteSizeWord(remainder);
  // Insert checks this flag and the size word, so both are written before it is called.
  SetPrevInUse(NextHeader(remainder, rest), false);
  Insert(pool, remainder);
}

void MarkUsed(Block block) {
  // Use is recorded twice, in the block and in the one after it; CheckBlock aborts when the two
  // disagree.
  SetTag(block, Tag(block) | kThisInUse);
  SetPrevInUse(Following(block), true);
}

void* NoGrowth(size_t) { return nullptr; }
void NoRelease(void*, size_t) {}

}  // namespace

void pool_init(Pool* pool) {
  std::memset(pool->head, 0, sizeof pool->head);
  Block head = Head(pool);
  SetNext(head, head);
  SetPrev(head, head);
  pool->rover = head;
  pool->grow = NoGrowth;
  pool->release = NoRelease;
  pool->directThreshold = pool_alloc::kDirectThreshold;
  pool->noDirect = false;
}

void pool_add_region(Pool* pool, void* address, int32_t length) {
  // Besides the smallest block a region needs 8 bytes for its fences; Frame aborts on a usable
  // length that leaves less than a block.
  if (!address || length < int32_t(kOverhead + 8)) return;
  Block block = Frame(address, size_t(length));
  if (!block) return;
  // With no grow function requests of every size go through the search of the list, large ones
  // too; with no release function a wholly free region stays in the list.
  pool->grow = nullptr;
  pool->release = nullptr;
  Insert(pool, block);
}

void* pool_alloc_block(Pool* pool, uint32_t n) {
  if (n == 0 || n >= pool_alloc::kLargestRequest) return nullptr;
  // Adds the 4 bytes of the tag and rounds up to 8: 20 bytes make a block of 24, and 21 make one
  // of 32. The limit on n keeps the sum from wrapping.
  uint32_t size = (n + 11) & kThisSize;
  Block block = nullptr;
  if (size < pool->directThreshold || !pool->grow || pool->noDirect) {
    if (size < kOverhead) size = kOverhead;
    // One turn of the ring from the rover, taking the first block that is large enough.
    Block at = pool->rover;
    do {
      if (SizeOf(at) >= size) {
        block = at;
        break;
      }
      at = Next(at);
    } while (at != pool->rover);
    if (block) {
      // Remove moves the rover from the block to its successor, so the next search starts there.
      pool->rover = block;
      Remove(pool, block);
    } else if (pool->grow) {
      // A small request still gets a region of at least the threshold, with 8 bytes for the
      // fences, and Split puts the rest into the list for later ones.
      size_t length = size_t(size < pool->directThreshold ? pool->directThreshold : size) + 8;
      void* region = pool->grow(length);
      if (!region || !(block = Frame(region, length))) return nullptr;
    } else {
      return nullptr;
    }
    Split(pool, block, size);
  } else {
    size_t length = size_t(size) + 8;
    void* region = pool->grow(length);
    if (!region || !(block = Frame(region, length))) return nullptr;
  }
  MarkUsed(block);
  return block + 4;
}

void pool_free_block(Pool* pool, void* pointer) {
  if (!pointer) return;
  Block block = static_cast<unsigned char*>(pointer) - 4;
  // Aborts when the tags don't show the block as in use, as after an earlier free.
  CheckBlock(pool, block, kUsed, "free");
  SetTag(block, Tag(block) & ~kThisInUse);
  Block next = Following(block);
  SetPrevInUse(next, false);
  WriteSizeWord(block);
  if (!IsFence(next) && !InUse(next)) {
    Remove(pool, next);
    // The sizes add up, 32 and 48 to 80, and the flag for the block before is carried over. The
    // size word is then written anew, since the block's end has moved.
    SetTag(block, (SizeOf(block) + SizeOf(next)) | (Tag(block) & kPrevInUse));
    WriteSizeWord(block);
  }
  // The word before the tag is a size only when the block before is free; otherwise it is that
  // block's data and must not be read as a distance.
  if (!(Tag(block) & kPrevInUse) && Load<uint32_t>(PrevSize(block)) != kFence) {
    Block previous = block - Load<uint32_t>(PrevSize(block));
    Remove(pool, previous);
    SetTag(previous, (SizeOf(previous) + SizeOf(block)) | (Tag(previous) & kPrevInUse));
    WriteSizeWord(previous);
    block = previous;
  }
  CheckBlock(pool, block, 0, "join");
  bool wholeRegion = Load<uint32_t>(PrevSize(block)) == kFence && IsFence(Following(block));
  if (pool->release && wholeRegion) {
    // Undoes Frame: the region began 4 bytes before the tag and is 8 bytes longer than the block.
    pool->release(block - 4, size_t(SizeOf(block)) + 8);
  } else {
    Insert(pool, block);
  }
}

// Can exceed what was asked for: with 8-byte pointers a request for 1 byte is held in a block of
// 24, of which 20 are usable.
uint32_t pool_block_size(const void* pointer) {
  return SizeOf(const_cast<unsigned char*>(static_cast<const unsigned char*>(pointer)) - 4);
}
