// The x86's answers to the intermediate-code optimizer.

#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroUtil.h"
#include "compiler/x86/selection/Selection.h"

namespace {

// An index register is scaled by 1, 2, 4 or 8.
constexpr int kMaxScaleShift = 3;

}  // namespace

const OptimizerTraits kOptimizerTarget = {.followsLinearOrder = true};

bool IrOptimizer_IsScaledIndex(const LinearNode* node) {
  if (node->kind != LinearKind::Binary || node->type->size > kPointerSize ||
      !IroUtil_IsIntConstant(node->right))
    return false;
  if (node->op == ESHL) return node->right->expr->intValue.Unsigned() <= kMaxScaleShift;
  const int shift = IroUtil_PowerOfTwo(node->right);
  return node->op == EMUL && shift >= 1 && shift <= kMaxScaleShift;
}

void IroTarget_ArgumentOrder(const ExprNode* call, std::span<int32_t> order) {
  NewCG_ArgumentOrder(call, order);
}

void IroTarget_ReassociateAddress(ExprNode* sum) { NewCG_ReassociateAddress(sum); }
