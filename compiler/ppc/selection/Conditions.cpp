// Comparisons and the logical operators, as branches and as values of 0 or 1.

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// Each comparison leaves its outcome in a condition-register field, described by an OpCondition
// that pairs the field with the relation to test in it. A branch or a move from the condition
// register then consumes that operand and frees the field. Conditions with &&, || and ! are walked
// recursively down to their comparisons, passing labels instead of values. A logical value is
// built on top of that walk, while a comparison's value is read straight from its bit without a
// branch.
constexpr int kBitsPerCrField = 4;

// One 64-bit operand is enough, because the 64-bit comparison widens the other. The comparison's
// own type would not tell, as it is the type of the result.
bool Compares64Bits(const ExprNode* node) {
  return Is64Bit(node->left->type) || Is64Bit(node->right->type);
}

bool IsEquality(ExprKind relation) { return relation == EEQU || relation == ENOTEQU; }

// "Not greater" would hold for a NaN, so <= and >= are computed from two bits.
Operand InstrSelection_GenFloatCompare(const ExprNode* node) {
  const auto [x, y] = InstrSelection_GenOperands(
      node->left, node->right, [](ExprNode* operand) { return InstrSelection_GenValue(operand); });
  const Reg field = Registers_AllocCrField();
  // fcmpo raises the invalid-operation flag for a quiet NaN, as C expects of an ordering; fcmpu
  // does so only for a signalling one, as == and != need.
  PCode_EmitFloatCompare(IsEquality(node->kind) ? Opcode::Fcmpu : Opcode::Fcmpo, field, x.reg,
                         y.reg);
  ExprKind relation = node->kind;
  if (relation == ELESSEQU || relation == EGREATEREQU) {
    const ConditionBit equal = {field, CrBit::Equal};
    // For 1.0 <= 2.0, Less is 1 and Equal is 0, so the OR sets Equal and the test for == holds. A
    // NaN leaves both clear and the test fails.
    PCode_EmitCrLogical(Opcode::Cror, equal,
                        {field, relation == ELESSEQU ? CrBit::Less : CrBit::Greater}, equal);
    relation = EEQU;
  }
  Operands_Release(x);
  Operands_Release(y);
  return Operand::Condition(field, relation);
}

Operand InstrSelection_GenIntCompare(const ExprNode* node) {
  const auto [x, y] = InstrSelection_GenOperands(
      node->left, node->right, [](ExprNode* operand) { return InstrSelection_GenWord(operand); });
  const Reg field = Registers_AllocCrField();
  // The left type alone picks the signedness, so both operands must agree in it. GenWord has
  // extended them, so a whole-word compare also serves char and short.
  PCode_EmitCompare(CParser_IsUnsignedType(node->left->type) ? Opcode::Cmpl : Opcode::Cmp, field,
                    x.reg, y.reg);
  Operands_Release(x);
  Operands_Release(y);
  return Operand::Condition(field, node->kind);
}

// The instruction just emitted, if it computed the register and could also compare it with zero.
PCode* RecordableWriterOf(Reg reg) {
  PCode* last = gPCode.current->last;
  if (!last || last->opcode == Opcode::Mr || !(last->flags & kPCodeHasRecordForm)) return nullptr;
  // Had the last instruction written another register, its record form would set cr0 from the
  // wrong value.
  return last->Arg(0).reg == reg ? last : nullptr;
}

Operand InstrSelection_GenIntCompareImmediate(ExprKind relation, ExprNode* node, int32_t constant) {
  // For `p++ < 10` the variable itself is evaluated and compared, and the step is held back, so
  // the old value needs no copy.
  const auto stepped = InstrSelection_MatchPostIncRegister(node);
  const Operand x = InstrSelection_GenWord(stepped ? node->operand : node);
  const bool isUnsigned = CParser_IsUnsignedType(node->type);
  const Reg field = Registers_AllocCrField();

  // A record form compares as signed, into cr0.
  const bool recordWillDo =
      gOptions.peephole && constant == 0 && field == 0 && (!isUnsigned || IsEquality(relation));
  // An unsigned 0x80000000 is negative to a record form: `> 0` would come out false, but `!= 0` is
  // right either way.
  if (PCode* writer = recordWillDo ? RecordableWriterOf(x.reg) : nullptr)
    PCode_SetRecordForm(writer);
  else
    PCode_EmitCompareImmediate(isUnsigned ? Opcode::Cmpli : Opcode::Cmpi, field, x.reg, constant);

  // This has to follow the compare, which must still see the old value.
  if (stepped) InstrSelection_GenAddImmediate(stepped->reg, stepped->reg, stepped->step);
  Operands_Release(x);
  return Operand::Condition(field, relation);
}

bool IsImmediateFor(const ExprNode* constant, const ExprNode* other) {
  if (constant->kind != EINTCONST) return false;
  // The other operand's type sets the range: 40000 fits beside an unsigned value but not a signed
  // one, and -1 the other way round.
  const int32_t value = constant->intValue.SignedLow();
  return CParser_IsUnsignedType(other->type) ? FitsUnsigned16(value) : FitsSigned16(value);
}

}  // namespace

// This exchanges and does not negate: a < b becomes b > a, not b >= a. The symmetric == and !=
// come back unchanged.
ExprKind InstrSelection_SwapRelation(ExprKind relation) {
  switch (relation) {
    case ELESS: return EGREATER;
    case EGREATER: return ELESS;
    case ELESSEQU: return EGREATEREQU;
    case EGREATEREQU: return ELESSEQU;
    default: return relation;
  }
}

Operand InstrSelection_GenCompare(ExprNode* node) {
  ExprNode *left = node->left, *right = node->right;
  if (IsFloating(left->type)) return InstrSelection_GenFloatCompare(node);
  if (IsImmediateFor(right, left))
    return InstrSelection_GenIntCompareImmediate(node->kind, left, right->intValue.SignedLow());
  // `5 < x` is compared as `x > 5`, since the immediate can only be the second operand of the
  // instruction.
  if (IsImmediateFor(left, right)) {
    return InstrSelection_GenIntCompareImmediate(InstrSelection_SwapRelation(node->kind), right,
                                                 left->intValue.SignedLow());
  }
  return InstrSelection_GenIntCompare(node);
}

// The compare is signed. The 64-bit comparisons pass only == or !=, for which that makes no
// difference.
Operand InstrSelection_EmitCompareWithZero(const Operand& x, ExprKind relation) {
  const Reg field = Registers_AllocCrField();
  PCode_EmitCompareImmediate(Opcode::Cmpi, field, x.reg, 0);
  Operands_Release(x);
  return Operand::Condition(field, relation);
}

void InstrSelection_EmitBranch(const Operand& condition, bool sense, PCodeLabel* label) {
  PCode_EmitCondBranch(condition.reg, condition.relation, sense, label);
  Operands_Release(condition);
}

void InstrSelection_GenBranch(ExprNode* condition, PCodeLabel* whenTrue, PCodeLabel* whenFalse,
                              PCodeLabel* following) {
  CError_CheckNesting();
  if (condition->kind == ELAND || condition->kind == ELOR) {
    // In `a && b` with whenTrue following, a false `a` branches to whenFalse and a true one falls
    // into this block; there a false `b` branches to whenFalse and a true one falls into whenTrue.
    PCodeLabel* undecided = PCode_NewLabel();
    if (condition->kind == ELAND)
      InstrSelection_GenBranch(condition->left, undecided, whenFalse, undecided);
    else
      InstrSelection_GenBranch(condition->left, whenTrue, undecided, undecided);
    PCode_StartBlock(undecided);
    InstrSelection_GenBranch(condition->right, whenTrue, whenFalse, following);
  } else if (condition->kind == ELOGNOT) {
    // Negation emits nothing. The labels trade roles, but `following` stays, since it tells which
    // block comes next in the code.
    InstrSelection_GenBranch(condition->operand, whenFalse, whenTrue, following);
  } else {
    CError_Assert(IsComparisonKind(condition->kind));
    const Operand outcome = Compares64Bits(condition)
                                ? InstrSelection_GenCompare64(condition, false)
                                : InstrSelection_GenCompare(condition);
    // One branch is enough, because the other outcome falls through into `following`.
    const bool sense = following != whenTrue;
    InstrSelection_EmitBranch(outcome, sense, sense ? whenTrue : whenFalse);
  }
}

Operand InstrSelection_GenCompareValue(ExprNode* node, Hint hint) {
  if (Compares64Bits(node)) return InstrSelection_GenCompare64(node, true);
  const Operand outcome = InstrSelection_GenCompare(node);
  const Operand bits = Operand::Gpr(Registers_AllocGpr());
  PCode_EmitMoveFromCr(bits.reg);
  Operands_Release(outcome);

  const RelationTest test = PCode_TestOfRelation(outcome.relation);
  // Bit 2 of field 1 is bit 6 of the word; rotating left by 7 brings it to bit 31, the lowest, and
  // the mask clears the rest.
  const int bitNumber = kBitsPerCrField * outcome.reg + static_cast<int>(test.bit);
  const Operand bit = InstrSelection_GenRotateAndMask(
      bits, bitNumber + 1, {kWordBits - 1, kWordBits - 1}, test.holdsWhenSet ? hint.reg : kAnyReg);
  // A relation such as != holds when its bit is clear, so the bit is flipped. The hint goes to
  // whichever instruction comes last.
  return test.holdsWhenSet ? bit : InstrSelection_EmitImmediate(Opcode::Xori, bit, 1, hint.reg);
}

Operand InstrSelection_GenLogicalValue(ExprNode* node, Hint) {
  PCodeLabel* whenTrue = PCode_NewLabel();
  PCodeLabel* whenFalse = PCode_NewLabel();
  // The result is zeroed before the condition runs, so it must survive any call in there. The hint
  // is left unused: for `x = x && y` it could name x, which would be cleared before it is read.
  const Operand result = Operands_NewRegisters(&TypeInt, {}, node->containsCall);
  Operands_LoadConstant(result.reg, 0);
  InstrSelection_GenBranch(node, whenTrue, whenFalse, whenTrue);
  PCode_StartBlock(whenTrue);
  Operands_LoadConstant(result.reg, 1);
  PCode_StartBlock(whenFalse);
  return result;
}
