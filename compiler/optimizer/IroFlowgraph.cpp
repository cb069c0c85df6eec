// Builds the flow graph. Dominators are kept as a tree, which is found by walking the blocks in
// reverse postorder and meeting each block's predecessors in their nearest common ancestor.

#include "compiler/optimizer/IroFlowgraph.h"

#include <algorithm>
#include <ranges>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/optimizer/IroDump.h"

namespace {

using enum LinearKind;

constexpr uint64_t kMaxBitsOfAllSets = uint64_t{1} << 30;

// Blocks

template <typename Visitor>
void ForEachHandler(const LinearNode* call, Visitor&& visit) {
  for (const ExceptionAction* action = call->statement->actions; action; action = action->next) {
    if (action->kind == ActionKind::CatchBlock || action->kind == ActionKind::Specification)
      visit(action->handler);
  }
}

// Edges

// The caller fills every entry, so the array is not cleared first.
std::span<FlowNode*> NewBlockArray(size_t count) {
  return {static_cast<FlowNode**>(optimizerPool.Alloc(count * sizeof(FlowNode*))), count};
}

// Calls `visit(const CodeLabel*)` for each label to which the block's end leads.
template <typename Visitor>
void ForEachSuccessorLabel(const FlowNode* block, Visitor&& visit) {
  ForEachJumpTarget(block->last, visit);
  if (block->throwingCall) ForEachHandler(block->throwingCall, visit);
}

// The array is sized by a first look at the labels, which logs nothing.
template <bool marksJumpTargets>
void BuildSuccessors(FlowNode* block) {
  const bool fallsThrough = block->last->FallsThrough();
  size_t count = fallsThrough;
  ForEachSuccessorLabel(block,
                        [&](const CodeLabel* label) { count += label->linearNode != nullptr; });
  block->succ = NewBlockArray(count);
  FlowNode** successor = block->succ.data();
  if (fallsThrough) *successor++ = block->next;
  ForEachSuccessorLabel(block, [&](const CodeLabel* label) {
    if (!label->linearNode) {
      return IroDump_Log("Oh, oh, missing label successor, From: %d, label: %s\n", block->id,
                         IroDump_LabelName(label));
    }
    if (marksJumpTargets) label->linearNode->block->jumpedTo = true;
    *successor++ = label->linearNode->block;
  });
}

void BuildSuccessors(bool marksJumpTargets) {
  if (!marksJumpTargets) {
    for (FlowNode* block : gIro.blocks) BuildSuccessors<false>(block);
    return;
  }
  for (FlowNode* block : gIro.blocks) block->jumpedTo = block->isExternalEntry;
  for (FlowNode* block : gIro.blocks) BuildSuccessors<true>(block);
}

void BuildPredecessors() {
  const std::span counts(optimizerPool.NewArray<uint32_t>(gIro.blocks.size()), gIro.blocks.size());
  for (const FlowNode* block : gIro.blocks) {
    for (const FlowNode* successor : block->succ) ++counts[successor->id];
  }
  for (FlowNode* block : gIro.blocks) block->pred = NewBlockArray(counts[block->id]);
  for (FlowNode* block : gIro.blocks | std::views::reverse) {
    for (FlowNode* successor : block->succ) successor->pred[--counts[successor->id]] = block;
  }
}

// A depth-first search from the first block. While it runs, a block's rank counts the successors
// that it has yet to enter, and the blocks that it has left fill the array from the front while its
// path takes the array from the back: a block is in one of them at most.
void IroJump_MarkReachable() {
  for (FlowNode* block : gIro.blocks) block->reached = false;
  auto& order = gIro.reachedBlocks;
  order.resize(gIro.blocks.size());
  size_t left = 0;
  FlowNode** const pathEnd = order.data() + order.size();
  FlowNode** top = pathEnd;
  auto enter = [&](FlowNode* block) {
    if (std::exchange(block->reached, true)) return;
    block->rank = static_cast<uint32_t>(block->succ.size());
    *--top = block;
  };
  for (enter(gIro.blocks.front()); top != pathEnd;) {
    FlowNode* block = *top;
    if (block->rank) {
      enter(block->succ[--block->rank]);
    } else {
      order[left++] = block;
      ++top;
    }
  }
  order.resize(left);
  std::ranges::reverse(order);
  for (uint32_t rank = 0; rank < order.size(); ++rank) order[rank]->rank = rank;
}

// Dominators

FlowNode* CommonDominator(FlowNode* a, FlowNode* b) {
  while (a != b) {
    FlowNode*& later = a->rank > b->rank ? a : b;
    later = later->dominator;
  }
  return a;
}

// Predecessors are met last to first, which climbs a long chain of tests only once.
bool ImproveDominator(FlowNode* block) {
  FlowNode* common = nullptr;
  for (FlowNode* predecessor : block->pred | std::views::reverse) {
    if (predecessor->reached && (predecessor->dominator || predecessor->rank == 0))
      common = common ? CommonDominator(common, predecessor) : predecessor;
  }
  return std::exchange(block->dominator, common) != common;
}

// `domEnd` first holds the size of a block's subtree, and then grows as its children get places.
void NumberDominatorTree(std::span<FlowNode*> laterBlocks) {
  for (FlowNode* block : laterBlocks | std::views::reverse)
    block->dominator->domEnd += block->domEnd;
  gIro.blocks.front()->domEnd = 1;
  for (FlowNode* block : laterBlocks) {
    block->domFirst = block->dominator->domEnd;
    block->dominator->domEnd += block->domEnd;
    block->domEnd = block->domFirst + 1;
  }
}

}  // namespace

// A block is made every few nodes, and its fields are stored one by one: cleared whole, a record
// of this size becomes a string instruction, which starts slowly.
static_assert(sizeof(FlowNode) == 128, "each field of a new block is stored below");
FlowNode* IroFlowgraph_NewNode(LinearNode* first) {
  auto* block = static_cast<FlowNode*>(optimizerPool.Alloc(sizeof(FlowNode)));
  block->id = static_cast<uint32_t>(gIro.blocks.size());
  block->loopDepth = 0;
  block->first = first;
  block->last = nullptr;
  block->next = nullptr;
  block->throwingCall = nullptr;
  block->succ = {};
  block->pred = {};
  block->reached = false;
  block->jumpedTo = false;
  block->isExternalEntry = first->kind == Label && first->statement &&
                           (first->statement->flags & kStatementExternalEntry);
  block->mustReach = false;
  block->rank = 0;
  block->visit = 0;
  block->dominator = nullptr;
  block->domFirst = 0;
  block->domEnd = 0;
  block->inSet = nullptr;
  block->outSet = nullptr;
  block->genSet = nullptr;
  if (!gIro.blocks.empty()) gIro.blocks.back()->next = block;
  gIro.blocks.push_back(block);
  return block;
}

bool IroFlowgraph_CanThrowToHandler(const LinearNode* call) {
  bool found = false;
  ForEachHandler(call, [&](CodeLabel*) { found = true; });
  return found;
}

// Only a function with handlers has calls that throw to one.
void IroFlowgraph_Build() {
  if (!std::exchange(gIro.blocksFormed, false)) {
    gIro.blocks.clear();
    gIro.openBlock = nullptr;
    const bool hasHandlers = gIro.hasHandlers;
    for (LinearNode* node : AllNodes()) IroFlowgraph_PlaceNode(node, hasHandlers);
  }
  IroFlowgraph_BuildEdges();
}

// At -O0 only the uninitialized-variable warning reads the edges, and it finds the reached blocks
// itself; the labels that are jumped to, the predecessors and the order of the reached blocks are
// for the passes and the dump.
void IroFlowgraph_BuildEdges() {
  BuildSuccessors(gIro.findsPredecessors);
  if (!gIro.findsPredecessors) return;
  BuildPredecessors();
  IroJump_MarkReachable();
}

void IroFlowgraph_ComputeDominators() {
  for (FlowNode* block : gIro.blocks) {
    block->dominator = nullptr;
    block->domFirst = 0;
    block->domEnd = block->reached;
  }
  const std::span laterBlocks = std::span(gIro.reachedBlocks).subspan(1);
  for (bool changed = true; std::exchange(changed, false);) {
    for (FlowNode* block : laterBlocks) changed |= ImproveDominator(block);
  }
  NumberDominatorTree(laterBlocks);
}

bool IroFlowgraph_IsTooLargeForSets() {
  return uint64_t{gIro.blocks.size()} * gIro.vars.size() > kMaxBitsOfAllSets;
}
