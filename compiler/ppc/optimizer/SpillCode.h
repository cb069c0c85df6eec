// Moves the registers that got no colour into memory.
#pragma once

#include "compiler/ppc/optimizer/InterferenceGraph.h"
#include "compiler/ppc/optimizer/RegisterOwners.h"

// Gives each spilled register a place, and makes every instruction that names one load it into a
// new register or store it from one.
void Coloring_InsertSpillCode(PCodeArgKind kind, std::span<const Reg> spilled,
                              const InterferenceGraph& graph,
                              std::span<const RegisterOwner> owners);
