// The PowerPC's answers to the intermediate-code optimizer. It has no scaled addresses, and its
// selector chooses the order of operands itself.

#include <numeric>

#include "compiler/optimizer/IroTarget.h"

const OptimizerTraits kOptimizerTarget = {.followsLinearOrder = false};

bool IrOptimizer_IsScaledIndex(const LinearNode*) { return false; }
bool IrOptimizer_IsScaledIndex(const ExprNode*) { return false; }

void IroTarget_ArgumentOrder(const ExprNode*, std::span<int32_t> order) {
  std::iota(order.rbegin(), order.rend(), 0);
}

void IroTarget_ReassociateAddress(ExprNode*) {}
void IroTarget_PrepareTakenTree(ExprNode*) {}
