// What each round of allocation knows of a register besides its live set: how often it is used,
// what a spill would cost, whether it needs a byte register, and the registers it is moved to and
// from. They come from the instructions alone, one at a time, so they are counted wherever the
// instructions are read anyway: by the first scan of liveness, and by the spill code as it rewrites
// an instruction, which takes back what the instruction counted and counts what it leaves.
#pragma once

#include "compiler/x86/passes/Allocation.h"

// What a spill adds to an instruction, before the weight of its loop.
constexpr int kPlainUseCost = 1, kExtraMoveCost = 3, kAddressCost = 8;

// Asked of every instruction in several walks. Its parts are as good as random, so they are
// combined without a branch for each.
inline bool Measure_IsRegisterMove(const X86Instr& instr) {
  return (instr.opcode == X86Opcode::Mov) & !instr.keep & instr.operands[0].IsRegister() &
         instr.operands[1].IsRegister();
}

template <int sign>
[[gnu::always_inline]] inline void Measure_CountUse(RegInfo& info, int cost,
                                                    const X86Instr& instr) {
  info.useCount += sign;
  info.spillCost += sign * (cost << 2 * instr.loopDepth);
}

template <int sign, int index>
[[gnu::always_inline]] inline void Measure_CountOperandUses(RegInfo* registers,
                                                            const X86Instr& instr) {
  using enum X86OperandKind;
  const X86Operand& operand = instr.operands[index];
  if (operand.Is(None)) return;
  if (operand.HasIndex()) Measure_CountUse<sign>(registers[operand.index], kAddressCost, instr);
  if (operand.Is(VirtualMemory))
    Measure_CountUse<sign>(registers[operand.reg], kAddressCost, instr);
  if (!operand.Is(VirtualRegister)) return;

  const X86Operand& other = instr.operands[index == 0];
  int cost = kPlainUseCost;
  if (other.Is(VirtualRegister)) cost += kPlainUseCost;
  if (other.IsMemory() && index > 0) cost += kExtraMoveCost;
  Measure_CountUse<sign>(registers[operand.reg], cost, instr);
  // What is taken back occurs elsewhere too, or in none of the instructions any more.
  if (sign > 0) registers[operand.reg].needsByteRegister |= Effects_IsByteOperand(instr, index);
}

// Counts the uses that an instruction makes of its registers (sign 1), or takes them back (-1).
template <int sign>
[[gnu::always_inline]] inline void Measure_CountUses(RegInfo* registers, const X86Instr& instr) {
  static_assert(kX86OperandCount == 3);
  Measure_CountOperandUses<sign, 0>(registers, instr);
  Measure_CountOperandUses<sign, 1>(registers, instr);
  Measure_CountOperandUses<sign, 2>(registers, instr);
}

// The partners depend on the order of the moves, and are noted in the order of the list.
inline void Measure_NotePartners(RegInfo* registers, const X86Instr& move) {
  for (int index = 0; index < kX86OperandCount; ++index) {
    if (!move.operands[index].Is(X86OperandKind::VirtualRegister)) continue;
    int32_t* partners = registers[move.operands[index].reg].partners;
    partners[partners[0] != kNoRegister] = Effects_WholeRegister(move, index == 0);
  }
}

// Counts an instruction's uses, and notes it if it is a move between registers. The measures of
// the registers start cleared, and the list of moves empty.
[[gnu::always_inline]] inline void Measure_Instruction(Allocation& allocation,
                                                       const X86Instr& instr, bool isRegisterMove) {
  RegInfo* registers = allocation.registers.data();
  Measure_CountUses<1>(registers, instr);
  if (isRegisterMove) {
    Measure_NotePartners(registers, instr);
    allocation.moves.push_back(&instr);
  }
}
