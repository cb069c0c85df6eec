// The flow graph over the linear code: blocks, edges and dominators.
#pragma once

#include "compiler/optimizer/IroLinear.h"

// Cuts the linear code into new blocks and links them.
void IroFlowgraph_Build();
// Links the blocks anew and finds those that are reached. A pass that changes jumps calls it.
void IroFlowgraph_BuildEdges();
// Builds the dominator tree of the reached blocks from the present edges.
void IroFlowgraph_ComputeDominators();

// Whether every path to the reached block `b` passes `a`, which may be `b` itself.
inline bool IroFlowgraph_Dominates(const FlowNode* a, const FlowNode* b) {
  return a->domFirst <= b->domFirst && b->domFirst < a->domEnd;
}

// A number that no block's `visit` holds, with which a search marks the blocks that it has seen.
inline uint32_t IroFlowgraph_NewVisit() { return ++gIro.visitCount; }

// Whether a set of variables for every block would take an unreasonable amount of memory.
bool IroFlowgraph_IsTooLargeForSets();
