// The operands of the inline assembler: Intel syntax, with the names of the C source.
#pragma once

#include <optional>
#include <string>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/instructions/X86Instr.h"

struct AsmOperand : X86Operand {
  std::optional<X86SizeCode> size = {};
  // Any other operand's size outranks that of an aggregate or of a segment register.
  bool isSizeWeak = false;
  std::optional<X86Opcode> segmentPrefix = {};
};

// Thrown after an error; the rest of the line is skipped.
struct AsmLineAbandoned {};

// Reports an error and abandons the line.
[[noreturn]] void X86Asm_Fail(ErrorCode code, ErrorArguments arguments = {});
// Abandons the line with "illegal operand" unless the condition holds.
void X86Asm_Require(bool condition);

// The current token in upper case if it is a word, even one that the language reserves; else empty.
std::string X86Asm_CurrentWord();
// Whether the current token is the first after an instruction.
bool X86Asm_AtInstructionEnd();
// Reads an operand, and leaves the token after it current.
AsmOperand X86Asm_ParseOperand();
// Notes that assembly names the local variable, which must then stay in memory.
void X86Asm_NameVariable(ObjectRecord* local);
