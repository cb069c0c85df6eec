// Copies of memory blocks whose size is known when compiling.
#pragma once

#include "compiler/ppc/selection/Operands.h"

// Copies `size` bytes between two memory operands, and releases both.
void StructMoves_Copy(Operand destination, Operand source, int32_t size);
// Makes a memory operand an OpMemOffset whose displacement can grow by `size`. An address that has
// to be computed goes to `reg`, if that is given.
void StructMoves_MakeAddressable(Operand& memory, int32_t size, Reg reg = kAnyReg);
// Makes a memory operand the place `delta` bytes from it, through a register that may be changed.
void StructMoves_PointBefore(Operand& memory, int32_t delta);
