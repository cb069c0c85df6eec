// Shortens jumps, and removes the jumps, labels and blocks that have become useless. Block
// boundaries stay where they are.

#include <ranges>

#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

using enum LinearKind;

// For each block, the first node from its start on that is neither a label nor a Nop. It is filled
// from the last block to the first.
class FirstCode {
 public:
  void Find(const FlowNode* block) {
    LinearNode* node = block->first;
    while (IsEmpty(node) && node != block->last) node = node->next;
    nodes_[block->id] = IsEmpty(node) ? Of(block->next) : node;
  }

  LinearNode* Of(const FlowNode* block) const { return nodes_[block->id]; }
  LinearNode* Of(const CodeLabel* label) const {
    return label->linearNode ? Of(label->linearNode->block) : nullptr;
  }

 private:
  static bool IsEmpty(const LinearNode* node) { return node->kind == Nop || node->kind == Label; }

  std::vector<LinearNode*> nodes_ = std::vector<LinearNode*>(gIro.blocks.size());
};

bool Finish(bool changed) {
  if (changed) IroFlowgraph_BuildEdges();
  return changed;
}

bool IroJump_ChainTarget(CodeLabel*& label, const FirstCode& firstCode) {
  const LinearNode* onward = firstCode.Of(label);
  if (!onward || onward->kind != Goto || onward->label == label) return false;
  label = onward->label;
  IroDump_Log("Chaining goto at %d\n", onward->index);
  return true;
}

bool ChainTargets(LinearNode* jump, const FirstCode& firstCode) {
  bool changed = false;
  ForEachJumpTarget(jump, [&](CodeLabel*& label) {
    if (jump->kind != Switch || &label != &jump->switchInfo->defaultLabel)
      changed |= IroJump_ChainTarget(label, firstCode);
  });
  return changed;
}

bool RemoveGotoNext(LinearNode* jump, const FirstCode& firstCode) {
  if (firstCode.Of(jump->label) != firstCode.Of(jump->block->next)) return false;
  IroDump_Log("Removing goto next at %d\n", jump->index);
  IroUtil_DeleteNode(jump);
  return true;
}

// `if (c) goto L; goto M; L:` becomes `if (!c) goto M; L:`.
bool RemoveBranchAroundGoto(LinearNode* jump, const FirstCode& firstCode) {
  LinearNode* skipped = jump->next;
  while (skipped->kind == Nop) skipped = skipped->next;
  if (skipped->kind != Goto || firstCode.Of(jump->label) != firstCode.Of(skipped->block->next))
    return false;
  IroDump_Log("Removing branch around goto at %d\n", jump->index);
  jump->kind = jump->kind == If ? IfNot : If;
  jump->label = skipped->label;
  IroUtil_DeleteNode(skipped);
  return true;
}

// The blocks that can be reached from the entry or from a label that exception tables may name.
uint32_t VisitNeededBlocks() {
  const uint32_t visit = IroFlowgraph_NewVisit();
  std::vector<FlowNode*> waiting;
  for (FlowNode* block : gIro.blocks) {
    if (block->reached)
      block->visit = visit;
    else if (block->isExternalEntry)
      waiting.push_back(block);
  }
  while (!waiting.empty()) {
    FlowNode* block = waiting.back();
    waiting.pop_back();
    if (std::exchange(block->visit, visit) != visit)
      waiting.insert(waiting.end(), block->succ.begin(), block->succ.end());
  }
  return visit;
}

bool EmptyBlock(FlowNode* block) {
  bool changed = false;
  for (LinearNode* node : NodesOf(block)) {
    if (node->kind == Nop || node->kind == End) continue;
    IroUtil_DeleteNode(node);
    changed = true;
  }
  block->throwingCall = nullptr;
  if (changed) IroDump_Log("Removing unreachable code at: %d\n", block->id);
  return changed;
}

}  // namespace

bool IRO_DoJumpChaining() {
  FirstCode firstCode;
  for (const FlowNode* block : gIro.blocks | std::views::reverse) firstCode.Find(block);
  bool changed = false;
  for (bool again = true; std::exchange(again, false); changed |= again) {
    for (const FlowNode* block : gIro.blocks) again |= ChainTargets(block->last, firstCode);
  }
  return Finish(changed);
}

bool IRO_RemoveUnreachable() {
  const uint32_t needed = VisitNeededBlocks();
  bool changed = false;
  for (FlowNode* block : gIro.blocks) {
    if (block->visit != needed) changed |= EmptyBlock(block);
  }
  return Finish(changed);
}

// Going backward, a jump sees what has been removed behind it. A label above it has no first code
// yet, and so is never taken for the next.
bool IRO_RemoveRedundantJumps() {
  FirstCode firstCode;
  bool changed = false;
  for (const FlowNode* block : gIro.blocks | std::views::reverse) {
    if (block->last->kind == Goto)
      changed |= RemoveGotoNext(block->last, firstCode);
    else if (block->last->IsConditionalJump())
      changed |= RemoveBranchAroundGoto(block->last, firstCode);
    firstCode.Find(block);
  }
  return Finish(changed);
}

bool IRO_RemoveLabels() {
  bool changed = false;
  for (const FlowNode* block : gIro.blocks) {
    if (block->first->kind != Label || block->jumpedTo) continue;
    IroUtil_DeleteNode(block->first);
    changed = true;
  }
  return changed;
}
