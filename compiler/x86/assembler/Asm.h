// Turns the finished instruction list of a function into machine code.
#pragma once

#include <cstdint>

#include "compiler/x86/instructions/X86Instr.h"

// Opens the listing, if the options ask for one.
void Asm_InitUnit();
// Appends the code to the current code section, and returns its size. The reference is that of the
// function, or kNoReference for the static initializer.
uint32_t Asm_AssembleFunction(int32_t labelCount, int32_t functionRef);
// The size of the function that was just assembled, without the tables after its code.
uint32_t Asm_CodeSize();
// Where one of its labels lies.
uint32_t Asm_LabelOffset(int32_t label);

// Whether two operands are certainly the same; indexed ones never are.
inline bool Asm_SameOperand(const X86Operand& a, const X86Operand& b) {
  return a.kind == b.kind && a.reg == b.reg && a.disp == b.disp && !a.HasIndex() && !b.HasIndex();
}
