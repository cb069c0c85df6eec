// Folds the constants that inline expansion puts in the place of arguments. Nothing is reported:
// the source was valid as written, and what can't be folded is left to run time.
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/inlining/TreeCopier.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// An EINTCONST may also have a type that is neither integral nor an enum. Such a node fails this
// test and stays out of integer arithmetic, yet IsConstant accepts it, so its truth can still be
// folded.
bool IsInteger(const ExprNode* e) { return e->kind == EINTCONST && IsIntegralOrEnum(e->type); }
bool IsConstant(const ExprNode* e) { return e->kind == EINTCONST || e->kind == EFLOATCONST; }

ExprNode* NewTruth(const ExprNode* like, bool value) {
  return CExpr_NewIntConstNode(like->type, value);
}

// `value` as the 0 or 1 that `like` would have yielded.
ExprNode* CInline_FoldToBool(ExprNode* value, const ExprNode* like) {
  if (IsConstant(value)) return NewTruth(like, !CExpr_IsConstZero(value));
  // The value must still be computed, so it is wrapped in two negations: 7 becomes 0, then 1. Both
  // nodes get the type of `like`.
  for (int i = 0; i < 2; ++i) {
    value = CExpr_NewUnaryNode(value, ELOGNOT);
    value->type = like->type;
  }
  return value;
}

ExprNode* FoldLogical(ExprNode* e) {
  // The truth of an operand that settles the result.
  const bool decisive = e->kind == ELOR;
  // With a constant on the left, the right operand is either never evaluated or alone gives the
  // result: `0 && f()` becomes 0, while `1 && x` becomes the truth of x.
  if (IsConstant(e->left)) {
    const bool truth = !CExpr_IsConstZero(e->left);
    return truth == decisive ? NewTruth(e, truth) : CInline_FoldToBool(e->right, e);
  }
  // A constant on the right can go only if it doesn't settle the result. `x && 1` becomes the
  // truth of x, but `f() && 0` stays whole, because f must still be called.
  if (IsConstant(e->right) && !CExpr_IsConstZero(e->right) != decisive)
    return CInline_FoldToBool(e->left, e);
  return e;
}

ExprNode* FoldUnary(ExprNode* e, TokenCode op) {
  const ExprNode* operand = e->operand;
  // An enum is evaluated in its underlying type, while the new node keeps the type of the
  // expression.
  if (IsInteger(operand) && IsIntegralOrEnum(e->type)) {
    return CExpr_NewInt64ConstNode(
        e->type, CMachine_EvalUnaryIntConst(StripEnum(e->type), op, operand->intValue));
  }
  if (operand->kind != EFLOATCONST) return e;
  return CExpr_NewFloatConstNode(e->type,
                                 CMachine_EvalUnaryFloatConst(e->type, op, operand->floatValue));
}

ExprNode* FoldConversion(ExprNode* e) {
  const ExprNode* from = e->operand;
  if (!IsArithmetic(e->type) || !(IsInteger(from) || from->kind == EFLOATCONST)) return e;
  if (IsFloating(e->type)) {
    double value = IsInteger(from) ? CMachine_IntToFloatConst(StripEnum(from->type), from->intValue)
                                   : from->floatValue;
    // Rounding makes the constant hold no more precision than the target type: as an IEEE single,
    // 16777217 becomes 16777216.
    return CExpr_NewFloatConstNode(e->type, CMachine_RoundFloatConst(e->type, value));
  }
  const TypeRecord* type = StripEnum(e->type);
  return CExpr_NewInt64ConstNode(e->type, IsInteger(from)
                                              ? CMachine_NormalizeIntConst(type, from->intValue)
                                              : CMachine_FloatToIntConst(type, from->floatValue));
}

ExprNode* FoldBinary(ExprNode* e) {
  const TokenCode op = CExpr_OperatorToken(e->kind);
  const ExprNode* left = e->left;
  const ExprNode* right = e->right;
  // Division by a constant zero stays in the tree, for floating operands as well as integers.
  if ((e->kind == EDIV || e->kind == EMODULO) && CExpr_IsConstZero(right)) return e;
  const bool compares = IsComparisonKind(e->kind);
  // A comparison is carried out in the type of its operands, which its own result type doesn't
  // tell.
  const TypeRecord* type = StripEnum(compares ? left->type : e->type);
  if (IsInteger(left) && IsInteger(right) && IsIntegral(type)) {
    return CExpr_NewInt64ConstNode(
        e->type, CMachine_EvalBinaryIntConst(type, left->intValue, op, right->intValue));
  }
  if (left->kind != EFLOATCONST || right->kind != EFLOATCONST) return e;
  if (compares)
    return NewTruth(e, CMachine_CompareFloatConst(type, left->floatValue, op, right->floatValue));
  return CExpr_NewFloatConstNode(
      e->type, CMachine_EvalBinaryFloatConst(type, left->floatValue, op, right->floatValue));
}

ExprNode* FoldConditional(ExprNode* e) {
  if (!IsConstant(e->cond.condition)) return e;
  ExprNode* chosen = CExpr_IsConstZero(e->cond.condition) ? e->cond.whenFalse : e->cond.whenTrue;
  // The arm not chosen is dropped. The chosen one takes on the type of the whole conditional,
  // which the surrounding tree expects, unless either is void.
  return IsVoid(e->type) || IsVoid(chosen->type) ? chosen : CInline_Retype(chosen, e->type);
}

}  // namespace

ExprNode* CInline_FoldExpression(ExprNode* e) {
  CError_CheckNesting();
  // Operands are folded first, so constants travel upwards: in `1 + 2 * 3` the product becomes 6
  // and then the sum 7. The result may be a different node, so callers must store what is
  // returned.
  ForEachOperand(e, [](ExprNode*& operand) { operand = CInline_FoldExpression(operand); });
  switch (e->kind) {
    case EMONMIN: return FoldUnary(e, '-');
    case EBINNOT: return FoldUnary(e, '~');
    case ELOGNOT: return IsConstant(e->operand) ? NewTruth(e, CExpr_IsConstZero(e->operand)) : e;
    case ETYPCON: return FoldConversion(e);
    case ELAND:
    case ELOR: return FoldLogical(e);
    case ECOND: return FoldConditional(e);
    default: break;
  }
  const bool isOperator = IsKindBetween(e->kind, EMUL, EOR);
  return isOperator && IsConstant(e->left) && IsConstant(e->right) ? FoldBinary(e) : e;
}
