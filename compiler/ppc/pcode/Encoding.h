// The parts of a PowerPC instruction word.
#pragma once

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

// A number in its place in the word. It must fit the field, unless that is an immediate or a
// target.
constexpr uint32_t InField(InstructionField field, uint32_t value) {
  using enum InstructionField;
  switch (field) {
    case D: return value << 21;
    case A: return value << 16;
    case B: return value << 11;
    case C: return value << 6;
    case MaskEnd: return value << 1;
    case DAndB: return value << 21 | value << 11;
    case CrFieldD: return value << 23;
    case CrFieldA: return value << 18;
    case CrFieldB: return value << 13;
    case CrMask: return value << 12;
    case FpscrMask: return value << 17;
    case Immediate: return value & kImmediateMask;
    case ShortTarget: return value & kShortTargetMask;
    case LongTarget: return value & kLongTargetMask;
    default: return 0;
  }
}

// The BO field of a conditional branch.
constexpr uint32_t Options(uint32_t options) { return InField(InstructionField::D, options); }

// The number of a special-purpose register, whose two halves trade places.
constexpr uint32_t Spr(uint32_t number) {
  return InField(InstructionField::A, number & 31) | InField(InstructionField::B, number >> 5);
}
