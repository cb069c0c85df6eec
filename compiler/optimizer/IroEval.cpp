// Folds operators on integer constants in the linear code, and the jumps that test constants.

#include <optional>

#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

// Replaces operators on integer constants by their results, and conditional jumps on constants by
// a Goto or a Nop. Operand values are first normalized to an integer type, chosen by the kind of
// operator, and the signedness of that type selects between signed and unsigned arithmetic.
// IroEval_FoldNode changes one node in place, and an evaluator that returns nullopt leaves it as
// it was. IRO_EvaluateConditionals works on blocks, and links them anew when a jump has changed.
CInt64 IroEval_ConvertConstant(const LinearNode* constant, const TypeRecord* type) {
  const CInt64 value = constant->expr->intValue;
  return IroUtil_IsIntegerType(type) ? CMachine_NormalizeIntConst(type, value) : value;
}

CInt64 ValueOf(const LinearNode* constant) {
  return IroEval_ConvertConstant(constant, constant->type);
}

std::optional<CInt64> EvaluateUnary(const LinearNode* node) {
  const CInt64 value = ValueOf(node->left);
  switch (node->op) {
    case ETYPCON: return value;
    case ELOGNOT: return CInt64_Not(value);
    case EBINNOT: return CInt64_Inv(value);
    case EMONMIN: return CInt64_Neg(value);
    default: return std::nullopt;
  }
}

// Both sides are taken in the left operand's type, since the node's own type is that of the
// result. For -1 < 1 a signed type gives true; an unsigned one sees -1 as a huge value and gives
// false.
bool EvaluateComparison(const LinearNode* node) {
  const TypeRecord* type = node->left->type;
  const CInt64 a = ValueOf(node->left), b = IroEval_ConvertConstant(node->right, type);
  const int order = CParser_IsUnsignedType(type) ? CInt64_CompareU(a, b) : CInt64_Compare(a, b);
  switch (node->op) {
    case ELESS: return order < 0;
    case EGREATER: return order > 0;
    case ELESSEQU: return order <= 0;
    case EGREATEREQU: return order >= 0;
    case EEQU: return order == 0;
    default: return order != 0;
  }
}

// A division by zero is left for the program to run into.
std::optional<CInt64> EvaluateBinary(const LinearNode* node) {
  if (IsComparisonKind(node->op)) return EvaluateComparison(node);
  const bool isUnsigned = CParser_IsUnsignedType(node->type);
  const CInt64 a = IroEval_ConvertConstant(node->left, node->type);
  const CInt64 b = IroEval_ConvertConstant(node->right, node->type);
  // The converted divisor is tested, so 256 counts as zero when the node's type has 8 bits.
  if ((node->op == EDIV || node->op == EMODULO) && b.IsZero()) return std::nullopt;
  switch (node->op) {
    case EMUL: return CInt64_Mul(a, b);
    case EDIV: return isUnsigned ? CInt64_DivU(a, b) : CInt64_Div(a, b);
    case EMODULO: return isUnsigned ? CInt64_ModU(a, b) : CInt64_Mod(a, b);
    case EADD: return CInt64_Add(a, b);
    case ESUB: return CInt64_Sub(a, b);
    case ESHL: return CInt64_Shl(a, b);
    case ESHR: return isUnsigned ? CInt64_ShrU(a, b) : CInt64_Shr(a, b);
    case EAND: return CInt64_And(a, b);
    case EXOR: return CInt64_Xor(a, b);
    case EOR: return CInt64_Or(a, b);
    default: return std::nullopt;
  }
}

void FoldToFloating(LinearNode* conversion) {
  const CInt64 value = ValueOf(conversion->left);
  // The operand's type decides, not the result's: 64 one bits become about 1.8e19 if unsigned, and
  // -1.0 if signed.
  const double converted = CParser_IsUnsignedType(conversion->left->type) ? CInt64_ToDoubleU(value)
                                                                          : CInt64_ToDouble(value);
  IroUtil_BecomeConstant(conversion, CExpr_NewFloatConstNode(conversion->type, converted));
}

// The code generators look for a constant on the right.
void SwapIfCommutative(LinearNode* node) {
  const ExprKind op = node->op;
  // This relies on the order of ExprKind: a kind added between EEQU and EOR would count as
  // commutative.
  const bool commutes = op == EMUL || op == EADD || IsKindBetween(op, EEQU, EOR);
  // With unlike types a swap could change the meaning, as a comparison takes its type from the
  // left operand.
  if (!commutes || !IroUtil_TypesMatch(node->left->type, node->right->type)) return;
  std::swap(node->left, node->right);
  // The flag is flipped with the operands, so that they are still evaluated in the same order.
  node->rightFirst = !node->rightFirst;
}

}  // namespace

void IroEval_FoldNode(LinearNode* node) {
  if (node->kind != LinearKind::Unary && node->kind != LinearKind::Binary) return;
  if (!IroUtil_IsIntConstant(node->left)) return;
  // `3 + x` becomes `x + 3`. The check above then stops at x, so a later run does not swap it
  // back.
  if (node->right && !IroUtil_IsIntConstant(node->right)) return SwapIfCommutative(node);
  // This must precede the next check, which turns away floating results.
  if (node->op == ETYPCON && IsFloating(node->type)) return FoldToFloating(node);
  if (!IroUtil_IsIntegerType(node->type)) return;
  if (const auto value = node->right ? EvaluateBinary(node) : EvaluateUnary(node))
    IroUtil_BecomeIntConstant(node, *value);
}

void IroEval_FoldConstants() {
  for (LinearNode* node : AllNodes()) IroEval_FoldNode(node);
}

bool IRO_EvaluateConditionals() {
  bool changed = false;
  for (const FlowNode* block : gIro.blocks) {
    // A conditional jump ends its block, so looking at the last node finds them all.
    LinearNode* jump = block->last;
    if (!jump->IsConditionalJump() || !IroUtil_IsIntConstant(jump->left)) continue;
    // With constant 0, IfNot is taken and If is not; with 5 it is the other way round.
    const bool taken = ValueOf(jump->left).IsZero() == (jump->kind == LinearKind::IfNot);
    IroUtil_DeleteNode(std::exchange(jump->left, nullptr));
    // The node stays as the block's last one, and a Nop falls through to the next block.
    jump->kind = taken ? LinearKind::Goto : LinearKind::Nop;
    changed = true;
  }
  if (changed) IroFlowgraph_BuildEdges();
  return changed;
}
