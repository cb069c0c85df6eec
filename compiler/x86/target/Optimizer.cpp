// The x86's answers to the intermediate-code optimizer.

#include <bit>

#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroUtil.h"
#include "compiler/x86/selection/Selection.h"

namespace {

// An index register is scaled by 1, 2, 4 or 8.
constexpr int kMaxScaleShift = 3;

// The factor of a multiplication or the count of a shift, an integer constant.
bool ScalesIndex(ExprKind op, const TypeRecord* type, const ExprNode* factor) {
  if (type->size > kPointerSize) return false;
  const uint64_t value = factor->intValue.Unsigned();
  if (op == ESHL) return value <= kMaxScaleShift;
  return op == EMUL && std::has_single_bit(value) && value >= 2 && value <= 1u << kMaxScaleShift;
}

}  // namespace

const OptimizerTraits kOptimizerTarget = {.followsLinearOrder = true};

bool IrOptimizer_IsScaledIndex(const LinearNode* node) {
  return node->kind == LinearKind::Binary && IroUtil_IsIntConstant(node->right) &&
         ScalesIndex(node->op, node->type, node->right->expr);
}

bool IrOptimizer_IsScaledIndex(const ExprNode* e) {
  return (e->kind == EMUL || e->kind == ESHL) && e->right->kind == EINTCONST &&
         ScalesIndex(e->kind, e->type, e->right);
}

void IroTarget_ArgumentOrder(const ExprNode* call, std::span<int32_t> order) {
  NewCG_ArgumentOrder(call, order);
}

void IroTarget_ReassociateAddress(ExprNode* sum) { NewCG_ReassociateAddress(sum); }

void IroTarget_PrepareTakenTree(ExprNode* tree) { NewCG_PrepareTakenTree(tree); }
