// Comparisons and truth tests: an instruction that sets the flags, then a jump or a SETcc.

#include <algorithm>
#include <utility>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

struct ConditionRow {
  ExprKind mirrored;  // with the operands exchanged
  ExprKind negated;
  X86Opcode jump[2], set[2];  // unsigned, signed
};

// From ELESS on.
constexpr ConditionRow kConditions[] = {
    {EGREATER, EGREATEREQU, {Jb, Jl}, {Setb, Setl}},
    {ELESS, ELESSEQU, {Ja, Jg}, {Seta, Setg}},
    {EGREATEREQU, EGREATER, {Jbe, Jle}, {Setbe, Setle}},
    {ELESSEQU, ELESS, {Jae, Jge}, {Setae, Setge}},
    {EEQU, ENOTEQU, {Je, Je}, {Sete, Sete}},
    {ENOTEQU, EEQU, {Jne, Jne}, {Setne, Setne}},
};

const ConditionRow& RowOf(ExprKind kind) {
  return kConditions[static_cast<int>(kind) - static_cast<int>(ELESS)];
}

// What the flags say when the tested tree is true.
struct Condition {
  ExprKind kind;
  bool isSigned = false;
};

// Integers

enum class Sign : uint8_t { Signed, Either, Unsigned };

// The least that an operand's value needs.
struct OperandRange {
  ExprNode* node;  // the operand before it was widened
  X86SizeCode size;
  Sign sign;
};

OperandRange ClassifyConstant(ExprNode* node) {
  const int32_t value = node->intValue.SignedLow();
  if (value < 0)
    return {node, value >= INT8_MIN ? Byte : value >= INT16_MIN ? Word : Dword, Sign::Signed};
  if (value <= UINT8_MAX) return {node, Byte, value <= INT8_MAX ? Sign::Either : Sign::Unsigned};
  if (value <= UINT16_MAX) return {node, Word, value <= INT16_MAX ? Sign::Either : Sign::Unsigned};
  return {node, Dword, Sign::Either};
}

OperandRange NewCG_ClassifyCompareOperand(ExprNode* node) {
  if (node->kind == ETYPCON && IsIntegralOrEnum(node->operand->type) &&
      node->operand->type->size < node->type->size)
    node = node->operand;
  if (node->kind == EINTCONST) return ClassifyConstant(node);
  return {node, NewCG_SizeCode(node),
          CParser_IsUnsignedType(node->type) ? Sign::Unsigned : Sign::Signed};
}

void WidenConstant(OperandRange& range, X86SizeCode size) {
  if (range.node->kind != EINTCONST || range.size >= size) return;
  range.size = size;
  if (range.sign == Sign::Unsigned) range.sign = Sign::Either;
}

// Drops the widening of both operands where the smaller values compare alike. Returns the size of
// the comparison.
X86SizeCode NarrowComparison(ExprNode* node, Condition& condition) {
  OperandRange left = NewCG_ClassifyCompareOperand(node->left);
  OperandRange right = NewCG_ClassifyCompareOperand(node->right);
  WidenConstant(left, right.size);
  WidenConstant(right, left.size);
  const bool signsAgree =
      left.sign == right.sign || left.sign == Sign::Either || right.sign == Sign::Either;
  if (left.size != right.size || left.size >= Dword || !signsAgree)
    return std::max(NewCG_SizeCode(node->left), NewCG_SizeCode(node->right));

  node->left = left.node;
  node->right = right.node;
  condition.isSigned &= left.sign == Sign::Signed || right.sign == Sign::Signed;
  return left.size;
}

Condition CompareIntegers(ExprNode* node) {
  Condition condition = {node->kind, !CParser_IsUnsignedType(node->left->type)};
  const X86SizeCode size = NarrowComparison(node, condition);
  CError_Assert(size <= Dword);
  auto [left, right] = NewCG_EvalOperands(node, size, size);
  if (left.IsConstant()) {
    std::swap(left, right);
    condition.kind = RowOf(condition.kind).mirrored;
  }
  if (left.IsConstant() || (left.IsMemory() && right.IsMemory())) {
    left = NewCG_LoadTemporary(left, size);
    if (right.IsMemory() && NewCG_PrefersSpeed()) right = NewCG_LoadTemporary(right, size);
  }
  NewCG_Emit(Cmp, left, right, size);
  return condition;
}

// Floating values

// The condition codes of the x87, as FSTSW leaves them in AH. Unordered operands set all three.
constexpr int32_t kBelow = 0x01, kUnordered = 0x04, kEqual = 0x40;

// Tests ST(0) `kind` ST(1), and pops both.
Condition CompareStack(ExprKind kind) {
  if (kind == ELESSEQU) {
    InstrList_Append1(Fxch, kSt1, Tbyte);
    kind = EGREATEREQU;
  }
  InstrList_Append2(Fcompp, kSt1, kSt0, Tbyte);
  InstrList_Append1(Fstsw, kOperandEax, Word);

  const bool isEquality = kind == EEQU || kind == ENOTEQU;
  const int32_t tested = isEquality ? kEqual : kind == EGREATER ? kBelow | kEqual : kBelow;
  InstrList_Append2(And, kOperandAh, Oper_MakeImmediate(tested | kUnordered), Byte);
  if (isEquality || kind == ELESS)
    InstrList_Append2(Cmp, kOperandAh, Oper_MakeImmediate(tested), Byte);
  return {kind == ENOTEQU ? ENOTEQU : EEQU};
}

Condition CompareFloats(ExprNode* node) {
  return CompareStack(NewCG_GenFloatPair(node) ? RowOf(node->kind).mirrored : node->kind);
}

Condition NewCG_GenCompare(ExprNode* node) {
  return IsFloating(node->left->type) ? CompareFloats(node) : CompareIntegers(node);
}

Condition TestNonZero(ExprNode* node) {
  if (IsFloating(node->type)) {
    NewCG_GenFloatValue(node);
    InstrList_Append0(Fldz);
    return CompareStack(ENOTEQU);
  }
  const X86SizeCode size = NewCG_SizeCode(node);
  CError_Assert(size <= Dword);
  const X86Operand value = NewCG_GenValue(node);
  NewCG_Emit(Cmp, value.IsConstant() ? NewCG_LoadTemporary(value) : value, kZero, size);
  return {ENOTEQU};
}

void GenShortCircuit(ExprNode* node, const X86Operand& label, bool whenTrue) {
  const bool decidingTruth = node->kind == ELOR;
  const X86Operand decided = decidingTruth == whenTrue ? label : NewCG_NewLabel();
  NewCG_GenBranch(node->left, decided, decidingTruth);
  NewCG_GenBranch(node->right, label, whenTrue);
  if (decidingTruth != whenTrue) NewCG_DefineLabel(decided);
}

}  // namespace

void NewCG_GenBranch(ExprNode* node, const X86Operand& label, bool whenTrue) {
  CError_CheckNesting();
  if (node->kind == ELOGNOT) return NewCG_GenBranch(node->operand, label, !whenTrue);
  if (node->kind == ELAND || node->kind == ELOR) return GenShortCircuit(node, label, whenTrue);

  auto [kind, isSigned] = IsComparisonKind(node->kind) ? NewCG_GenCompare(node) : TestNonZero(node);
  if (!whenTrue) kind = RowOf(kind).negated;
  NewCG_Jump(RowOf(kind).jump[isSigned], label);
}

X86Operand NewCG_GenTruthValue(ExprNode* node) {
  if (IsComparisonKind(node->kind)) {
    const auto [kind, isSigned] = NewCG_GenCompare(node);
    const X86Operand result = NewCG_NewTemporary();
    InstrList_Append1(RowOf(kind).set[isSigned], result, Byte);
    return NewCG_SizeCode(node) == Byte ? result : NewCG_Extend(result, &TypeUChar);
  }
  const X86Operand result = NewCG_LoadTemporary(kZero), end = NewCG_NewLabel();
  NewCG_GenBranch(node, end, false);
  NewCG_Move(result, kOne);
  NewCG_DefineLabel(end);
  return result;
}
