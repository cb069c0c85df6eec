// What an instruction reads and writes, from its row in the opcode table and from its operands.
#pragma once

#include "compiler/x86/instructions/X86Instr.h"

constexpr int32_t kByteRegisterCount = 4;  // EAX to EBX

constexpr ResourceMask MaskOf(int32_t physicalRegister) { return 1 << physicalRegister; }

// The resources that no operand names.
struct ImplicitEffects {
  ResourceMask reads, writes;
};

// Each of these also comes in a form that takes the instruction's row of the opcode table, for the
// passes that ask several of them about every operand.
inline ImplicitEffects Effects_Implicit(const X86Instr& instr, const OpcodeInfo& info) {
  ImplicitEffects effects = {info.reads, info.writes};
  // Only these forms have effects that depend on the instruction; IMUL is the one Multiply.
  constexpr uint64_t kVaryingForms = uint64_t{1} << int(OpcodeForm::DoubleShift) |
                                     uint64_t{1} << int(OpcodeForm::Unary) |
                                     uint64_t{1} << int(OpcodeForm::Multiply);
  static_assert(int(OpcodeForm::Suffixed) < 64);
  if (!(kVaryingForms >> int(info.form) & 1)) return effects;
  if (instr.opcode == X86Opcode::Imul && instr.operands[1].Is(X86OperandKind::None))
    effects = {kMaskEax, kMaskEax | kMaskEdx | kMaskFlags};
  if (info.form == OpcodeForm::DoubleShift && instr.operands[2].Is(X86OperandKind::None))
    effects.reads |= kMaskEcx;
  // A BYTE product or dividend is all in AX.
  if ((info.form == OpcodeForm::Unary || info.form == OpcodeForm::Multiply) &&
      instr.size == X86SizeCode::Byte) {
    effects.reads &= ~kMaskEdx;
    effects.writes &= ~kMaskEdx;
  }
  return effects;
}
inline ImplicitEffects Effects_Implicit(const X86Instr& instr) {
  return Effects_Implicit(instr, Opcode_Info(instr.opcode));
}

// Read, Write or Update.
inline OperandAccess Effects_Access(const X86Instr& instr, const OpcodeInfo& info, int operand) {
  const OperandAccess access = info.access;
  if (access == OperandAccess::Swap) return OperandAccess::Update;
  if (operand > 0) return OperandAccess::Read;
  if (instr.opcode != X86Opcode::Imul) return access;
  if (instr.operands[1].Is(X86OperandKind::None)) return OperandAccess::Read;
  return instr.operands[2].Is(X86OperandKind::None) ? access : OperandAccess::Write;
}
inline OperandAccess Effects_Access(const X86Instr& instr, int operand) {
  return Effects_Access(instr, Opcode_Info(instr.opcode), operand);
}

// How much of a register operand an instruction of this form and size uses: some forms fix it.
constexpr X86SizeCode Effects_FormOperandSize(OpcodeForm form, X86SizeCode size, int operand) {
  switch (form) {
    case OpcodeForm::Extend: return operand == 0 ? X86SizeCode::Dword : size;
    case OpcodeForm::SetCondition: return X86SizeCode::Byte;
    case OpcodeForm::Empty:
    case OpcodeForm::Jump: return X86SizeCode::Dword;
    default: return size;
  }
}

// How much of a register operand the instruction uses.
inline X86SizeCode Effects_OperandSize(const X86Instr& instr, const OpcodeInfo& info, int operand) {
  return Effects_FormOperandSize(info.form, instr.size, operand);
}
inline X86SizeCode Effects_OperandSize(const X86Instr& instr, int operand) {
  return Effects_OperandSize(instr, Opcode_Info(instr.opcode), operand);
}

// Whether a register operand is a byte register. Only SETcc fixes the size of its operand at a
// byte, so an instruction of another size asks no more.
inline bool Effects_IsByteOperand(const X86Instr& instr, const OpcodeInfo& info, int operand) {
  if (instr.size != X86SizeCode::Byte) return info.form == OpcodeForm::SetCondition;
  return Effects_FormOperandSize(info.form, X86SizeCode::Byte, operand) == X86SizeCode::Byte;
}
inline bool Effects_IsByteOperand(const X86Instr& instr, int operand) {
  return Effects_IsByteOperand(instr, Opcode_Info(instr.opcode), operand);
}

// The number of the register that is, or contains, a register operand: EAX for AH.
inline int32_t Effects_WholeRegister(const X86Instr& instr, const OpcodeInfo& info, int operand) {
  const X86Operand& op = instr.operands[operand];
  const bool isByte =
      op.Is(X86OperandKind::Register) && Effects_IsByteOperand(instr, info, operand);
  return isByte ? op.reg % kByteRegisterCount : op.reg;
}
inline int32_t Effects_WholeRegister(const X86Instr& instr, int operand) {
  return Effects_WholeRegister(instr, Opcode_Info(instr.opcode), operand);
}

// Whether the instruction is XOR r, r, whose result doesn't depend on r.
inline bool Effects_ClearsRegister(const X86Instr& instr) {
  const X86Operand &first = instr.operands[0], &second = instr.operands[1];
  return instr.opcode == X86Opcode::Xor && first.IsRegister() && first.kind == second.kind &&
         first.reg == second.reg;
}

inline bool Effects_HasBaseRegister(const X86Operand& operand) {
  return operand.Is(X86OperandKind::RegisterMemory) || operand.Is(X86OperandKind::VirtualMemory);
}
