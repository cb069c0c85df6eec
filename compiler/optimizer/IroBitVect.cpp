// Bit sets, word by word.

#include "compiler/optimizer/IroBitVect.h"

#include <algorithm>

#include "common/support/ByteOrder.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"

namespace {

using Word = IroBitVect::Word;

// Bit 37 lies in word 1. A bit past the last word fails the assertion; the set never grows.
Word& WordOf(uint32_t bit, IroBitVect* set) {
  CError_Assert(bit / IroBitVect::kWordBits < set->wordCount);
  return set->Words()[bit / IroBitVect::kWordBits];
}

size_t CommonWords(const IroBitVect* a, const IroBitVect* b) {
  return std::min(a->wordCount, b->wordCount);
}

// `word` may equal the word count: the span is then empty and the answer true. It must not be
// larger, which CommonWords ensures for its callers.
bool IsEmptyFrom(size_t word, const IroBitVect* set) {
  return std::ranges::all_of(set->Words().subspan(word), [](Word bits) { return !bits; });
}

// The extra word makes bit `size` itself a valid member: 31 gives one word, 32 gives two, and 0
// still gives one.
uint32_t WordCountFor(uint32_t size) { return size / IroBitVect::kWordBits + 1; }

}  // namespace

void IroBitVect_Alloc(IroBitVect** set, uint32_t size) {
  const uint32_t wordCount = WordCountFor(size);
  *set = optimizerPool.New<IroBitVect>(wordCount * sizeof(Word));
  (*set)->wordCount = wordCount;
}

IroBitVect* IroBitVect_AllocMany(uint32_t count, uint32_t size) {
  const uint32_t wordCount = WordCountFor(size);
  // Zeroed memory makes every set empty, so only the word counts remain to be filled in.
  // IroBitVect_Following reads them to find the next set.
  char* memory =
      static_cast<char*>(optimizerPool.AllocZeroed(count * IroBitVect_StrideOf(wordCount)));
  for (uint32_t i = 0; i < count; ++i)
    reinterpret_cast<IroBitVect*>(memory + i * IroBitVect_StrideOf(wordCount))->wordCount =
        wordCount;
  return reinterpret_cast<IroBitVect*>(memory);
}

void IroBitVect_Clear(uint32_t bit, IroBitVect* set) {
  WordOf(bit, set) &= ~IroBitVect::MaskOf(bit);
}

// Members that lie beyond the destination's words are dropped without an error.
void IroBitVect_Copy(const IroBitVect* source, IroBitVect* destination) {
  IroBitVect_Combine(source, destination, [](Word, Word from) { return from; });
  // Clears what the source has no words for. Copying one word into a set of three zeroes words 1
  // and 2, where old members would otherwise survive.
  std::ranges::fill(destination->Words().subspan(CommonWords(source, destination)), 0);
}

// Size alone makes no difference: {3} in one word equals {3} in three words, as the surplus words
// are empty.
bool IroBitVect_Equal(const IroBitVect* a, const IroBitVect* b) {
  const size_t count = CommonWords(a, b);
  return std::ranges::equal(a->Words().first(count), b->Words().first(count)) &&
         IsEmptyFrom(count, a) && IsEmptyFrom(count, b);
}

void IroBitVect_ClearAll(IroBitVect* set) { std::ranges::fill(set->Words(), 0); }
