// The flow graph over the linear code: blocks, edges and dominators.
#pragma once

#include "compiler/optimizer/IroLinear.h"

// Cuts the linear code into new blocks, unless linearizing has just formed them, and links them.
void IroFlowgraph_Build();
// Links the blocks anew. When gIro.findsPredecessors asks for them, it gives the edges
// predecessors too, notes the labels that are jumped to, and finds the blocks that are reached.
// A pass that changes jumps calls it.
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

// What a node of each kind does to the blocks around it, looked up once for each node.
struct IroBlockRole {
  bool starts[kLinearKinds] = {};
  bool ends[kLinearKinds] = {};

  constexpr IroBlockRole() {
    for (size_t kind = 0; kind < kLinearKinds; ++kind) {
      LinearNode node = {};
      node.kind = static_cast<LinearKind>(kind);
      starts[kind] = node.kind == LinearKind::Label || node.kind == LinearKind::End;
      ends[kind] = !node.FallsThrough() || node.IsConditionalJump();
    }
  }
};
inline constexpr IroBlockRole kIroBlockRole;

// A new block, after the last one, that begins with the node.
FlowNode* IroFlowgraph_NewNode(LinearNode* first);
// Whether an action of the call's statement leads to a handler.
bool IroFlowgraph_CanThrowToHandler(const LinearNode* call);

// Puts the node, which follows those already placed, into the open block or into a new one. With
// `throwsToHandlers`, a call that can throw to a handler ends its block.
inline void IroFlowgraph_PlaceNode(LinearNode* node, bool throwsToHandlers) {
  const size_t kind = static_cast<size_t>(node->kind);
  FlowNode*& open = gIro.openBlock;
  if (!open || kIroBlockRole.starts[kind]) open = IroFlowgraph_NewNode(node);
  node->block = open;
  open->last = node;
  // Such a call is the only one of its block.
  const bool throws = throwsToHandlers && node->IsCall() && IroFlowgraph_CanThrowToHandler(node);
  if (throws) open->throwingCall = node;
  if (kIroBlockRole.ends[kind] || throws) open = nullptr;
}
