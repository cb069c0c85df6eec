// Which registers of one class hold values at the same time, and so can't share a colour.
#pragma once

#include <vector>

#include "compiler/ppc/pcode/PCodeEmit.h"

struct ColorNode {
  std::vector<Reg> neighbours;  // the virtual ones
  RegMask physicalNeighbours = 0;
  int64_t useWeight = 0;  // its uses and definitions, each by the weight of its block
  int64_t definitionWeight = 0;
};

// A node for each register of the class; only those of the virtual ones say anything.
using InterferenceGraph = std::vector<ColorNode>;

// Builds the graph of the current code, from which it removes the instructions that are dead.
InterferenceGraph InterferenceGraph_Build(PCodeArgKind kind);
// The registers of a class that colouring may hand out without saving them.
RegMask InterferenceGraph_VolatileColors(PCodeArgKind kind);
