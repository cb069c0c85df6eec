// A data section is mostly small offsets, which the loader relocates, between zeros. One
// instruction stands for a row of units that each begin with the same number of zeros; it produces
// those zeros once more after the last unit.
#include "linker/ppc/pef/PackedData.h"

#include <algorithm>

#include "common/formats/PEF.h"

namespace {

struct UnitPattern {
  uint32_t zeros;
  uint32_t dataBytes;
  uint32_t leastUnits;

  uint32_t UnitSize() const { return zeros + dataBytes; }
};

// Descriptors, then pointers.
constexpr UnitPattern kPatterns[] = {{6, 2, 1}, {5, 3, 1}, {2, 2, 4}, {1, 3, 6}};

constexpr int kCountBits = 5;

bool IsZero(uint8_t byte) { return byte == 0; }
bool AllZero(ByteSpan bytes) { return std::ranges::all_of(bytes, IsZero); }

// Seven bits a byte, the most significant first; the top bit says that more follow.
void LinkPPC_WritePackCount(ByteBuffer& packed, uint32_t value, uint8_t more = 0) {
  if (value >> 7) LinkPPC_WritePackCount(packed, value >> 7, 0x80);
  ByteBuffer_AppendByte(packed, (value & 0x7F) | more);
}

void WriteInstruction(ByteBuffer& packed, PEFPattern opcode, uint32_t count) {
  const bool fits = count >> kCountBits == 0;
  ByteBuffer_AppendByte(packed, static_cast<uint8_t>(opcode) << kCountBits | (fits ? count : 0));
  if (!fits) LinkPPC_WritePackCount(packed, count);
}

// A unit counts only if the zeros follow it too.
uint32_t CountUnits(ByteSpan bytes, const UnitPattern& pattern) {
  uint32_t units = 0;
  while (bytes.size() >= pattern.UnitSize() + pattern.zeros &&
         AllZero(bytes.first(pattern.zeros)) &&
         !AllZero(bytes.subspan(pattern.zeros, pattern.dataBytes)) &&
         AllZero(bytes.subspan(pattern.UnitSize(), pattern.zeros))) {
    bytes = bytes.subspan(pattern.UnitSize());
    ++units;
  }
  return units;
}

// These return the number of bytes that they have packed.
size_t PackUnits(ByteBuffer& packed, ByteSpan bytes, const UnitPattern& pattern, uint32_t units) {
  WriteInstruction(packed, PEFPattern::RepeatZero, pattern.zeros);
  LinkPPC_WritePackCount(packed, pattern.dataBytes);
  LinkPPC_WritePackCount(packed, units);
  for (uint32_t i = 0; i < units; ++i) {
    ByteBuffer_Append(packed, &bytes[i * pattern.UnitSize() + pattern.zeros], pattern.dataBytes);
  }
  return units * pattern.UnitSize() + pattern.zeros;
}

size_t PackNext(ByteBuffer& packed, ByteSpan bytes) {
  if (!IsZero(bytes[0])) {
    const size_t length = std::ranges::find_if(bytes, IsZero) - bytes.begin();
    WriteInstruction(packed, PEFPattern::BlockCopy, length);
    return ByteBuffer_Append(packed, bytes.data(), length);
  }
  for (const UnitPattern& pattern : kPatterns) {
    const uint32_t units = CountUnits(bytes, pattern);
    if (units >= pattern.leastUnits) return PackUnits(packed, bytes, pattern, units);
  }
  const size_t length = std::ranges::find_if_not(bytes, IsZero) - bytes.begin();
  WriteInstruction(packed, PEFPattern::Zero, length);
  return length;
}

}  // namespace

ByteBuffer LinkPPC_PackData(ByteSpan image) {
  ByteBuffer packed;
  while (!image.empty()) image = image.subspan(PackNext(packed, image));
  return packed;
}
