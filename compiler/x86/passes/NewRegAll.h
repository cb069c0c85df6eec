// Register allocation. Either allocator maps every virtual register to a physical one or to a frame
// slot, adds the loads and stores that slots need, and makes frame operands relative to EBP or ESP.
// They leave the used registers, the saved bytes and the final frame size in gNewCG.
#pragma once

#include <cstdint>

#include "compiler/x86/instructions/X86Instr.h"

// Before selection: gives each used local a virtual register or a frame slot, and a virtual
// register to the parameters that deserve one. Reads VarInfo::useWeight and ::addressTaken.
void NewRegAll_AssignVariableRegisters();

// Allocates by colouring the interference graph.
void NewRegAll_ColourAllocate();
// Allocates by first fit, in the order of priority.
void NewRegAll_SimpleAllocate();

// Where a virtual register has ended: a Register or a FrameSlot. A parameter's Register is its own
// from the function's entry on, so the prologue may load it.
X86Operand NewRegAll_Location(int32_t virtualRegister);

// Prints the cost of the unit's spills in the listing, and starts counting afresh.
void NewRegAll_ReportSpillTotal();
