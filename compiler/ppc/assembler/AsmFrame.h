// The variables and the frame of an asm function.
#pragma once

#include "compiler/ppc/assembler/AsmTables.h"
#include "compiler/ppc/pcode/PCode.h"

struct NameEntry;

// Gives the `register` variables their registers and the others their slots, and lays the frame out
// with at least `localsSize` bytes of locals. Errors are reported, and end nothing.
void InlineAssembler_LayOutFrame(bool hasFrame, int32_t localsSize);
// Forgets the variables of the previous function.
void InlineAssembler_UnbindVariables();
// The registers of the variable with this name, or null.
const AsmRegisterName* InlineAssembler_FindVariableRegister(const NameEntry* name);

// Each of these returns a new block with the code, which needs no relocations.

// Builds the frame, if there is one, and moves the parameters to where they live.
PCodeBlock* InlineAssembler_Prologue();
// Removes the frame.
PCodeBlock* InlineAssembler_Epilogue();
