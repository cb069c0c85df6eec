// 64-bit integers in pairs of registers. Additions, bitwise operators, products and comparisons
// are expanded in line with the carry; shifts and divisions call run-time routines.

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// A 64-bit value travels as an operand with a low and a high register, and narrower operands are
// widened to that form first. Most operators work on the low words and then on the high words,
// with the carry bit as the only link between the two instructions. Orderings are reduced to one
// "less than" computed from the borrow, and equality to one word that is zero when the pairs
// match. Either is then compared with zero for a branch or turned into 0 or 1.
constexpr int32_t kSignBitShifted = 0x8000;
constexpr int kLog2WordBits = 5;

Operand GenPair(ExprNode* node) {
  if (Is64Bit(node->type)) return InstrSelection_GenValue(node);
  Operand value = InstrSelection_GenWord(node);
  // The operand's own signedness fills the high word: an int of -1 becomes all ones, an unsigned
  // int of 0xFFFFFFFF gets a high word of 0.
  Operands_WidenToPair(value, CParser_IsUnsignedType(node->type));
  return value;
}

OperandPair GenPairs(const ExprNode* node) {
  return InstrSelection_GenOperands(node->left, node->right, GenPair);
}

bool IsUnsigned64(const TypeRecord* type) { return Is64Bit(type) && CParser_IsUnsignedType(type); }

// A 32-bit unsigned operand does not count: widened to 64 bits it is never negative, so a signed
// operation treats it correctly.
bool EitherIsUnsigned64(const ExprNode* node) {
  return IsUnsigned64(node->left->type) || IsUnsigned64(node->right->type);
}

// The low word is written first, so it must not overwrite a high word.
Operand DestinationPair(Hint hint, const Operand& a, const Operand& b) {
  RegisterFile& gpr = gRegisters.gpr;
  // If the hint named a.regHi for the low word, addc would destroy that high word before adde
  // reads it.
  const bool crosses = hint.reg == a.regHi || hint.reg == b.regHi;
  const Reg low = gpr.Destination(crosses ? kAnyReg : hint.reg, a.reg);
  // The high word is written last, so it may replace an input but must differ from the low result.
  return Operand::Pair(low, gpr.Destination(hint.regHi == low ? kAnyReg : hint.regHi, a.regHi));
}

Operand EmitByWords(Opcode low, Opcode high, const Operand& a, const Operand& b, Hint hint) {
  const Operand d = DestinationPair(hint, a, b);
  // The low words go first, as they make the carry: 0xFFFFFFFF + 1 gives 0 and carries 1 into the
  // high sum. Nothing that changes the carry may come between the two.
  PCode_EmitIntRR(low, d.reg, a.reg, b.reg);
  PCode_EmitIntRR(high, d.regHi, a.regHi, b.regHi);
  return Operands_Finish(d, {a, b});
}

Operand GenByWords(Opcode low, Opcode high, const ExprNode* node, Hint hint) {
  const auto [a, b] = GenPairs(node);
  return EmitByWords(low, high, a, b, hint);
}

// low d, a, immediate and then high d, a.
Operand EmitWithCarry(Opcode low, int32_t immediate, Opcode high, const Operand& a, Hint hint) {
  const Operand d = DestinationPair(hint, a, a);
  PCode_EmitIntImmediate(low, d.reg, a.reg, immediate);
  PCode_EmitIntR(high, d.regHi, a.regHi);
  return Operands_Finish(d, {a});
}

Operand NewWord() { return Operand::Gpr(Registers_AllocGpr()); }

Operand GenOrdering(ExprKind relation, Operand a, Operand b, bool isUnsigned, bool valueWanted) {
  // a > b becomes b < a, and a <= b becomes b >= a, so only < and its negation >= remain.
  if (relation == EGREATER || relation == ELESSEQU) {
    std::swap(a, b);
    relation = InstrSelection_SwapRelation(relation);
  }
  const Operand less = Operands_Finish(InstrSelection_EmitLess64(a, b, isUnsigned), {a, b});
  if (!valueWanted)
    return InstrSelection_EmitCompareWithZero(less, relation == ELESS ? ENOTEQU : EEQU);
  // For >= the answer is 1 - less, which turns 1 into 0 and 0 into 1.
  return relation == ELESS ? less : InstrSelection_EmitImmediate(Opcode::Subfic, less, 1);
}

Operand GenEquality(ExprKind relation, const Operand& a, const Operand& b, bool valueWanted) {
  const Operand difference = Operands_Finish(InstrSelection_EmitDifference64(a, b), {a, b});
  if (!valueWanted) return InstrSelection_EmitCompareWithZero(difference, relation);
  if (relation == EEQU) {
    // Only zero has 32 leading zeros.
    const Operand zeros = InstrSelection_EmitUnary(Opcode::Cntlzw, difference);
    // Rotating left by 27 and masking is a right shift by 5: a count of 32 becomes 1, and 31 or
    // less becomes 0.
    return InstrSelection_GenRotateAndMask(zeros, kWordBits - kLog2WordBits,
                                           {kLog2WordBits, kWordBits - 1});
  }
  // Subtracting 1 carries for everything but zero.
  const Operand predecessor = NewWord();
  PCode_EmitIntImmediate(Opcode::Addic, predecessor.reg, difference.reg, -1);
  // This is difference - predecessor - 1 + carry, which leaves just the carry. For 5 it is 5 - 4 -
  // 1 + 1 = 1; for 0 it is 0 + 1 - 1 + 0 = 0.
  return InstrSelection_EmitBinary(Opcode::Subfe, predecessor, difference);
}

}  // namespace

Operand InstrSelection_GenAdd64(ExprNode* node, Hint hint) {
  return GenByWords(Opcode::Addc, Opcode::Adde, node, hint);
}

Operand InstrSelection_GenSub64(ExprNode* node, Hint hint) {
  const auto [a, b] = GenPairs(node);
  // The subtract-from instructions compute the second operand minus the first, so b is passed
  // before a.
  return EmitByWords(Opcode::Subfc, Opcode::Subfe, b, a, hint);
}

Operand InstrSelection_GenAnd64(ExprNode* node, Hint hint) {
  return GenByWords(Opcode::And, Opcode::And, node, hint);
}

Operand InstrSelection_GenOr64(ExprNode* node, Hint hint) {
  return GenByWords(Opcode::Or, Opcode::Or, node, hint);
}

Operand InstrSelection_GenXor64(ExprNode* node, Hint hint) {
  return GenByWords(Opcode::Xor, Opcode::Xor, node, hint);
}

Operand InstrSelection_GenBitNot64(ExprNode* node, Hint hint) {
  const Operand a = GenPair(node->operand);
  return EmitByWords(Opcode::Nor, Opcode::Nor, a, a, hint);
}

Operand InstrSelection_GenNegate64(ExprNode* node, Hint hint) {
  // Only a low word of 0 carries, and the high word becomes its complement plus that carry. For 1
  // the low word is 0xFFFFFFFF without a carry and the high word is ~0, which makes -1.
  return EmitWithCarry(Opcode::Subfic, 0, Opcode::Subfze, GenPair(node->operand), hint);
}

Operand InstrSelection_Step64(const Operand& value, int32_t step, Hint hint) {
  // Adding -1 carries unless the low word is 0, and addme adds the carry minus 1. The high word
  // thus drops by one only when the low word borrows.
  return EmitWithCarry(Opcode::Addic, step, step > 0 ? Opcode::Addze : Opcode::Addme, value, hint);
}

Operand InstrSelection_GenMul64(ExprNode* node, Hint hint) {
  const auto [a, b] = GenPairs(node);
  const Operand d = DestinationPair(hint, a, b);
  // The result is the full product of the low words plus both cross products in the high word.
  // High times high lies beyond bit 63 and is left out, so signed and unsigned multiply alike.
  const Operand sum = NewWord(), part = NewWord();
  PCode_EmitIntRR(Opcode::Mullw, sum.reg, a.regHi, b.reg);
  PCode_EmitIntRR(Opcode::Mulhwu, part.reg, a.reg, b.reg);
  PCode_EmitIntRR(Opcode::Add, sum.reg, sum.reg, part.reg);
  PCode_EmitIntRR(Opcode::Mullw, part.reg, a.reg, b.regHi);
  // The low result may share a register with a.reg or b.reg, so it is written only after the other
  // products have read them.
  PCode_EmitIntRR(Opcode::Mullw, d.reg, a.reg, b.reg);
  PCode_EmitIntRR(Opcode::Add, d.regHi, sum.reg, part.reg);
  return Operands_Finish(d, {a, b, sum, part});
}

Operand InstrSelection_GenIntConst64(ExprNode* node, Hint hint) {
  const Operand d = Operands_NewRegisters(node->type, hint);
  Operands_LoadConstant(d.reg, node->intValue.SignedLow());
  Operands_LoadConstant(d.regHi, node->intValue.High());
  return d;
}

Operand InstrSelection_GenShift64(ExprNode* node, Hint) {
  const auto [value, count] = InstrSelection_GenOperands(node->left, node->right, [=](ExprNode* x) {
    // The count is a single word, not a pair. Comparing node pointers tells the operands apart,
    // whichever is evaluated first.
    return x == node->left ? GenPair(x) : InstrSelection_GenWord(x);
  });
  using enum RuntimeRoutine;
  const RuntimeRoutine right = IsUnsigned64(node->type) ? ShiftRightUnsigned64 : ShiftRight64;
  return InstrSelection_CallRuntime(node->kind == ESHL ? ShiftLeft64 : right, {value, count},
                                    node->type);
}

Operand InstrSelection_GenDivMod64(ExprNode* node, Hint) {
  const auto [dividend, divisor] = GenPairs(node);
  using enum RuntimeRoutine;
  const bool isUnsigned = EitherIsUnsigned64(node);
  const RuntimeRoutine routine = node->kind == EDIV
                                     ? (isUnsigned ? DivideUnsigned64 : Divide64)
                                     : (isUnsigned ? RemainderUnsigned64 : Remainder64);
  return InstrSelection_CallRuntime(routine, {dividend, divisor}, node->type);
}

// The answer is the borrow of a - b. Flipping the sign bits orders signed numbers as unsigned ones.
Operand InstrSelection_EmitLess64(const Operand& a, const Operand& b, bool isUnsigned) {
  const Operand result = NewWord(), scratch = NewWord();
  Operand highOfA = Operand::Gpr(a.regHi);
  Reg highOfB = b.regHi;
  if (!isUnsigned) {
    // The caller's pairs stay held and unchanged, so the flipped high words need registers of
    // their own. The result register serves for one of them until the answer is ready.
    highOfA = NewWord();
    highOfB = result.reg;
    // xoris shifts its immediate left by 16, so this flips the top bit: -1 becomes 0x7FFFFFFF and
    // 0 becomes 0x80000000, in the right unsigned order.
    PCode_EmitIntImmediate(Opcode::Xoris, highOfA.reg, a.regHi, kSignBitShifted);
    PCode_EmitIntImmediate(Opcode::Xoris, highOfB, b.regHi, kSignBitShifted);
  }
  PCode_EmitIntRR(Opcode::Subfc, scratch.reg, b.reg, a.reg);
  // Only the carry of this subtraction matters: it is 0 when a - b borrows.
  PCode_EmitIntRR(Opcode::Subfe, result.reg, highOfB, highOfA.reg);
  // Subtracting a register from itself with the carry gives carry - 1. For a = 1 and b = 2 the
  // carry is 0, so this yields -1 and the negation makes it 1.
  PCode_EmitIntRR(Opcode::Subfe, result.reg, highOfA.reg, highOfA.reg);
  PCode_EmitIntR(Opcode::Neg, result.reg, result.reg);
  // For an unsigned comparison highOfA is the caller's own register and must stay held.
  if (!isUnsigned) Operands_Release(highOfA);
  return Operands_Finish(result, {scratch});
}

Operand InstrSelection_EmitDifference64(const Operand& a, const Operand& b) {
  const Operand low = NewWord(), high = NewWord();
  PCode_EmitIntRR(Opcode::Xor, low.reg, a.reg, b.reg);
  PCode_EmitIntRR(Opcode::Xor, high.reg, a.regHi, b.regHi);
  // A bit that differs in either word survives the OR, so the result cannot be zero by
  // cancellation.
  return InstrSelection_EmitBinary(Opcode::Or, low, high);
}

Operand InstrSelection_GenCompare64(ExprNode* node, bool valueWanted) {
  const auto [a, b] = GenPairs(node);
  if (node->kind == EEQU || node->kind == ENOTEQU)
    return GenEquality(node->kind, a, b, valueWanted);
  return GenOrdering(node->kind, a, b, EitherIsUnsigned64(node), valueWanted);
}
