// What the inline assembler knows: its mnemonics with their operands, and its register names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// How an operand is written, and where it goes in the word.
enum class OperandFormat : uint8_t {
  End,
  // Registers
  GprD,  // also the source of a store or a logical operation
  GprDAndB,
  GprA,
  GprAOrZero,
  GprB,
  FprD,
  FprA,
  FprB,
  FprC,
  FieldD,
  FieldS,
  OptionalFieldD,
  OptionalFieldS,  // of a conditional branch
  // Numbers
  Signed,
  Negated,
  Unsigned,
  Conditions,  // of a branch or a trap
  LongFlag,
  ByteCount,
  Segment,
  CrMask,
  FpscrMask,
  FpscrValue,
  Shift,
  MaskBegin,
  MaskEnd,
  Special,
  BatNumber,
  SprgNumber,
  TimeBaseGpr,
  // Bits of the condition register
  BitD,
  BitA,
  BitB,
  BitAAndB,
  BitEverywhere,
  // Addresses
  Memory,
  MemoryOrSingle,
  MemoryOrDouble,
  ShortTarget,
  LongTarget,
  AbsoluteTarget,
  // The simplified rotates. Those with two numbers read both.
  RotateRight,
  ShiftLeft,
  ShiftRight,
  ClearRight,
  ClearLeftAndShift,
  ExtractLeft,
  ExtractRight,
  InsertLeft,
  InsertRight,
};

using ProcessorSet = uint16_t;
inline constexpr ProcessorSet kPpc601 = 1;
inline constexpr ProcessorSet kPpc603 = 2;
inline constexpr ProcessorSet kPpc604 = 4;
inline constexpr ProcessorSet kEveryProcessor = 0xFFFF;

using OperandFormats = std::array<OperandFormat, 5>;

struct AsmOpcode {
  uint32_t encoding;  // with every operand field 0
  OperandFormats operands;
  ProcessorSet processors;
};

enum class AsmRegisterKind : uint8_t { Gpr, Fpr, CrField, CrBit, Spr };

struct AsmRegisterName {
  AsmRegisterKind kind;
  int32_t number;
  int32_t highWord = 0;  // of a 64-bit variable; `number` is then its low word, or 0 for none
};

// The instruction with this mnemonic, suffixes included, or null.
const AsmOpcode* InlineAssembler_FindOpcode(std::string_view mnemonic);
// The register or condition bit that always has this name, or null.
const AsmRegisterName* InlineAssembler_FindFixedRegister(std::string_view name);
