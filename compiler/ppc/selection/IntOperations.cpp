// Instruction patterns on values that are already in registers. The operators and the compound
// assignments share them. A constant right operand picks the pattern: powers of two become shifts,
// runs of ones become rotate masks, and whatever fits 16 bits becomes an immediate.

#include <bit>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// Turns an integer operation on operands already in registers into PowerPC instructions and
// returns the operand that holds the result. InstrSelection_GenIntOperation is the way in: for an
// immediate right operand it asks WithConstant, which hands the constant to a function for the
// operator, and an empty answer sends the constant into a register for the two-register
// instruction. Result registers come from the register file's Destination, and Operands_Finish
// then releases the sources and holds the result. A function that returns no operand must have
// emitted and released nothing, since x is used again afterwards.
constexpr int kLastBit = kWordBits - 1;
constexpr int kLargestShiftedPower = 30;

using MaybeOperand = std::optional<Operand>;

Operand NegateIf(bool negate, const Operand& x, Reg hint) {
  return negate ? InstrSelection_EmitUnary(Opcode::Neg, x, hint) : x;
}

// k for a constant of 2^k or -2^k, else 0.
int SignedPowerOfTwo(int32_t constant) {
  // The negation is done unsigned, so the most negative value becomes 2^31 without overflow and is
  // then turned down by the limit in InstrSelection_PowerOfTwo. For -8 the argument is 8 and k is
  // 3; 1 and -1 give 0.
  return InstrSelection_PowerOfTwo(constant < 0 ? -static_cast<uint32_t>(constant) : constant);
}

Operand InstrSelection_GenMulPowerOfTwo(const Operand& x, int k, Reg hint) {
  // With k = 3 the word is rotated left by 3 and bits 0 to 28 are kept, which clears the three
  // bits that came round from the top. Bit 0 is the most significant one.
  return InstrSelection_GenRotateAndMask(x, k, {0, kLastBit - k}, hint);
}

// The unsigned shift also clears whatever lies above a narrow type's width.
Operand InstrSelection_GenShiftRightImmediate(const Operand& x, const TypeRecord* type, int k,
                                              Reg hint) {
  if (!CParser_IsUnsignedType(type)) return InstrSelection_EmitImmediate(Opcode::Srawi, x, k, hint);
  // For an unsigned short shifted by 3 this is 3 + 32 - 16 = 19, so bits 19 to 31 remain: 13 bits,
  // and nothing from the upper half of the register.
  const int firstKept = k + kWordBits - 8 * type->size;
  if (firstKept <= kLastBit)
    return InstrSelection_GenRotateAndMask(x, kWordBits - k, {firstKept, kLastBit}, hint);
  // No bit is left, as for an unsigned char shifted by 8, where firstKept is 32. A rotate mask
  // can't be empty, so zero is loaded instead; x is still released.
  const Operand zero = Operand::Gpr(gRegisters.gpr.Destination(hint, x.reg));
  Operands_LoadConstant(zero.reg, 0);
  return Operands_Finish(zero, {x});
}

// The shift leaves a carry when it drops ones of a negative number; adding that rounds to zero.
void EmitSignedDivPowerOfTwo(Reg d, Reg x, int k) {
  // For -7 / 4 the shift gives -2 and sets the carry, and addze makes it -1; for -8 / 4 no ones
  // are dropped and -2 stands. Nothing that changes the carry may come between the two.
  PCode_EmitIntImmediate(Opcode::Srawi, d, x, k);
  PCode_EmitIntR(Opcode::Addze, d, d);
}

Operand InstrSelection_GenSignedDivPowerOfTwo(const Operand& x, int k, Reg hint) {
  const Operand quotient = Operand::Gpr(gRegisters.gpr.Destination(hint, x.reg));
  EmitSignedDivPowerOfTwo(quotient.reg, x.reg, k);
  return Operands_Finish(quotient, {x});
}

// A register for an intermediate result, while x and y are still needed.
Operand ScratchBeside(const Operand& x, const Operand& y, Reg hint) {
  // No source register is offered for reuse, and a hint that names x or y is dropped, because an
  // intermediate written there would destroy a value that is read later.
  return Operand::Gpr(gRegisters.gpr.Destination(x.Names(hint) || y.Names(hint) ? kAnyReg : hint));
}

// Computes x - (x / 2^k) * 2^k, so the remainder takes the sign of x. For x = -7 and k = 2 the
// quotient is -1, the multiple -4 and the result -3, where a plain mask would give 1.
Operand InstrSelection_GenSignedModPowerOfTwo(const Operand& x, int k, Reg hint) {
  const Operand multiple = ScratchBeside(x, x, hint);
  EmitSignedDivPowerOfTwo(multiple.reg, x.reg, k);
  PCode_EmitRotateImmediate(Opcode::Rlwinm, multiple.reg, multiple.reg, k, 0, kLastBit - k);
  return InstrSelection_EmitBinary(Opcode::Subfc, multiple, x, hint);
}

// Divides, multiplies back and subtracts: 17 % 5 goes through 3 and 15 to 2.
Operand Remainder(Opcode divide, const Operand& x, const Operand& y, Reg hint) {
  const Operand multiple = ScratchBeside(x, y, hint);
  PCode_EmitIntRR(divide, multiple.reg, x.reg, y.reg);
  PCode_EmitIntRR(Opcode::Mullw, multiple.reg, multiple.reg, y.reg);
  // EmitBinary releases the multiple and x, and the outer Finish releases y. That Finish holds the
  // result once more afterwards, so a result placed in y's register isn't left free.
  return Operands_Finish(InstrSelection_EmitBinary(Opcode::Subf, multiple, x, hint), {y});
}

// Covers what a shift or mulli can do; for the rest, such as 100000, the empty result makes the
// caller multiply registers. Multiplying by -8 shifts left by 3 and negates.
MaybeOperand MultiplyByConstant(const Operand& x, int32_t c, Reg hint) {
  if (const int k = SignedPowerOfTwo(c))
    return NegateIf(c < 0, InstrSelection_GenMulPowerOfTwo(x, k, hint), hint);
  if (!FitsSigned16(c)) return {};
  if (c == 1) return InstrSelection_EmitUnary(Opcode::Mr, x, hint);
  if (c != 0) return InstrSelection_EmitImmediate(Opcode::Mulli, x, c, hint);
  // For zero, an unsigned shift by the whole word width leaves no bits, so this ends in loading 0
  // and releasing x.
  return InstrSelection_GenShiftRightImmediate(x, &TypeUInt, kWordBits, hint);
}

MaybeOperand DivideByConstant(const TypeRecord* type, const Operand& x, int32_t c, Reg hint) {
  if (CParser_IsUnsignedType(type)) {
    // A k of 0 covers 1, 2^31 and divisors that aren't powers of two; they are left to divwu.
    const int k = InstrSelection_PowerOfTwo(c);
    return k ? InstrSelection_GenShiftRightImmediate(x, type, k, hint) : MaybeOperand();
  }
  const int k = SignedPowerOfTwo(c);
  if (!k) return {};
  // The quotient is rounded toward zero before its sign changes, so 17 / -8 becomes 2 and then -2.
  return NegateIf(c < 0, InstrSelection_GenSignedDivPowerOfTwo(x, k, hint), hint);
}

MaybeOperand RemainderByConstant(const TypeRecord* type, const Operand& x, int32_t c, Reg hint) {
  // Negative constants aren't matched here, unlike in signed division: -8 read as unsigned has
  // many bits set, so it takes the general path.
  const int k = InstrSelection_PowerOfTwo(c);
  if (!k) return {};
  if (!CParser_IsUnsignedType(type)) return InstrSelection_GenSignedModPowerOfTwo(x, k, hint);
  // Unsigned x % 8 keeps the last three bits, 29 to 31, without a rotation.
  return InstrSelection_GenRotateAndMask(x, 0, {kWordBits - k, kLastBit}, hint);
}

Operand AddConstant(const TypeRecord* type, const Operand& x, uint32_t c, Reg hint) {
  const Operand sum = Operand::Gpr(gRegisters.gpr.Destination(hint, x.reg));
  // In a type narrower than a word the bits above it don't count, so the low half of the constant
  // is enough and one addi does: adding 40000 to a short becomes adding -25536.
  InstrSelection_GenAddImmediate(sum.reg, x.reg, type->size < kWordSize ? LowHalf(c) : c);
  return Operands_Finish(sum, {x});
}

// The part of a constant that a bitwise operation at the type must honour.
uint32_t SignificantBits(const TypeRecord* type, uint32_t c) {
  // At short, -6 becomes 0xFFFA and fits an immediate; at int it stays 0xFFFFFFFA.
  return type->size < kWordSize ? c & UINT16_MAX : c;
}

MaybeOperand AndWithConstant(const TypeRecord* type, const Operand& x, uint32_t c, Reg hint) {
  // The full constant is tried as a mask before it is cut down. Unlike andi. and andis., rlwinm
  // leaves the condition register alone.
  if (const auto mask = InstrSelection_FindRotateMask(c))
    return InstrSelection_GenRotateAndMask(x, 0, *mask, hint);
  c = SignificantBits(type, c);
  if (FitsUnsigned16(c)) return InstrSelection_EmitImmediate(Opcode::AndiRecord, x, c, hint);
  // andis. clears the lower half of the result, so it fits only a constant with nothing there. One
  // like 0x00050005 is left to the register form.
  if (LowHalf(c) == 0) return InstrSelection_EmitImmediate(Opcode::AndisRecord, x, c >> 16, hint);
  return {};
}

// With ori or xori, each of which is followed by its shifted form.
Operand InstrSelection_GenLogicalImmediate(Opcode opcode, const Operand& x, uint32_t c, Reg hint) {
  if (FitsUnsigned16(c)) return InstrSelection_EmitImmediate(opcode, x, c, hint);
  // OpcodeAfter relies on the order of the opcodes: oris must directly follow ori, and xoris xori.
  // These immediates are zero-extended, so the halves are used as they are: 0x12345678 becomes
  // oris 0x1234 and ori 0x5678.
  const Operand high = InstrSelection_EmitImmediate(OpcodeAfter(opcode, 1), x, c >> 16, hint);
  return LowHalf(c) ? InstrSelection_EmitImmediate(opcode, high, c & UINT16_MAX, high.reg) : high;
}

MaybeOperand WithConstant(ExprKind kind, const TypeRecord* type, const Operand& x, int32_t c,
                          Reg hint) {
  switch (kind) {
    case EMUL: return MultiplyByConstant(x, c, hint);
    case EDIV: return DivideByConstant(type, x, c, hint);
    case EMODULO: return RemainderByConstant(type, x, c, hint);
    case EADD: return AddConstant(type, x, c, hint);
    // Subtraction adds the negated constant; negating it as unsigned keeps the most negative value
    // defined.
    case ESUB: return AddConstant(type, x, -static_cast<uint32_t>(c), hint);
    // The low five bits of the count are used, which keeps the mask bounds within the word: a
    // count of 33 shifts by 1.
    case ESHL: return InstrSelection_GenMulPowerOfTwo(x, c & kLastBit, hint);
    case ESHR: return InstrSelection_GenShiftRightImmediate(x, type, c & kLastBit, hint);
    case EAND: return AndWithConstant(type, x, c, hint);
    case EXOR:
      return InstrSelection_GenLogicalImmediate(Opcode::Xori, x, SignificantBits(type, c), hint);
    case EOR:
      return InstrSelection_GenLogicalImmediate(Opcode::Ori, x, SignificantBits(type, c), hint);
    default: CError_InternalError();
  }
}

// A remainder gets the divide opcode, which is the first step of Remainder.
Opcode RegisterOpcode(ExprKind kind, bool isUnsigned) {
  switch (kind) {
    case EMUL: return Opcode::Mullw;
    case EDIV:
    case EMODULO: return isUnsigned ? Opcode::Divwu : Opcode::Divw;
    case EADD: return Opcode::Add;
    case ESUB: return Opcode::Subf;
    case ESHL: return Opcode::Slw;
    case ESHR: return isUnsigned ? Opcode::Srw : Opcode::Sraw;
    case EAND: return Opcode::And;
    case EXOR: return Opcode::Xor;
    case EOR: return Opcode::Or;
    default: CError_InternalError();
  }
}

// The operand of x's kind for a result that may overwrite x or y.
Operand ResultBeside(const Operand& x, const Operand& y, Reg hint) {
  // Pairs, conditions and immediates are refused, so a caller must have loaded its operands into
  // single registers.
  CError_Assert((x.kind == OpGpr || x.kind == OpFpr) && y.kind == x.kind);
  return {.kind = x.kind, .reg = x.File().Destination(hint, x.reg, y.reg)};
}

}  // namespace

Operand InstrSelection_EmitUnary(Opcode opcode, const Operand& x, Reg hint) {
  const Operand d = ResultBeside(x, x, hint);
  (x.kind == OpFpr ? PCode_EmitFloatR : PCode_EmitIntR)(opcode, d.reg, x.reg);
  return Operands_Finish(d, {x});
}

Operand InstrSelection_EmitBinary(Opcode opcode, const Operand& x, const Operand& y, Reg hint) {
  const Operand d = ResultBeside(x, y, hint);
  (x.kind == OpFpr ? PCode_EmitFloatRR : PCode_EmitIntRR)(opcode, d.reg, x.reg, y.reg);
  return Operands_Finish(d, {x, y});
}

Operand InstrSelection_EmitImmediate(Opcode opcode, const Operand& x, int32_t immediate, Reg hint) {
  const Operand d = ResultBeside(x, x, hint);
  PCode_EmitIntImmediate(opcode, d.reg, x.reg, immediate);
  return Operands_Finish(d, {x});
}

Operand InstrSelection_EmitFused(Opcode opcode, const Operand& a, const Operand& c,
                                 const Operand& b, Reg hint) {
  // ResultBeside takes two candidates for reuse, but there are three sources: a is offered along
  // with c if c is a temporary, otherwise with b.
  const Operand d = ResultBeside(a, gRegisters.fpr.IsTemporary(c.reg) ? c : b, hint);
  PCode_EmitFloatRRR(opcode, d.reg, a.reg, c.reg, b.reg);
  return Operands_Finish(d, {a, c, b});
}

Operand InstrSelection_GenRotateAndMask(const Operand& x, int shift, RotateMask mask, Reg hint) {
  const Operand d = ResultBeside(x, x, hint);
  PCode_EmitRotateImmediate(Opcode::Rlwinm, d.reg, x.reg, shift, mask.begin, mask.end);
  return Operands_Finish(d, {x});
}

void InstrSelection_GenAddImmediate(Reg destination, Reg source, int32_t constant) {
  if (!FitsSigned16(constant)) {
    // addi sign-extends its immediate, so the high part makes up for a negative low half: 0x18000
    // becomes addis 2 and addi -0x8000.
    PCode_EmitIntImmediate(Opcode::Addis, destination, source, HighAdjusted(constant));
    if (LowHalf(constant) == 0) return;
    // The second step builds on the first. Both instructions read r0 as zero in this position, so
    // source can't be r0, nor can destination when two steps are needed.
    source = destination;
  }
  PCode_EmitIntImmediate(Opcode::Addi, destination, source, LowHalf(constant));
}

Operand InstrSelection_GenIntOperation(ExprKind kind, const TypeRecord* type, const Operand& x,
                                       Operand y, Reg hint) {
  if (y.kind == OpImmediate) {
    if (const MaybeOperand result = WithConstant(kind, type, x, y.value, hint)) return *result;
    // Turns y into a register operand; y is a by-value parameter, so the caller's operand keeps
    // its immediate.
    Operands_LoadGpr(y, &TypeInt);
  }
  const Opcode opcode = RegisterOpcode(kind, CParser_IsUnsignedType(type));
  if (kind == EMODULO) return Remainder(opcode, x, y, hint);
  // subf subtracts its first operand from its second, so x - y needs y in front.
  if (kind == ESUB) return InstrSelection_EmitBinary(opcode, y, x, hint);
  return InstrSelection_EmitBinary(opcode, x, y, hint);
}

int32_t InstrSelection_OperandSize(ExprKind kind, const TypeRecord* type) {
  // These bring upper bits down into the result, so narrow operands must be extended to a word
  // first. For the other operators the low bits of the result depend just on the low bits of the
  // operands.
  const bool readsHighBits = kind == EDIV || kind == EMODULO || kind == ESHR;
  return readsHighBits ? kWordSize : type->size;
}

int InstrSelection_PowerOfTwo(uint32_t constant) {
  // 8 gives 3. The answer 0 means that there is no usable power, and covers 1 and 2^31 as well as
  // 0.
  const int k = std::countr_zero(constant);
  return std::has_single_bit(constant) && k <= kLargestShiftedPower ? k : 0;
}

std::optional<RotateMask> InstrSelection_FindMask(uint32_t constant) {
  // With a single run of ones, leading zeros, ones and trailing zeros add up to 32. 0x0FF0 has 20
  // + 8 + 4 and gives the mask 20 to 27; 0x0F0F has 20 + 8 + 0 and gives none.
  const int leading = std::countl_zero(constant), trailing = std::countr_zero(constant);
  if (!constant || leading + std::popcount(constant) + trailing != kWordBits) return {};
  return RotateMask{leading, kLastBit - trailing};
}

std::optional<RotateMask> InstrSelection_FindRotateMask(uint32_t constant) {
  if (const auto ones = InstrSelection_FindMask(constant)) return ones;
  // A run that wraps round is found by its gap. For 0xF000000F the zeros are bits 4 to 27, so the
  // mask begins at 28 and ends at 3. Zero is excluded, because its complement would pass as a full
  // run.
  const auto zeros = constant ? InstrSelection_FindMask(~constant) : std::nullopt;
  if (!zeros) return {};
  // The gap can't touch either end of the word here, since the ones would then have been a single
  // run found above. Both bounds therefore stay within 0 to 31.
  return RotateMask{zeros->end + 1, zeros->begin - 1};
}
