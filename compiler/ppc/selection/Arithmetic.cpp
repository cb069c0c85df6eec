// The arithmetic and bitwise operators on words and floating values. The handlers look one level
// into their operands for what a single instruction can do: a fused multiply-add, a shift under a
// mask, or an operation on a complement.

#include <algorithm>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// Turns operator nodes into operands: the subtrees are generated first, then the node's own
// instruction, which receives the register hint. A handler tries a combined form before the
// general one. The helpers that return an optional decide before they generate anything, so an
// empty answer leaves no code behind and the general path can start afresh. Integer operators
// without a special form meet in GenIntOperator, where a constant may stay on the right; floating
// ones try GenFused where it applies, then GenFloatOperator.
bool IsConstant(const ExprNode* node) { return node->kind == EINTCONST; }

// Whether an operand is an operation of this kind that the node's instruction can absorb.
bool Is(const ExprNode* operand, ExprKind kind, const ExprNode* node) {
  // The sizes must agree because an absorbed operation no longer rounds or truncates by itself. A
  // 4-byte product under an 8-byte sum keeps its own instruction.
  return operand->kind == kind && operand->type->size == node->type->size;
}

Opcode FloatOpcode(Opcode doubleForm, const ExprNode* node) {
  return WithPrecision(doubleForm, IsSingle(node->type));
}

// An operation whose operands may trade places keeps a constant on the right.
std::pair<ExprNode*, ExprNode*> ConstantLast(const ExprNode* node) {
  // Two constants stay where they are, so a caller may still find one on the left.
  if (IsConstant(node->left) && !IsConstant(node->right)) return {node->right, node->left};
  return {node->left, node->right};
}

Operand GenIntOperator(const ExprNode* node, ExprNode* left, ExprNode* right, Reg hint) {
  const int32_t size = InstrSelection_OperandSize(node->kind, node->type);
  auto [x, y] = InstrSelection_GenOperands(left, right, [=](ExprNode* operand) {
    return InstrSelection_GenWordOrConstant(operand, size);
  });
  // The left operand may have come back as an immediate, as in 100 / n, and has to be in a
  // register. The right one may remain a constant for InstrSelection_GenIntOperation to use.
  Operands_LoadGpr(x, &TypeInt);
  return InstrSelection_GenIntOperation(node->kind, node->type, x, y, hint);
}

// A product is faster when its second factor is small.
bool InstrSelection_IsShortOperand(const ExprNode* node) {
  if (node->kind != ETYPCON) return false;
  // The outermost conversion is dropped whatever its size, and further ones as long as they yield
  // a word. For (int)(short)n the walk stops at the conversion to short, and the answer is yes.
  do {
    node = node->operand;
  } while (node->kind == ETYPCON && node->type->size == kWordSize);
  // Other two-byte types fail the test: an unsigned halfword can reach 65535, which is beyond the
  // signed 16-bit range.
  return node->type == &TypeShort || node->type->size == 1;
}

// The instructions for a sum or difference with a product on the left or on the right.
struct FusedForms {
  Opcode productFirst;
  // Left empty when a product on the right must not be absorbed.
  std::optional<Opcode> productSecond;
  bool negatesFactor = false;  // of a product on the right
};

std::optional<Operand> GenFused(const ExprNode* sum, FusedForms forms, Reg hint) {
  // A fused operation rounds once where a multiplication and an addition round twice. Results can
  // differ, so the option has to permit it.
  if (!gOptions.fp_contract) return {};
  auto fuse = [&](Opcode opcode, ExprNode* product, ExprNode* addend, bool negatesFactor) {
    return InstrSelection_GenMultiplyAdd(FloatOpcode(opcode, sum), product->left, product->right,
                                         addend, hint, negatesFactor);
  };
  // A product on the left wins. In a * b + c * d the factors a and b are fused, and c * d becomes
  // the addend, computed on its own.
  if (Is(sum->left, EMUL, sum)) return fuse(forms.productFirst, sum->left, sum->right, false);
  if (Is(sum->right, EMUL, sum) && forms.productSecond)
    return fuse(*forms.productSecond, sum->right, sum->left, forms.negatesFactor);
  return {};
}

Operand GenFloatOperator(Opcode doubleForm, const ExprNode* node, Reg hint) {
  return InstrSelection_GenBinaryFloat(FloatOpcode(doubleForm, node), node->left, node->right,
                                       hint);
}

// An operand of a sum stays a constant or an address for as long as it can. Every path returns the
// one operand, so that it is made in the caller's place and never copied.
Operand GenAddend(ExprNode* node, int32_t size) {
  const bool asWord = node->type->size < size || Is64Bit(node->type);
  Operand addend =
      asWord ? InstrSelection_GenWordOrConstant(node, size) : InstrSelection_Generate(node);
  // An address can go on to Operands_AddAddress as it is, but a value that is still in memory has
  // to be read first.
  if (!asWord && addend.IsMemory()) Operands_LoadGpr(addend, node->type);
  return addend;
}

// `(x << e) & mask` and `(x >> e) & mask` as one rotation, when the mask hides what rotates in.
std::optional<Operand> GenMaskedShift(ExprNode* shift, uint32_t constant, Reg hint) {
  if (shift->kind != ESHL && shift->kind != ESHR) return {};
  const auto mask = InstrSelection_FindMask(constant);
  if (!mask || shift->type->size != kWordSize || !IsConstant(shift->right)) return {};
  const uint32_t count = shift->right->intValue.Low();
  // Mask bits count from the most significant, so 0xFF0 runs from 20 to 27. A left shift may then
  // be at most 31 - 27 = 4, as a fifth step would rotate a high bit of x into the mask. For (x >>
  // 24) & 0xFF the mask begins at 24, which admits the shift, and the rotation to the left is 32 -
  // 24 = 8.
  const int room = shift->kind == ESHL ? kWordBits - 1 - mask->end : mask->begin;
  // The comparison is unsigned, so a negative count becomes a huge one and is refused.
  if (count > static_cast<uint32_t>(room)) return {};
  const int rotation = shift->kind == ESHL ? count : kWordBits - count;
  return InstrSelection_GenRotateAndMask(InstrSelection_GenWord(shift->left), rotation, *mask,
                                         hint);
}

// `complemented` computes x op ~y.
Operand GenBitwise(const ExprNode* node, Opcode complemented, Reg hint) {
  auto [left, right] = ConstantLast(node);
  // The complemented forms work on two registers. A constant goes to GenIntOperator instead, which
  // can keep it as an immediate.
  if (!IsConstant(right)) {
    // This brings a lone complement to the right, where the instruction applies it: ~a & b becomes
    // andc of b and a. With a complement on both sides, the left one is generated by itself.
    if (!Is(right, EBINNOT, node) && Is(left, EBINNOT, node)) std::swap(left, right);
    if (Is(right, EBINNOT, node))
      return InstrSelection_GenBinaryInt(complemented, left, right->operand, hint,
                                         node->type->size);
  }
  return GenIntOperator(node, left, right, hint);
}

}  // namespace

Operand InstrSelection_GenWordOrConstant(ExprNode* node, int32_t size) {
  if (IsConstant(node)) return Operand::Immediate(node->intValue.SignedLow());
  return InstrSelection_GenWord(node, size);
}

Operand InstrSelection_GenUnaryInt(Opcode opcode, ExprNode* x, Reg hint, int32_t size) {
  return InstrSelection_EmitUnary(opcode, InstrSelection_GenWord(x, size), hint);
}

Operand InstrSelection_GenUnaryFloat(Opcode opcode, ExprNode* x, Reg hint) {
  return InstrSelection_EmitUnary(opcode, InstrSelection_GenValue(x), hint);
}

Operand InstrSelection_GenBinaryInt(Opcode opcode, ExprNode* left, ExprNode* right, Reg hint,
                                    int32_t size) {
  auto [x, y] = InstrSelection_GenOperands(
      left, right, [=](ExprNode* operand) { return InstrSelection_GenWord(operand, size); });
  // Exchanging the results, not the nodes, leaves the order in which the operands were generated
  // alone.
  if (opcode == Opcode::Mullw && InstrSelection_IsShortOperand(left)) std::swap(x, y);
  return InstrSelection_EmitBinary(opcode, x, y, hint);
}

Operand InstrSelection_GenBinaryFloat(Opcode opcode, ExprNode* left, ExprNode* right, Reg hint) {
  const auto [x, y] = InstrSelection_GenOperands(
      left, right, [](ExprNode* operand) { return InstrSelection_GenValue(operand); });
  return InstrSelection_EmitBinary(opcode, x, y, hint);
}

Operand InstrSelection_GenMultiplyAdd(Opcode opcode, ExprNode* a, ExprNode* c, ExprNode* b,
                                      Reg hint, bool negatesFactor) {
  ExprNode* const nodes[] = {a, c, b};
  Operand values[std::size(nodes)];
  int callsLeft = a->containsCall + c->containsCall + b->containsCall;
  // Operands that contain calls come first, from the addend back to a, so that no call-free value
  // has to survive one of those calls.
  for (size_t i = std::size(nodes); i--;) {
    if (!nodes[i]->containsCall) continue;
    values[i] = InstrSelection_GenValue(nodes[i]);
    // The count reaches zero at the last operand with a call, whose value no later one can
    // destroy. With calls in a and b, b is generated and preserved, and a then stays where it is.
    if (--callsLeft) Operands_PreserveAcrossCall(values[i]);
  }
  // When registers are short, the costliest operand goes first, while fewer other values occupy
  // registers. Costs of 1, 5 and 2 start at c and give the order c, b, a; otherwise the order is
  // a, c, b.
  const size_t first =
      Registers_AreScarce() ? std::ranges::max_element(nodes, {}, &ExprNode::cost) - nodes : 0;
  for (size_t count = 0; count < std::size(nodes); ++count) {
    const size_t i = (first + count) % std::size(nodes);
    if (!nodes[i]->containsCall) values[i] = InstrSelection_GenValue(nodes[i]);
  }
  // Negating a turns b - a * c into (-a) * c + b. With a = 2, c = 3 and b = 6 that is -6 + 6 = +0,
  // as a plain subtraction gives. The hint is kept for the fused result.
  if (negatesFactor) values[0] = InstrSelection_EmitUnary(Opcode::Fneg, values[0], kAnyReg);
  return InstrSelection_EmitFused(opcode, values[0], values[1], values[2], hint);
}

Operand InstrSelection_GenNegate(ExprNode* node, Hint hint) {
  ExprNode* x = node->operand;
  if (!IsFloating(node->type))
    return InstrSelection_GenUnaryInt(Opcode::Neg, x, hint.reg, node->type->size);
  std::optional<Operand> fused;
  // fnmadd negates the whole sum, so the product may stand on either side.
  if (x->kind == EADD) fused = GenFused(x, {Opcode::Fnmadd, Opcode::Fnmadd}, hint.reg);
  // A product on the right is left out: for -(b - a * c), computing a * c - b would give +0 where
  // the negated difference is -0.
  if (x->kind == ESUB) fused = GenFused(x, {Opcode::Fnmsub, {}}, hint.reg);
  return fused ? *fused : InstrSelection_GenUnaryFloat(Opcode::Fneg, x, hint.reg);
}

Operand InstrSelection_GenBitNot(ExprNode* node, Hint hint) {
  constexpr std::pair<ExprKind, Opcode> kComplements[] = {
      {EAND, Opcode::Nand}, {EXOR, Opcode::Eqv}, {EOR, Opcode::Nor}};
  ExprNode* x = node->operand;
  for (const auto& [kind, opcode] : kComplements) {
    // The inner operation gets no instruction of its own: ~(a & b) generates a and b and then a
    // single nand.
    if (Is(x, kind, node))
      return InstrSelection_GenBinaryInt(opcode, x->left, x->right, hint.reg, node->type->size);
  }
  return InstrSelection_GenUnaryInt(Opcode::Not, x, hint.reg, node->type->size);
}

Operand InstrSelection_GenMul(ExprNode* node, Hint hint) {
  if (IsFloating(node->type)) return GenFloatOperator(Opcode::Fmul, node, hint.reg);
  const auto [left, right] = ConstantLast(node);
  // ConstantLast has put a constant on the right if there is one at all, so the multiplication
  // below sees two factors that are not constants.
  if (IsConstant(right)) return GenIntOperator(node, left, right, hint.reg);
  return InstrSelection_GenBinaryInt(Opcode::Mullw, left, right, hint.reg, node->type->size);
}

Operand InstrSelection_GenDiv(ExprNode* node, Hint hint) {
  if (IsFloating(node->type)) return GenFloatOperator(Opcode::Fdiv, node, hint.reg);
  // Division does not commute, so the operands keep their places and a constant dividend is loaded
  // into a register.
  return GenIntOperator(node, node->left, node->right, hint.reg);
}

Operand InstrSelection_GenMod(ExprNode* node, Hint hint) {
  return GenIntOperator(node, node->left, node->right, hint.reg);
}

Operand InstrSelection_GenAdd(ExprNode* node, Hint hint) {
  if (IsFloating(node->type)) {
    const auto fused = GenFused(node, {Opcode::Fmadd, Opcode::Fmadd}, hint.reg);
    return fused ? *fused : GenFloatOperator(Opcode::Fadd, node, hint.reg);
  }
  // Constants are not sorted to the right here; either addend may reach Operands_AddAddress as a
  // constant or an address.
  auto [x, y] = InstrSelection_GenOperands(node->left, node->right, [=](ExprNode* addend) {
    return GenAddend(addend, node->type->size);
  });
  return Operands_AddAddress(std::move(x), std::move(y), hint.reg);
}

Operand InstrSelection_GenSub(ExprNode* node, Hint hint) {
  if (IsFloating(node->type)) {
    // b - a * c is no fnmsub, which gives -0 where the difference is 0.
    const auto fused = GenFused(node, {Opcode::Fmsub, Opcode::Fmadd, true}, hint.reg);
    return fused ? *fused : GenFloatOperator(Opcode::Fsub, node, hint.reg);
  }
  // subfic subtracts a register from a signed 16-bit immediate, so 10 - n needs no load of the
  // constant. 40000 - n does not fit and falls through to GenIntOperator, which loads 40000 first.
  if (IsConstant(node->left) && FitsSigned16(node->left->intValue.SignedLow())) {
    return InstrSelection_EmitImmediate(Opcode::Subfic,
                                        InstrSelection_GenWord(node->right, node->type->size),
                                        node->left->intValue.SignedLow(), hint.reg);
  }
  return GenIntOperator(node, node->left, node->right, hint.reg);
}

Operand InstrSelection_GenShl(ExprNode* node, Hint hint) {
  // The count is the right operand and may stay a constant; a constant on the left, as in 1 << n,
  // is loaded.
  return GenIntOperator(node, node->left, node->right, hint.reg);
}

Operand InstrSelection_GenShr(ExprNode* node, Hint hint) {
  return GenIntOperator(node, node->left, node->right, hint.reg);
}

Operand InstrSelection_GenAnd(ExprNode* node, Hint hint) {
  const auto [left, right] = ConstantLast(node);
  if (IsConstant(right)) {
    // Tried first because it does the work of the shift and the AND in one instruction. If the
    // left side is no suitable shift, nothing has been emitted yet and GenBitwise takes over.
    if (const auto masked = GenMaskedShift(left, right->intValue.Low(), hint.reg)) return *masked;
  }
  return GenBitwise(node, Opcode::Andc, hint.reg);
}

Operand InstrSelection_GenXor(ExprNode* node, Hint hint) {
  // x ^ ~y equals ~(x ^ y), which is what eqv computes.
  return GenBitwise(node, Opcode::Eqv, hint.reg);
}

Operand InstrSelection_GenOr(ExprNode* node, Hint hint) {
  return GenBitwise(node, Opcode::Orc, hint.reg);
}
