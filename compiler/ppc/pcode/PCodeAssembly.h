// The last step for every function, thunk and stub: PCode becomes the words of a code record.
#pragma once

#include "compiler/ppc/object/ObjGen.h"
#include "compiler/ppc/pcode/PCode.h"

struct EncodedInstruction {
  uint32_t word;
  RelocationKind relocation;
  ObjectRecord* target;  // of the relocation
};

// Writes the current PCode as the function's code; returns its size with the traceback table.
int32_t PCodeAssembly_AssembleFunction(ObjectRecord* function);
// The word of an instruction that stands at `offset` in its function.
EncodedInstruction PCodeAssembly_EncodeInstruction(const PCode* instr, int32_t offset);
// Removes branches to the next instruction and shortens branches to branches and returns. The
// blocks must have their offsets; returns the new code size.
int32_t PCodeAssembly_OptimizeBranches(int32_t size);
// Turns each conditional branch that cannot reach its target into the opposite one over a jump.
void PCodeAssembly_FixLongBranches();
// The first instruction at or after a label, or null.
PCode* PCodeAssembly_FirstInstruction(const PCodeLabel* label);
