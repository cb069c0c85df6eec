// Comparisons, the logical operators and the conditional operator.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Brings two operands to a common type, folds what constants decide, and builds a node for the
// rest. A comparison is sorted by its operands: pointers first, then equality of member pointers,
// then arithmetic. The balancing helpers take the operands by reference and can replace or retype
// them, so the node is built from the variables as they stand after the call. Where the result is
// known but an operand still has to be evaluated, the fold keeps that operand, for instance on the
// left of a comma.
bool IsEquality(ExprKind kind) { return kind == EEQU || kind == ENOTEQU; }

ExprNode* NewTruthValue(bool value) {
  return CExpr_NewIntConstNode(CParser_GetBoolResultType(), value);
}

ExprNode* NewLogicalNode(ExprNode* left, ExprNode* right, ExprKind kind) {
  return CExpr_SetLogicalResultType(CExpr_NewBinaryNode(left, right, kind));
}

ExprNode* NewLogicalNot(ExprNode* operand) {
  return CExpr_SetLogicalResultType(CExpr_NewUnaryNode(operand, ELOGNOT));
}

// 1 when the value is not zero, else 0.
ExprNode* TruthOf(ExprNode* e) {
  if (CExpr_IsKnownNonZero(e)) return NewTruthValue(true);
  if (CExpr_IsConstZero(e)) return NewTruthValue(false);
  // A logical node already gives 0 or 1. Anything else is negated twice: 5 becomes 0 and then 1.
  return IsLogicalKind(e->kind) ? e : NewLogicalNot(NewLogicalNot(e));
}

// An operand of `!`, `&&` or `||`, as something that can be compared with zero.
ExprNode* TestedOperand(ExprNode* e) {
  if (IsScalar(e->type)) return e;
  // These are converted to a condition first; a type that is neither these nor scalar is an error.
  if (IsEnum(e->type) || IsMemberPointer(e->type)) return CExpr2_ConvertCondition(e, false, false);
  return ErrorExpression(ErrorCode::IllegalOperand);
}

// Gives a constant the type of the operand it is compared with, if that can't change the result.
bool NarrowConstant(ExprKind kind, ExprNode* constant, const ExprNode* other) {
  // With two constants there is nothing to gain, since the comparison is folded after the usual
  // conversions.
  if (constant->kind != EINTCONST || other->kind == EINTCONST) return false;
  // Changes the node itself, so the constant stays promoted even if the function then returns
  // false.
  CExpr_PromoteIntegral(constant);
  if (constant->type->size < other->type->size) return false;
  // An unsigned constant makes the comparison unsigned, and giving it a signed type would change
  // the order. For a signed char holding -1, `c < 5u` is false because -1 becomes a huge value,
  // but as a signed comparison it would be true. Equality has no order to lose, so the check below
  // is enough for it.
  if (!IsEquality(kind) && CParser_IsUnsignedType(constant->type) &&
      !CParser_IsUnsignedType(other->type)) {
    return false;
  }

  const CInt64 narrow = other->type == &TypeBool
                            ? CInt64(!constant->intValue.IsZero())
                            : CMachine_NormalizeIntConst(other->type, constant->intValue);
  // The constant must survive the way to the narrow type and back. For an 8-bit unsigned operand
  // 100 stays 100 and is accepted, but 300 becomes 44 and is refused. For bool every non-zero
  // value becomes 1, so 1 is accepted and 2 isn't.
  if (CMachine_NormalizeIntConst(constant->type, narrow) != constant->intValue) return false;
  CExpr_ForgetConstObject(constant)->intValue = narrow;
  constant->type = other->type;
  return true;
}

// A narrow unsigned bit-field is promoted even if both types are equal, because the balancing
// stops at equal types. A 3-bit field then compares as an int, and `f > -1` is true.
ExprNode* ComparedOperand(ExprNode* e) {
  if (!IsNumeric(e->type)) e = CExpr_ConvertEnumToInt(e);
  return CExpr_IsNarrowUnsignedBitfield(e) ? CExpr_PromoteIntegral(e) : e;
}

// True for types such as int and long where both have 4 bytes, which compare alike without a
// conversion. Bool is left out although its size can match that of a char.
bool HaveSameRepresentation(const TypeRecord* a, const TypeRecord* b) {
  return a->size == b->size && a != &TypeBool && b != &TypeBool &&
         CParser_IsUnsignedType(a) == CParser_IsUnsignedType(b);
}

ExprNode* MakeArithmeticComparison(ExprKind kind, ExprNode* left, ExprNode* right) {
  // Makes the types agree, so below the type of the left operand speaks for both.
  CExpr_BalanceComparisonOperands(kind, left, right);
  const TokenCode op = CExpr_OperatorToken(kind);
  if (left->kind == EINTCONST && right->kind == EINTCONST) {
    return NewTruthValue(
        !CMachine_EvalBinaryIntConst(left->type, left->intValue, op, right->intValue).IsZero());
  }
  if (left->kind == EFLOATCONST && right->kind == EFLOATCONST) {
    return NewTruthValue(
        CMachine_CompareFloatConst(left->type, left->floatValue, op, right->floatValue));
  }

  ExprNode* node = NewLogicalNode(left, right, kind);
  // The operands of `==` and `!=` can change places freely. An order comparison would need its
  // operator turned round as well, so it goes to the fold for unsigned operands instead.
  if (IsEquality(kind)) {
    CExpr_OrderCommutativeOperands(node);
    return node;
  }
  // The flags split the operator in two: `<` is (true, false), `<=` is (true, true), `>` is
  // (false, false) and `>=` is (false, true).
  return CExpr_FoldUnsignedZeroComparison(node, kind == ELESS || kind == ELESSEQU,
                                          kind == ELESSEQU || kind == EGREATEREQU);
}

bool AreObjCCompatible(const ExprNode* a, const ExprNode* b) {
  return gOptions.objective_c && CObjC_IsCompatibleObjectPointer(a->type, b->type);
}

// Replaces the first operand if its class derives from that of the other, and otherwise leaves it
// alone. Both must point to classes, which UnifyClassPointers checks first.
bool ConvertIfDerived(ExprNode*& derived, const ExprNode* base) {
  ClassType* from = PointedClass(derived->type);
  ClassType* to = PointedClass(base->type);
  if (!CClass_IsBaseClass(from, to, false, true)) return false;
  derived = CExpr_RetypeAddress(CExpr_ConvertClassPointerOrNull(derived, from, to), to);
  return true;
}

// Brings two pointers to one type, by converting one to a derived class; false if there is none.
bool UnifyClassPointers(ExprNode*& left, ExprNode*& right) {
  // The second direction is tried if the first fails, so at most one operand is converted.
  return PointedClass(left->type) && PointedClass(right->type) &&
         (ConvertIfDerived(left, right) || ConvertIfDerived(right, left));
}

// The conditional operator.

ExprNode* NullPointerOf(TypeRecord* type) {
  // The zero is an unsigned long before it becomes a pointer, the same form that a pointer
  // comparison gives its null.
  return CExpr_NewConversionNode(CExpr_NewIntConstNode(&TypeULong, 0), type);
}

TypeRecord* BalancePointerResults(ExprNode*& whenTrue, ExprNode*& whenFalse) {
  // BalanceResults has found that whenTrue is a pointer. A null constant on the other side takes
  // its type, so `c ? p : 0` has the type of `p`.
  if (IsNullConstant(whenFalse)) whenFalse = NullPointerOf(whenTrue->type);
  if (!IsPointer(whenFalse->type)) return nullptr;
  if (IsVoid(PointeeOf(whenFalse->type))) return whenFalse->type;
  if (CParser_IsCompatibleType(whenTrue->type, whenFalse->type)) return whenTrue->type;
  // Whichever side was converted, both now point to the base class, so the type of whenTrue is the
  // common one.
  if (UnifyClassPointers(whenTrue, whenFalse)) return whenTrue->type;
  return AreObjCCompatible(whenTrue, whenFalse) ? CObjC_GetIdType(true) : nullptr;
}

TypeRecord* BalanceArithmeticResults(ExprNode*& whenTrue, ExprNode*& whenFalse) {
  // The mirror of the null case for pointers: in `c ? 0 : p` the zero becomes a null pointer of
  // the type of `p`.
  if (IsPointer(whenFalse->type) && IsIntConstZero(whenTrue)) {
    whenTrue = NullPointerOf(whenFalse->type);
  } else if (whenTrue->type != whenFalse->type || CExpr_IsNarrowUnsignedBitfield(whenTrue) ||
             CExpr_IsNarrowUnsignedBitfield(whenFalse) ||
             (!gOptions.cplusplus && whenTrue->type->size < TypeInt.size)) {
    // Equal types skip this unless a narrow bit-field needs promoting or the language is C. There
    // `c ? ch1 : ch2` with two chars is an int, while in C++ it stays a char.
    CExpr_UsualArithmeticConversions(whenTrue, whenFalse);
  }
  return whenTrue->type;
}

// Converts both results to the type of the whole, and returns that; null when there is none.
TypeRecord* BalanceResults(ExprNode*& whenTrue, ExprNode*& whenFalse) {
  TypeRecord* type = whenTrue->type;
  if (IsArithmetic(type)) return BalanceArithmeticResults(whenTrue, whenFalse);
  if (IsPointer(type)) return BalancePointerResults(whenTrue, whenFalse);
  // Void, structures, classes and member pointers need compatible types on both sides. Of these,
  // member pointers alone are converted when the types differ.
  if (!IsVoid(type) && !IsStructOrClass(type) && !IsMemberPointer(type)) return nullptr;
  if (CParser_IsCompatibleType(type, whenFalse->type)) return type;
  if (!IsMemberPointer(type) || !IsMemberPointer(whenFalse->type)) return nullptr;

  // Converts just the first result, towards the type of the second.
  whenTrue = CExpr_ConvertMemberPointer(whenTrue, type->As<MemberPointerType>(),
                                        whenFalse->type->As<MemberPointerType>());
  return whenFalse->type;
}

}  // namespace

void CExpr_BalanceComparisonOperands(ExprKind kind, ExprNode*& left, ExprNode*& right) {
  left = ComparedOperand(left);
  right = ComparedOperand(right);
  // Equal types are compared as they are. Two unsigned chars need no promotion, because widening
  // them wouldn't change their order.
  if (left->type == right->type) return;

  if (IsIntegral(left->type) && IsIntegral(right->type)) {
    if (HaveSameRepresentation(left->type, right->type)) {
      // Retyping the node is enough, since the bits mean the same in both types.
      left->type = right->type;
      return;
    }
    // Tries to fit a constant to the other operand before widening that operand. In `c == 100`
    // with an unsigned char `c`, the 100 becomes an unsigned char and `c` is compared without a
    // conversion.
    if (NarrowConstant(kind, right, left) || NarrowConstant(kind, left, right)) return;
  }
  CExpr_UsualArithmeticConversions(left, right);
}

// The operands must be balanced, as the type of the left one alone is tested. `u < 0` is known to
// be false and `u >= 0` to be true; the comma there keeps the comparison, and with it the
// evaluation of `u`.
ExprNode* CExpr_FoldUnsignedZeroComparison(ExprNode* node, bool isLess, bool isOrEqual) {
  if (!CParser_IsUnsignedType(node->left->type)) return node;
  // With the zero on the left the direction is turned round: `0 < u` reads as `u > 0`. Whether
  // equality counts stays the same.
  if (IsIntConstZero(node->left))
    isLess = !isLess;
  else if (!IsIntConstZero(node->right))
    return node;

  // Now the comparison reads `u < 0`, `u <= 0`, `u > 0` or `u >= 0`.
  if (isLess != isOrEqual) return CExpr_NewCommaNode(node, NewTruthValue(isOrEqual));
  // Two cases are left. `u <= 0` holds just for zero and becomes `==`, and `u > 0` becomes `!=`.
  node->kind = isLess ? EEQU : ENOTEQU;
  CExpr_OrderCommutativeOperands(node);
  return node;
}

ExprNode* CExpr_MakePointerComparison(ExprKind kind, ExprNode* left, ExprNode* right) {
  // Refers to the parameter itself, so a null put into `other` below ends up in the node that is
  // built at the end.
  ExprNode*& other = IsPointer(left->type) ? right : left;
  if (IsPointer(other->type)) {
    // The tests run from left to right, and the second can convert an operand. A mismatch is
    // reported, but a comparison node is still built.
    if (!CParser_IsCompatibleType(left->type, right->type) && !UnifyClassPointers(left, right) &&
        !AreObjCCompatible(left, right)) {
      ReportTypeMismatch(left, right);
    }
  } else if (IsEquality(kind) && (IsIntegral(other->type) || IsNullConstant(other))) {
    // Under `==` and `!=` an integer has to be the constant 0. After the error it is replaced by 0
    // too, so the node stays well formed.
    if (!IsIntConstZero(other)) CError_Error(ErrorCode::IllegalOperand);
    other = CExpr_NewIntConstNode(&TypeULong, 0);
  } else {
    ReportTypeMismatch(left, right);
  }
  return NewLogicalNode(left, right, kind);
}

ExprNode* CExpr_MakeComparison(ExprKind kind, ExprNode* left, ExprNode* right) {
  // One pointer is enough to choose this path, so that `p == 0` and `0 == p` are both treated as
  // comparisons with null.
  if (IsPointer(left->type) || IsPointer(right->type))
    return CExpr_MakePointerComparison(kind, left, right);
  if (IsEquality(kind) && (IsMemberPointer(left->type) || IsMemberPointer(right->type)))
    return CExpr_MakeMemberPointerEquality(kind, left, right);
  return MakeArithmeticComparison(kind, left, right);
}

ExprNode* CExpr_MakeLogical(ExprKind kind, ExprNode* left, ExprNode* right) {
  left = TestedOperand(left);
  right = TestedOperand(right);

  // A zero decides `&&` and a non-zero value `||`; the opposite leaves it to the other operand.
  const bool isOr = kind == ELOR;
  const auto decides = isOr ? CExpr_IsKnownNonZero : CExpr_IsConstZero;
  const auto isNeutral = isOr ? CExpr_IsConstZero : CExpr_IsKnownNonZero;
  // The right operand is dropped here, because `&&` and `||` wouldn't evaluate it at run time
  // either.
  if (decides(left)) return NewTruthValue(isOr);
  if (isNeutral(left)) return TruthOf(right);
  if (isNeutral(right)) return TruthOf(left);
  if (!decides(right)) return NewLogicalNode(left, right, kind);
  // The right operand decides the result, but the left one comes first and still has to be
  // evaluated. `x || 1` stays an ELOR node, and `x && 0` becomes `(x, 0)`.
  return isOr ? NewLogicalNode(left, NewTruthValue(true), ELOR)
              : CExpr_NewCommaNode(left, NewTruthValue(false));
}

ExprNode* CExpr_MakeLogicalNot(ExprNode* operand) {
  operand = TestedOperand(operand);
  // Folds `!0` to 1 and `!2.5` to 0. Other operands keep a node, even when they are known not to
  // be zero.
  if (operand->kind == EINTCONST || operand->kind == EFLOATCONST)
    return NewTruthValue(CExpr_IsConstZero(operand));
  return NewLogicalNot(operand);
}

ExprNode* CExpr_MakeConditional(ExprNode* condition, ExprNode* whenTrue, ExprNode* whenFalse) {
  if (whenTrue->type != whenFalse->type) CExpr2_TryOperatorOverload(':', whenTrue, whenFalse);
  TypeRecord* type = BalanceResults(whenTrue, whenFalse);
  // After the error the first result stands for the whole expression, so the caller still gets a
  // tree.
  if (!type) {
    ReportTypeMismatch(whenTrue, whenFalse);
    return whenTrue;
  }

  // Beside a temporary an object is copied too, so that a reference can keep whichever is chosen.
  if (IsClass(type) && CExpr2_IsLvalue(whenTrue) != CExpr2_IsLvalue(whenFalse)) {
    ExprNode*& object = CExpr2_IsLvalue(whenTrue) ? whenTrue : whenFalse;
    object = CExpr_MakeTemporaryCopy(type->As<ClassType>(), object);
  }

  // A known condition picks its side after both were balanced, so the side that is dropped still
  // affects the type: `1 ? 1 : 2.0` is a double.
  const bool isTrue = CExpr_IsKnownNonZero(condition);
  if (isTrue || CExpr_IsConstZero(condition)) {
    ExprNode* chosen = isTrue ? whenTrue : whenFalse;
    // Beside a value the chosen object becomes a value too.
    const ExprNode* rejected = isTrue ? whenFalse : whenTrue;
    if (rejected->kind != EINDIRECT && !CExpr_ConstObjectOf(rejected))
      CExpr_ForgetConstObject(chosen);
    // Balancing can give the whole a pointer type that the chosen side doesn't have yet, for
    // example when the other side is a `void *`.
    const bool changesType = IsPointer(type) && !CParser_IsSameType(chosen->type, type);
    return changesType ? CExpr_NewConversionNode(chosen, type) : chosen;
  }

  // Between blocks the choice is one of addresses, and the result is an lvalue.
  if (CExpr_IsBlockValueType(type) && whenTrue->kind == EINDIRECT && whenFalse->kind == EINDIRECT) {
    // The result is const or volatile if either object is, since either can be the one chosen.
    const Qualifiers flags = CVOf(whenTrue) | CVOf(whenFalse);
    // Builds `*(c ? &a : &b)`, so the block isn't copied to make the choice.
    ExprNode* address = CExpr_NewConditionalNode(condition, CExpr_MakeAddressOf(whenTrue),
                                                 CExpr_MakeAddressOf(whenFalse));
    return WithFlags(CExpr_NewIndirectNode(address, type), flags);
  }
  return Retyped(CExpr_NewConditionalNode(condition, whenTrue, whenFalse), type);
}
