// The x86 opcodes and the one table that describes them to the passes, the encoder and the inline
// assembler. The rows are in Opcodes.def.
#pragma once

#include <cstdint>

enum class X86Opcode : uint16_t {
#define X86_OPCODE(name, ...) name,
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

// Which operands an opcode takes, and how they are encoded.
enum class OpcodeForm : uint8_t {
  Invalid,  // has a number but no encoding
  Empty,
  Label,
  Line,
  Even,
  Data,
  ExceptionMark,
  Fixed,  // no operands
  Prefix,
  Move,
  Exchange,
  Arithmetic,
  Test,
  Shift,
  DoubleShift,
  Push,
  Pop,
  Step,
  Unary,
  Multiply,
  Extend,
  RegFromMemory,
  RegFromAny,
  AnyFromReg,
  Memory,    // one memory operand of a size that the opcode implies
  Selector,  // one 16-bit register or memory operand
  AdjustSelector,
  BitTest,
  ByteSwap,
  Branch,
  ShortBranch,
  SetCondition,
  Jump,
  Return,
  Interrupt,
  Enter,
  Port,
  FpuArithmetic,
  FpuPopping,
  FpuInteger,
  FpuTransfer,
  FpuUnordered,
  StatusWord,
  Mmx,
  MmxMove,
  MmxShift,
  Suffixed,
};

// What the Pentium can issue in the same clock as the opcode.
enum class PairClass : uint8_t {
  Pseudo,  // never scheduled
  Never,
  Carry,
  Branch,
  Any,
  Test,   // Any or Never, by the operands
  Shift,  // likewise
  Stack,  // likewise
  Fpu,
  FpuExchange,
};

// What an opcode does to its first operand; the others are read, but Swap also writes the second.
enum class OperandAccess : uint8_t { Read, Write, Update, Swap };

// A set of resources: bit n is physical register n.
using ResourceMask = uint16_t;
constexpr ResourceMask kMaskEax = 0x01;
constexpr ResourceMask kMaskEcx = 0x02;
constexpr ResourceMask kMaskEdx = 0x04;
constexpr ResourceMask kMaskEbx = 0x08;
constexpr ResourceMask kMaskEsp = 0x10;
constexpr ResourceMask kMaskEbp = 0x20;
constexpr ResourceMask kMaskEsi = 0x40;
constexpr ResourceMask kMaskEdi = 0x80;
constexpr ResourceMask kMaskRegisters = 0xFF;
constexpr ResourceMask kMaskMemory = 0x200;
constexpr ResourceMask kMaskFlags = 0x400;

struct OpcodeInfo {
  const char* mnemonic;
  OpcodeForm form;
  uint16_t code;
  uint8_t digit;
  PairClass pairing;
  OperandAccess access;
  ResourceMask reads;  // besides the operands
  ResourceMask writes;
};

extern const OpcodeInfo kOpcodeTable[];

// The distance from FADD to FADDP, and from there to FIADD.
constexpr int kFpuGroupSize = 8;

// The table's row for an opcode.
inline const OpcodeInfo& Opcode_Info(X86Opcode opcode) {
  return kOpcodeTable[static_cast<int>(opcode)];
}
// Tells whether the opcode's number lies between two others, both included.
constexpr bool Opcode_InRange(X86Opcode opcode, X86Opcode first, X86Opcode last) {
  return opcode >= first && opcode <= last;
}
// The opcode that lies `distance` rows further down the table.
constexpr X86Opcode Opcode_Offset(X86Opcode opcode, int distance) {
  return static_cast<X86Opcode>(static_cast<int>(opcode) + distance);
}
// Labels, marks and data, which come before the first real instruction in the table.
constexpr bool Opcode_IsPseudo(X86Opcode opcode) { return opcode < X86Opcode::Mov; }
// The jumps on a state of the flags.
constexpr bool Opcode_IsConditionalJump(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Jb, X86Opcode::Jpo);
}
// JMP, the conditional jumps and the loop instructions.
constexpr bool Opcode_IsJump(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Jb, X86Opcode::Jecxz) || opcode == X86Opcode::Jmp;
}
// RET, RETN and RETF.
constexpr bool Opcode_IsReturn(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Ret, X86Opcode::Retf);
}
// LOCK, the repeat prefixes and the segment overrides.
constexpr bool Opcode_IsPrefix(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Lock, X86Opcode::Gs);
}
// The main group of x87 instructions.
constexpr bool Opcode_IsFpu(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Fadd, X86Opcode::Fwait);
}
// The MMX and 3DNow! instructions, after which a function must execute EMMS.
constexpr bool Opcode_IsMmx(X86Opcode opcode) {
  return Opcode_InRange(opcode, X86Opcode::Movd, X86Opcode::Pxor) ||
         Opcode_InRange(opcode, X86Opcode::Pf2id, X86Opcode::Prefetchw);
}
