// Sets of small integers: blocks, variables and nodes.
//
// A set is a word count followed by its words, in a pool. Binary operations take the source first
// and the destination second. The sets may differ in size; words that a source lacks read as 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "common/support/ByteOrder.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"

struct IroBitVect {
  using Word = uint32_t;
  static constexpr uint32_t kWordBits = 32;

  static constexpr Word MaskOf(uint32_t bit) { return Word{1} << bit % kWordBits; }

  std::span<Word> Words() { return {reinterpret_cast<Word*>(this + 1), wordCount}; }
  std::span<const Word> Words() const {
    return {reinterpret_cast<const Word*>(this + 1), wordCount};
  }

  uint32_t wordCount;
};

// An empty set for the bits 0 to `size`, from the optimizer pool.
void IroBitVect_Alloc(IroBitVect** set, uint32_t size);
// `count` such sets in one piece of the pool; IroBitVect_Following steps from one to the next.
IroBitVect* IroBitVect_AllocMany(uint32_t count, uint32_t size);

// The bytes of a set, rounded as the pool rounds them.
constexpr size_t IroBitVect_StrideOf(uint32_t wordCount) {
  return AlignUp(sizeof(IroBitVect) + wordCount * sizeof(IroBitVect::Word), MemPool::kAlignment);
}
// Inline, as the sets of every block are handed out in one walk.
inline IroBitVect* IroBitVect_Following(IroBitVect* set) {
  return reinterpret_cast<IroBitVect*>(reinterpret_cast<char*>(set) +
                                       IroBitVect_StrideOf(set->wordCount));
}

// Adds a member; one beyond the set's size is an internal error.
inline void IroBitVect_Set(uint32_t bit, IroBitVect* set) {
  const uint32_t word = bit / IroBitVect::kWordBits;
  CError_Assert(word < set->wordCount);
  set->Words()[word] |= IroBitVect::MaskOf(bit);
}
// Removes a member; one beyond the set's size is an internal error.
void IroBitVect_Clear(uint32_t bit, IroBitVect* set);
// Whether the bit is a member; false beyond the set's size.
inline bool IroBitVect_Test(uint32_t bit, const IroBitVect* set) {
  const uint32_t word = bit / IroBitVect::kWordBits;
  return word < set->wordCount && (set->Words()[word] & IroBitVect::MaskOf(bit));
}

// Combines the words that both sets have, in place in the destination. The flow analyses run
// these for every block and edge, so they are inline.
template <typename Operation>
void IroBitVect_Combine(const IroBitVect* source, IroBitVect* destination, Operation operation) {
  const uint32_t count = std::min(source->wordCount, destination->wordCount);
  const IroBitVect::Word* from = source->Words().data();
  IroBitVect::Word* to = destination->Words().data();
  for (uint32_t i = 0; i < count; ++i) to[i] = operation(to[i], from[i]);
}

// destination |= source
inline void IroBitVect_Or(const IroBitVect* source, IroBitVect* destination) {
  IroBitVect_Combine(source, destination,
                     [](IroBitVect::Word to, IroBitVect::Word from) { return to | from; });
}
// destination |= source, and whether that added a member.
inline bool IroBitVect_Merge(const IroBitVect* source, IroBitVect* destination) {
  IroBitVect::Word added = 0;
  IroBitVect_Combine(source, destination, [&](IroBitVect::Word to, IroBitVect::Word from) {
    added |= from & ~to;
    return to | from;
  });
  return added != 0;
}
// destination &= ~source
inline void IroBitVect_AndNot(const IroBitVect* source, IroBitVect* destination) {
  IroBitVect_Combine(source, destination,
                     [](IroBitVect::Word to, IroBitVect::Word from) { return to & ~from; });
}
// destination = source
void IroBitVect_Copy(const IroBitVect* source, IroBitVect* destination);
// Whether the sets have the same members.
bool IroBitVect_Equal(const IroBitVect* a, const IroBitVect* b);
// Empties the set.
void IroBitVect_ClearAll(IroBitVect* set);

// Calls `visit(uint32_t)` for each member, in ascending order.
template <typename Visitor>
void IroBitVect_ForEach(const IroBitVect* set, Visitor&& visit) {
  for (uint32_t index = 0; index < set->wordCount; ++index) {
    for (IroBitVect::Word word = set->Words()[index]; word; word &= word - 1)
      visit(index * IroBitVect::kWordBits + std::countr_zero(word));
  }
}
