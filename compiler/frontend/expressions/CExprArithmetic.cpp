// The arithmetic, shift and bitwise operators, and pointer arithmetic. Each builder converts its
// operands, folds constants and drops operations that change nothing before it makes a node.
#include <algorithm>
#include <cmath>
#include <utility>

#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Builds typed expression nodes for binary operators, with CExpr_MakeBinaryOperation choosing the
// builder by kind. Operands are first brought to a common type, and the later steps rely on that:
// folding computes at the left operand's type, and a dropped operation returns the remaining
// operand as it stands. Pointer builders turn an index into bytes through CExpr_MakeMultiply, then
// try to merge a constant offset into the existing sum. Nodes are often changed in place, so a
// caller must go on with the returned node and not reuse its operands. A constant read from a
// const object keeps a link to that read in `readFrom`, which is cleared before its value changes.
constexpr int kBitsPerInt = 32;
// An element size from here on is a `long`.
constexpr int32_t kLargeElementSize = 0x8000;

// An enumeration that is still being defined has no underlying type yet.
TypeRecord* IntegralTypeOf(TypeRecord* type) {
  TypeRecord* underlying = StripEnum(type);
  return underlying ? underlying : &TypeInt;
}

// Only works out the type and leaves the node alone, so it can also be used to ask what a
// conversion would give. A bit-field narrower than 32 bits goes to `int` even when declared
// unsigned, because `int` holds all its values.
TypeRecord* PromotedTypeOf(const ExprNode* e) {
  TypeRecord* type = IntegralTypeOf(e->type);
  if (RankOf(type) < IntegralKind::Int || CExpr_IsNarrowUnsignedBitfield(e)) return &TypeInt;
  return type;
}

// An arithmetic operand with an enumeration retyped; anything else is reported.
ExprNode* NumericOperand(ExprNode* e) { return IsNumeric(e->type) ? e : CExpr_ConvertEnumToInt(e); }

ExprNode* ConvertUnlessSame(ExprNode* e, TypeRecord* type) {
  return e->type == type ? e : CExpr_ConvertArithmetic(e, type);
}

// Promotion comes first because it reports operands that are neither integers nor enumerations;
// the usual conversions would accept floating ones.
void ConvertIntegralOperands(ExprNode*& left, ExprNode*& right) {
  left = CExpr_PromoteIntegral(left);
  right = CExpr_PromoteIntegral(right);
  CExpr_UsualArithmeticConversions(left, right);
}

// Folds two constants into the left one; false when they aren't both constant.
bool FoldConstants(ExprKind kind, ExprNode* left, const ExprNode* right) {
  if (left->kind != right->kind) return false;
  // The folded value is no longer the one read from the object, so the link has to go before the
  // value is overwritten.
  CExpr_ForgetConstObject(left);
  if (left->kind == EINTCONST) {
    left->intValue = CMachine_EvalBinaryIntConst(left->type, left->intValue,
                                                 CExpr_OperatorToken(kind), right->intValue);
    return true;
  }
  if (left->kind == EFLOATCONST) {
    left->floatValue = CMachine_EvalBinaryFloatConst(left->type, left->floatValue,
                                                     CExpr_OperatorToken(kind), right->floatValue);
    return true;
  }
  return false;
}

ExprNode* NewCommutativeNode(ExprNode* left, ExprNode* right, ExprKind kind) {
  ExprNode* node = CExpr_NewBinaryNode(left, right, kind);
  CExpr_OrderCommutativeOperands(node);
  return node;
}

// An operand that is never evaluated cannot divide at run time, so nothing is reported there.
void ReportDivisionByZero() {
  if (!gExprParser.operandIsUnevaluated) CError_Error(ErrorCode::DivisionByZero);
}

bool IsSignedIntConst(const ExprNode* e) {
  return e->kind == EINTCONST && IsIntegralOrEnum(e->type) &&
         !CParser_IsUnsignedType(IntegralTypeOf(e->type));
}

ExprNode* NegateIntegral(ExprNode* e) {
  if (e->kind != EINTCONST) return CExpr_NewUnaryNode(e, EMONMIN);
  CExpr_ForgetConstObject(e);
  e->intValue = CMachine_EvalUnaryIntConst(e->type, '-', e->intValue);
  return e;
}

// The size of what a pointer steps over; 0, and an error, when that is incomplete.
int32_t ElementSizeOf(const ExprNode* pointer) {
  TypeRecord* element = PointeeOf(pointer->type);
  // Completing the class can fill in its size, which is why the size is tested again afterwards.
  if (element->size == 0) CTemplate_CompleteClassType(element);
  if (element->size == 0) CError_Error(ErrorCode::IllegalType);
  return element->size;
}

// The bytes that `index` elements take; null after an error.
ExprNode* ScaleIndex(const ExprNode* pointer, ExprNode* index) {
  index = CExpr_ToOffsetInteger(index);
  const int32_t size = ElementSizeOf(pointer);
  if (size == 0) return nullptr;
  TypeRecord* sizeType = size < kLargeElementSize ? &TypeInt : &TypeLong;
  // The multiplication folds a constant index and drops a size of 1: index 3 over 4-byte elements
  // becomes the constant 12, while a variable index over bytes stays as it is.
  return CExpr_MakeMultiply(index, CExpr_NewIntConstNode(sizeType, size));
}

ExprNode* NewOffsetNode(ExprNode* pointer, ExprNode* offset, ExprKind kind) {
  return WithFlags(CExpr_NewBinaryNode(pointer, offset, kind), pointer->flags);
}

ExprNode* MakePointerDifference(ExprNode* left, ExprNode* right) {
  const int32_t size = ElementSizeOf(left);
  if (size == 0) return left;
  // Both pointers must step over compatible types, since the one element size taken from the left
  // divides the whole distance.
  if (!CParser_IsCompatibleType(left->type, right->type)) {
    ReportTypeMismatch(left, right);
    return left;
  }
  // The distance in bytes is a plain number, so it becomes a `long` and loses the pointer's flags.
  // Pointers 36 bytes apart over 12-byte elements then give 36 / 12 = 3.
  ExprNode* bytes = WithFlags(Retyped(CExpr_NewBinaryNode(left, right, ESUB), &TypeLong), 0);
  if (size == 1) return bytes;
  return CExpr_NewBinaryNode(bytes, CExpr_NewIntConstNode(&TypeLong, size), EDIV);
}

}  // namespace

TokenCode CExpr_OperatorToken(ExprKind kind) {
  switch (kind) {
    case EMUL: return '*';
    case EDIV: return '/';
    case EMODULO: return '%';
    case EADD: return '+';
    case ESUB: return '-';
    case ESHL: return Token::ShiftLeft;
    case ESHR: return Token::ShiftRight;
    case ELESS: return '<';
    case EGREATER: return '>';
    case ELESSEQU: return Token::LessEqual;
    case EGREATEREQU: return Token::GreaterEqual;
    case EEQU: return Token::Equal;
    case ENOTEQU: return Token::NotEqual;
    case EAND: return '&';
    case EXOR: return '^';
    case EOR: return '|';
    case ELAND: return Token::LogicalAnd;
    case ELOR: return Token::LogicalOr;
    default: CError_InternalError();
  }
}

// Conversions.

bool CExpr_IsNarrowUnsignedBitfield(const ExprNode* e) {
  // The type is tested on the whole expression, before the loop below walks to the operand that
  // supplies its value: the right side of a comma, then the target of an assignment or increment.
  // So `(f(), s.bits = 3)` is judged by the width of `bits`.
  if (e->type != &TypeUInt && e->type != &TypeULong) return false;
  while (e->kind == ECOMMA) e = e->right;
  if (IsAssignmentKind(e->kind) || IsIncDecKind(e->kind)) e = e->left;
  return IsBitfieldValue(e) && e->operand->type->As<BitfieldType>()->bitWidth < kBitsPerInt;
}

ExprNode* CExpr_ConvertEnumToInt(ExprNode* e) {
  if (!IsIntegralOrEnum(e->type)) return ErrorExpression(ErrorCode::IllegalOperand);
  return Retyped(e, IntegralTypeOf(e->type));
}

ExprNode* CExpr_PromoteIntegral(ExprNode* e) {
  if (e->type == &TypeInt) return e;
  e = CExpr_ConvertEnumToInt(e);
  return ConvertUnlessSame(e, PromotedTypeOf(e));
}

void CExpr_CheckIncDecOperand(ExprNode* e) {
  const TypeRecord* type = e->type;
  if (IsPointer(type) && !IsVoid(PointeeOf(type))) {
    // Called for its effects alone: it completes the class and reports a pointee without a size. A
    // pointer to void skips this branch and is judged by the arithmetic test below.
    ElementSizeOf(e);
    return;
  }
  const bool accepted = IsEnum(type) ? !gOptions.cplusplus : IsNumeric(type) && type != &TypeBool;
  if (!accepted) CError_Error(ErrorCode::IllegalOperand);
}

ExprNode* CExpr_ConvertArithmetic(ExprNode* e, TypeRecord* type) {
  CExpr_ForgetConstObject(e);
  if (e->kind == EINTCONST && IsFloating(type)) {
    const double value = CMachine_IntToFloatConst(IntegralTypeOf(e->type), e->intValue);
    e->kind = EFLOATCONST;
    e->floatValue = CMachine_RoundFloatConst(type, value);
  } else if (e->kind == EINTCONST && IsIntegral(type)) {
    // Conversion to bool asks whether the value is nonzero and does not narrow it: 256 becomes 1,
    // though its low byte is 0.
    e->intValue = type == &TypeBool ? CInt64(!e->intValue.IsZero())
                                    : CMachine_NormalizeIntConst(type, e->intValue);
  } else if (e->kind == EFLOATCONST && IsFloating(type)) {
    e->floatValue = CMachine_RoundFloatConst(type, e->floatValue);
  } else if (e->kind == EFLOATCONST && IsIntegral(type)) {
    // The value is read out before the node is rewritten as an integer constant. For bool it is
    // tested directly, so 0.5 becomes 1, where truncating first would give 0.
    const double value = e->floatValue;
    e->kind = EINTCONST;
    e->intValue = type == &TypeBool
                      ? CInt64(!CMachine_IsFloatZero(value))
                      : CMachine_NormalizeIntConst(type, CMachine_FloatToIntConst(type, value));
  } else {
    return CExpr_NewConversionNode(e, type);
  }
  return Retyped(e, type);
}

// Neither operand is changed, so compound assignment can ask for the common type before it decides
// how to compute. For example, `long` with `unsigned int` gives `unsigned long`.
TypeRecord* CExpr_CommonArithmeticType(const ExprNode* left, const ExprNode* right) {
  TypeRecord* higher = PromotedTypeOf(left);
  TypeRecord* lower = PromotedTypeOf(right);
  if (RankOf(higher) < RankOf(lower)) std::swap(higher, lower);
  // `long` is no wider than `unsigned int`, so it can't hold all of its values.
  return higher == &TypeLong && lower == &TypeUInt ? &TypeULong : higher;
}

void CExpr_UsualArithmeticConversions(ExprNode*& left, ExprNode*& right) {
  if (left->type == &TypeInt && right->type == &TypeInt) return;
  left = NumericOperand(left);
  right = NumericOperand(right);
  TypeRecord* common = CExpr_CommonArithmeticType(left, right);
  // With a floating common type, a small integer is converted straight to it, without a step
  // through `int`.
  if (!IsFloating(common)) {
    left = CExpr_PromoteIntegral(left);
    right = CExpr_PromoteIntegral(right);
  }
  left = ConvertUnlessSame(left, common);
  right = ConvertUnlessSame(right, common);
}

// Operators. The rules for a zero operand hold for integers only: a floating zero has a sign, and
// multiplying an infinity by it gives a NaN.

ExprNode* CExpr_MakeMultiply(ExprNode* left, ExprNode* right) {
  CExpr_UsualArithmeticConversions(left, right);
  if (FoldConstants(EMUL, left, right)) return left;
  // The result is the zero, but the other operand is handed over too, so that `0 * f()` still
  // calls `f`.
  if (IsIntConstZero(left)) return CExpr_KeepSideEffects(right, left);
  if (IsIntConstZero(right)) return CExpr_KeepSideEffects(left, right);
  // The other operand already has the common type, so `1L * i` returns `i` converted to `long`,
  // not the bare `int`.
  if (CExpr_IsConstOne(left)) return right;
  if (CExpr_IsConstOne(right)) return left;

  ExprNode* product = NewCommutativeNode(left, right, EMUL);
  if (IsIntegral(product->type) && product->cost < kMaxCost) ++product->cost;
  return product;
}

ExprNode* CExpr_MakeDivide(ExprNode* left, ExprNode* right) {
  CExpr_UsualArithmeticConversions(left, right);
  // Tested before folding, so the constant evaluator is not asked to divide an integer by zero. A
  // floating zero divisor passes this test and is folded or built like any other.
  if (IsIntConstZero(right)) {
    ReportDivisionByZero();
    return right;
  }
  if (CExpr_IsConstOne(right) || FoldConstants(EDIV, left, right)) return left;
  if (IsIntConstZero(left)) return CExpr_KeepSideEffects(right, left);
  return CExpr_NewBinaryNode(left, right, EDIV);
}

ExprNode* CExpr_MakeRemainder(ExprNode* left, ExprNode* right) {
  ConvertIntegralOperands(left, right);
  if (IsIntConstZero(right)) {
    ReportDivisionByZero();
    return left;
  }
  if (FoldConstants(EMODULO, left, right)) return left;
  if (IsIntConstZero(left)) return CExpr_NewCommaNode(right, left);
  // Any integer modulo 1 is 0; the comma still evaluates the left operand and then yields a zero
  // of the same type.
  if (CExpr_IsConstOne(right))
    return CExpr_NewCommaNode(left, CExpr_NewIntConstNode(left->type, 0));
  return CExpr_NewBinaryNode(left, right, EMODULO);
}

ExprNode* CExpr_MakeAdd(ExprNode* left, ExprNode* right) {
  // The pointer may stand on either side: `2 + p` is built as `p + 2`. If both are pointers, the
  // second is taken as the index and reported as an illegal operand.
  if (IsPointer(left->type)) return CExpr_MakePointerAdd(left, right);
  if (IsPointer(right->type)) return CExpr_MakePointerAdd(right, left);

  CExpr_UsualArithmeticConversions(left, right);
  if (FoldConstants(EADD, left, right)) return left;
  // A constant is merged into a sum already there: `(x + 3) + 4` becomes `x + 7`. Adding zero also
  // succeeds here and returns the operand unchanged.
  if (right->kind == EINTCONST && CExpr_FoldConstantIntoSum(left, right->intValue)) return left;
  if (left->kind == EINTCONST && CExpr_FoldConstantIntoSum(right, left->intValue)) return right;
  return NewCommutativeNode(left, right, EADD);
}

ExprNode* CExpr_MakeSubtract(ExprNode* left, ExprNode* right) {
  // Subtracting a signed constant is adding its negation, which is taken at the common type.
  const bool becomesAddition = IsSignedIntConst(right);
  if (IsPointer(left->type)) {
    if (!becomesAddition) return CExpr_MakePointerSubtract(left, right);
    // `p - 2` over 4-byte elements becomes `p + -2`, an offset of -8 bytes. The constant is
    // brought to pointer size before it is negated, so the negation is taken at that width.
    return CExpr_MakePointerAdd(left, NegateIntegral(CExpr_ToOffsetInteger(right)));
  }

  CExpr_UsualArithmeticConversions(left, right);
  if (FoldConstants(ESUB, left, right)) return left;
  if (IsIntConstZero(left)) return NegateIntegral(right);
  // An integer constant converted to a floating common type is no longer EINTCONST, so it skips
  // this branch and stays a subtraction.
  if (right->kind == EINTCONST) {
    if (becomesAddition) return CExpr_MakeAdd(left, NegateIntegral(right));
    if (CExpr_FoldConstantIntoSum(left, CInt64_Neg(right->intValue))) return left;
  }
  // Only a positive floating zero can be dropped: `-0.0 - (-0.0)` is `+0.0`, so subtracting a
  // negative zero can change the sign of the result.
  if (CExpr_IsConstZero(right) && !std::signbit(right->floatValue)) return left;
  return CExpr_NewBinaryNode(left, right, ESUB);
}

ExprNode* CExpr_MakeShift(ExprKind kind, ExprNode* left, ExprNode* right) {
  // The operands are promoted separately and share no common type, because a shift has the type of
  // its left operand: an `int` shifted by a `long long` count stays `int`.
  left = CExpr_PromoteIntegral(left);
  right = CExpr_PromoteIntegral(right);
  if (IsIntConstZero(right) || FoldConstants(kind, left, right)) return left;
  if (IsIntConstZero(left)) return CExpr_KeepSideEffects(right, left);
  // A 64-bit count would make this a 64-bit operation.
  if (right->type->size > left->type->size) right = CExpr_ConvertArithmetic(right, &TypeInt);
  return CExpr_NewBinaryNode(left, right, kind);
}

ExprNode* CExpr_MakeBitwise(ExprKind kind, ExprNode* left, ExprNode* right) {
  ConvertIntegralOperands(left, right);
  if (FoldConstants(kind, left, right)) return left;
  // Both operands are not constant at this point, so after the swap a lone constant is on the
  // right, where the tests below look for it.
  if (left->kind == EINTCONST) std::swap(left, right);

  // `x & 0` is 0, with the effects of `x` kept, while `x | 0` and `x ^ 0` are just `x`.
  if (IsIntConstZero(right)) return kind == EAND ? CExpr_KeepSideEffects(left, right) : left;
  // `x | ~0` is all ones and `x & ~0` is `x`. `x ^ ~0` inverts every bit, so it needs a real node.
  if (CExpr_IsAllOnes(right) && kind != EXOR)
    return kind == EOR ? CExpr_KeepSideEffects(left, right) : left;
  return NewCommutativeNode(left, right, kind);
}

ExprNode* CExpr_MakeBinaryOperation(ExprKind kind, ExprNode* left, ExprNode* right) {
  switch (kind) {
    case EMUL: return CExpr_MakeMultiply(left, right);
    case EDIV: return CExpr_MakeDivide(left, right);
    case EMODULO: return CExpr_MakeRemainder(left, right);
    case EADD: return CExpr_MakeAdd(left, right);
    case ESUB: return CExpr_MakeSubtract(left, right);
    case ESHL:
    case ESHR: return CExpr_MakeShift(kind, left, right);
    case EAND:
    case EXOR:
    case EOR: return CExpr_MakeBitwise(kind, left, right);
    case ELAND:
    case ELOR: return CExpr_MakeLogical(kind, left, right);
    // Any kind not listed above is taken for a comparison, so a new operator needs its own case
    // here.
    default: return CExpr_MakeComparison(kind, left, right);
  }
}

// Pointers.

ExprNode* CExpr_ToOffsetInteger(ExprNode* e) {
  e = CExpr_ConvertEnumToInt(e);
  return e->type->size == kPointerSize ? e : CExpr_ConvertArithmetic(e, &TypeULong);
}

ExprNode* CExpr_MakePointerAdd(ExprNode* pointer, ExprNode* index) {
  ExprNode* offset = ScaleIndex(pointer, index);
  // The error has already been reported; returning the pointer gives the caller a node to go on
  // with.
  if (!offset) return pointer;
  if (offset->kind == EINTCONST && CExpr_FoldConstantIntoSum(pointer, offset->intValue))
    return pointer;

  // A constant stays outermost, where it can become a displacement.
  if (pointer->kind == EADD && pointer->right->kind == EINTCONST) {
    // `(p + 8) + i` becomes `(p + i) + 8`. The outer node is reused, so its cost is raised to
    // cover the new inner sum.
    pointer->left = Retyped(NewOffsetNode(pointer->left, offset, EADD), pointer->type);
    pointer->cost = std::max(pointer->cost, pointer->left->cost);
    return pointer;
  }
  return NewOffsetNode(pointer, offset, EADD);
}

ExprNode* CExpr_MakePointerSubtract(ExprNode* pointer, ExprNode* other) {
  if (IsPointer(other->type)) return MakePointerDifference(pointer, other);

  ExprNode* offset = ScaleIndex(pointer, other);
  if (!offset) return pointer;
  if (offset->kind == EINTCONST && CExpr_FoldConstantIntoSum(pointer, CInt64_Neg(offset->intValue)))
    return pointer;
  return NewOffsetNode(pointer, offset, ESUB);
}

ExprNode* CExpr_AddByteOffset(ExprNode* address, int32_t offset) {
  // The offset is in bytes already and is not scaled by an element size. A new node is made only
  // when no constant in the address can absorb it.
  if (CExpr_FoldIntIntoSum(address, offset)) return address;
  ExprNode* bytes = offset < 0 ? CExpr_NewIntConstNode(&TypeLong, offset)
                               : CExpr_NewIntConstNode(&TypeULong, offset);
  return NewOffsetNode(address, bytes, EADD);
}

// Adds `value` to a constant somewhere in `e`, changing that constant in place. On false nothing
// has been added, and the caller builds its own node. The value is taken as it is, so pointer
// callers must scale it to bytes first.
bool CExpr_FoldConstantIntoSum(ExprNode* e, CInt64 value) {
  if (value.IsZero()) return true;
  CError_CheckNesting();
  switch (e->kind) {
    case EINTCONST:
      CExpr_ForgetConstObject(e);
      e->intValue = CMachine_EvalBinaryIntConst(e->type, e->intValue, '+', value);
      return true;
    case EADD:
      // The right side is tried first, since that is where the pointer builders leave a constant.
      // One successful side ends the search, so the value is added once.
      return CExpr_FoldConstantIntoSum(e->right, value) ||
             CExpr_FoldConstantIntoSum(e->left, value);
    case ESUB:
      // The right side is subtracted, so it takes the negated value: adding 3 to `a - 5` turns the
      // 5 into 2, giving `a - 2`. The left side takes the value unchanged.
      return CExpr_FoldConstantIntoSum(e->right, CInt64_Neg(value)) ||
             CExpr_FoldConstantIntoSum(e->left, value);
    case ETYPCON:
      // Only an integer constant converted to a pointer can absorb the value. Other conversions
      // are not entered, because a sum at the inner type may wrap differently from one at the
      // outer type.
      if (!IsPointer(e->type) || e->operand->kind != EINTCONST) return false;
      return CExpr_FoldConstantIntoSum(Retyped(e->operand, &TypeULong), value);
    default: return false;
  }
}

bool CExpr_FoldIntIntoSum(ExprNode* e, int32_t value) {
  return CExpr_FoldConstantIntoSum(e, value);
}

ExprNode* CExpr_FoldConstObjectRead(ExprNode* e) {
  if (!IsObjectValue(e)) return e;
  const ObjectRecord* object = StripAliases(e->operand->object);
  // The types must be identical, so an object read through a differently typed expression is not
  // replaced by its value.
  if (!(object->qualifiers & kQualHasValue) || e->type != object->type) return e;
  // A static member that has merely been defined carries the same mark.
  if (!CParser_IsConstObject(object)) return e;

  ExprNode* constant;
  if (IsIntegralOrEnum(e->type)) {
    constant = CExpr_NewInt64ConstNode(e->type, object->intValue);
  } else if (IsFloating(e->type)) {
    constant = CExpr_NewFloatConstNode(e->type, object->floatValue);
  } else {
    CError_Assert(IsPointer(e->type));
    // A pointer value is kept as an unsigned integer constant inside a conversion to the pointer
    // type, the form in which CExpr_FoldConstantIntoSum can still add an offset.
    constant = CExpr_NewInt64ConstNode(&TypeULong, CInt64_ExtendU32(object->intValue));
  }
  // The link goes on the constant itself, before any conversion is wrapped around it;
  // CExpr_ConstObjectOf and CExpr_ForgetConstObject look through that conversion to find it.
  constant->readFrom = e;
  if (!IsPointer(e->type)) return constant;
  return WithFlags(CExpr_NewConversionNode(constant, e->type), e->flags);
}

ExprNode* CExpr_ConstObjectOf(const ExprNode* e) {
  const ExprNode* constant = e->kind == ETYPCON ? e->operand : e;
  if (constant->kind != EINTCONST && constant->kind != EFLOATCONST) return nullptr;
  ExprNode* object = constant->readFrom;
  // A constant can be retyped without losing its link, as when an enumeration becomes its
  // underlying type. Comparing the types keeps such a constant from standing for the object.
  return object && object->type == e->type ? object : nullptr;
}

// To be called before a constant's value is changed in place; otherwise CExpr_ConstObjectOf could
// still return the object for a value it does not hold. Nodes of other kinds pass through
// untouched.
ExprNode* CExpr_ForgetConstObject(ExprNode* e) {
  ExprNode* constant = e->kind == ETYPCON ? e->operand : e;
  if (constant->kind == EINTCONST || constant->kind == EFLOATCONST) constant->readFrom = nullptr;
  return e;
}
