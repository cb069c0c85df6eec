// The parts of a PowerPC instruction word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "compiler/ppc/pcode/Opcodes.h"

inline constexpr uint32_t kLinkBit = 0x1;
inline constexpr uint32_t kRecordBit = 0x1;
inline constexpr uint32_t kAbsoluteBit = 0x2;
inline constexpr uint32_t kOverflowBit = 0x400;
inline constexpr uint32_t kPredictionBit = 0x200000;  // reverses a branch's static prediction
inline constexpr uint32_t kImmediateMask = 0xFFFF;
inline constexpr uint32_t kShortTargetMask = 0xFFFC;
inline constexpr uint32_t kLongTargetMask = 0x3FFFFFC;

// The opcode fields.
constexpr uint32_t Primary(uint32_t opcode) { return opcode << 26; }
constexpr uint32_t Extended(uint32_t primary, uint32_t extended) {
  return Primary(primary) | extended << 1;
}

// Where a field's number goes: its bits under `mask` shifted up by `shift`, and for the one field
// that is written twice, under `secondMask` by `secondShift` too. A register's number is not
// masked: it must fit its field.
struct FieldPlacement {
  uint32_t mask;
  uint8_t shift;
  uint32_t secondMask = 0;
  uint8_t secondShift = 0;
};

// By InstructionField. The assembler places every field of every instruction, so a table read in
// place of a switch spares it a jump that is hard to predict.
inline constexpr FieldPlacement kFieldPlacements[] = {
    {0, 0},                 // None
    {~0u, 21},              // D
    {~0u, 16},              // A
    {~0u, 11},              // B
    {~0u, 6},               // C
    {~0u, 1},               // MaskEnd
    {~0u, 21, ~0u, 11},     // DAndB
    {~0u, 23},              // CrFieldD
    {~0u, 18},              // CrFieldA
    {~0u, 13},              // CrFieldB
    {~0u, 12},              // CrMask
    {~0u, 17},              // FpscrMask
    {kImmediateMask, 0},    // Immediate
    {kShortTargetMask, 0},  // ShortTarget
    {kLongTargetMask, 0},   // LongTarget
};
static_assert(std::size(kFieldPlacements) == size_t(InstructionField::LongTarget) + 1);

// A number in its place in the word. It must fit the field, unless that is an immediate or a
// target.
constexpr uint32_t InField(InstructionField field, uint32_t value) {
  const FieldPlacement& place = kFieldPlacements[size_t(field)];
  return (value & place.mask) << place.shift | (value & place.secondMask) << place.secondShift;
}

// The BO field of a conditional branch.
constexpr uint32_t Options(uint32_t options) { return InField(InstructionField::D, options); }

// The number of a special-purpose register, whose two halves trade places.
constexpr uint32_t Spr(uint32_t number) {
  return InField(InstructionField::A, number & 31) | InField(InstructionField::B, number >> 5);
}
