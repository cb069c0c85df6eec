// What the optimizer asks of the code generator that it works for. Each compiler defines all of it.
#pragma once

#include <cstdint>
#include <span>

struct ExprNode;
struct LinearNode;

struct OptimizerTraits {
  // The code generator evaluates operands in the order of the linear code, which it reads from the
  // swap flags and positions of the rebuilt trees. Assignments are then ordered by cost like other
  // operators, `<=` takes its left operand first and `>=` its right.
  bool followsLinearOrder;
};

extern const OptimizerTraits kOptimizerTarget;

// Whether an address can absorb this multiplication or shift as a scaled index.
bool IrOptimizer_IsScaledIndex(const LinearNode* node);
// The same, of a tree's node.
bool IrOptimizer_IsScaledIndex(const ExprNode* e);
// Stores for each step which of the call's arguments is evaluated in it.
void IroTarget_ArgumentOrder(const ExprNode* call, std::span<int32_t> order);
// Reshapes, in place, an EADD that is about to be used as an address.
void IroTarget_ReassociateAddress(ExprNode* sum);
// Readies for selection the tree of a statement that the annotation walk has just taken over, while
// its nodes are still in the cache.
void IroTarget_PrepareTakenTree(ExprNode* tree);
