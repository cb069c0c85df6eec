// Tells whether a value that was computed earlier still holds.
//
// A clock ticks as a pass goes through the code, and each variable, like memory as a whole, is
// stamped with the time of its last change. A value is available as long as nothing that it was
// computed from bears a later stamp. So a change costs one store, however many values it spoils.
#pragma once

#include <functional>

#include "compiler/optimizer/IroUtil.h"

// The time of the last change to a variable, by name or through a pointer.
inline Stamp IroVars_ChangedAt(const IroVar* var) {
  return var->IsAliased() && gIro.clobberedAt > var->changedAt ? gIro.clobberedAt : var->changedAt;
}

// Calls `visit(Stamp&)` for the stamp of everything that the node itself may change.
template <typename Visitor>
void IroVars_KilledByNode(const LinearNode* node, Visitor&& visit) {
  const bool assigns = IroUtil_IsAssignment(node);
  if (!assigns && !node->IsCall()) return;
  IroVar* var = assigns ? IroUtil_AccessedVar(node->left) : nullptr;
  visit(var ? var->changedAt : gIro.clobberedAt);
  if (!var || var->IsAliased()) visit(gIro.memoryChangedAt);
}

// Fills in `hash`, `changedAt`, `canTrap` and `notSuitable` for every node of the tree.
void IroCSE_ScanExpr(LinearNode* root);

// Whether the node's value is worth keeping in a temporary.
bool IroCSE_IsCandidate(const LinearNode* node);

// Visits the reached statements so that, at each, the stamps tell what may have changed since any
// statement that dominates it. It goes down the dominator tree. Where paths join it stamps what
// they change, and on the way back up it undoes what a subtree did.
class AvailabilityWalk {
 public:
  enum class Reach : uint8_t { Block, Function };

  // The statement's operands change things after `before`, and its root does at `after`.
  struct Span {
    Stamp before;
    Stamp after;
  };

  // The visitor is called when the operands' changes are stamped and the root's is not. It may
  // rewrite the operands.
  void Run(Reach reach, const std::function<void(LinearNode* root, Span span)>& visit);

  // Whether a value is available that was computed at one time from things last changed at another.
  bool IsAvailable(Stamp computedAt, Stamp changedAt) const {
    return computedAt >= changedAt && computedAt >= forgottenAt_;
  }

  // Assigns to a slot for as long as the walk stays in what the present block dominates.
  void Set(uint32_t& slot, uint32_t value) { undo_.push_back({&slot, std::exchange(slot, value)}); }

 private:
  struct Undo {
    uint32_t* slot;
    uint32_t value;
  };

  void StampChanges(const LinearNode* node);
  bool StampPathsTo(FlowNode* join);
  void UndoTo(size_t count);

  std::vector<Undo> undo_;
  std::vector<FlowNode*> waiting_;
  Stamp forgottenAt_ = 0;
};
