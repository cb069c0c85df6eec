// Conversions of operands: widening integers, crossing between the two register files, and
// bit-fields.

#include <bit>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/RuntimeObjects.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// The high word of the double 2^52, whose low word then counts in ones.
constexpr uint32_t kBiasHighWord = 0x43300000;
constexpr uint32_t kSignBit = 0x80000000;

bool ExtendsWithSign(const TypeRecord* type) {
  if (StripEnum(type) == &TypeBool) return !gOptions.unsigned_char;
  return !CParser_IsUnsignedType(type);
}

// The word becomes the low half of a double above 2^52, and the bias is then subtracted. A signed
// word is first made unsigned by adding 2^31.
void WordToFloat(Operand& operand, bool isSigned, bool single, Reg target) {
  // The bias is 2^52 + 2^31 for a signed word and 2^52 for an unsigned one. For -1 the flipped
  // word is 0x7FFFFFFF, the slot reads as 2^52 + 2^31 - 1, and the subtraction leaves -1.
  const uint64_t biasBits = uint64_t{kBiasHighWord} << kWordBits | (isSigned ? kSignBit : 0);
  const Operand bias = Operand::Fpr(Registers_AllocFpr());
  Operands_LoadFprFromObject(bias.reg, &TypeDouble,
                             TOC_GetFloatConstant(&TypeDouble, std::bit_cast<double>(biasBits)));

  Operand slot = Operand::In(CodeGen_GetTemporary(&TypeDouble));
  // Flipping the top bit is the same as adding 2^31 modulo 2^32.
  if (isSigned) operand = InstrSelection_EmitImmediate(Opcode::Xoris, operand, kSignBit >> 16);
  // The low word goes at offset 4 and the high word at 0, in big-endian order. Both must be stored
  // before the slot is loaded as a double.
  Operands_StoreGpr(operand.reg, slot.Displaced(kWordSize), &TypeInt);
  Operands_Release(operand);
  Operand highWord = Operand::Immediate(kBiasHighWord);
  Operands_StoreGpr(Operands_LoadGpr(highWord, &TypeInt), slot, &TypeInt);
  Operands_Release(highWord);

  Operands_LoadFpr(slot, &TypeDouble);
  // Both doubles lie between 2^52 and 2^53, so their difference is exact and a single result is
  // rounded just once, here.
  operand = InstrSelection_EmitBinary(WithPrecision(Opcode::Fsub, single), slot, bias, target);
}

// The number of the field's first bit in the register that holds its storage unit.
int FirstBit(const BitfieldType* field) { return kWordBits - 8 * field->size + field->bitOffset; }

}  // namespace

Reg Operands_Extend(Operand& operand, const TypeRecord* type, Reg target) {
  if (type->size >= kWordSize) return Operands_LoadGpr(operand, type, target);
  const bool withSign = ExtendsWithSign(type);
  const int unusedBits = kWordBits - 8 * type->size;
  if (operand.kind == OpImmediate) {
    // A constant is narrowed without emitting code. For a byte holding 200, the shift by 24 gives
    // 0xC8000000, which comes back as -56 if signed and as 200 if not.
    const uint32_t shifted = static_cast<uint32_t>(operand.value) << unusedBits;
    operand.value = withSign ? static_cast<int32_t>(shifted) >> unusedBits
                             : static_cast<int32_t>(shifted >> unusedBits);
    return Operands_LoadGpr(operand, type, target);
  }
  // Every load extends, but there is none that extends the sign of a byte.
  if (operand.IsMemory() && !(withSign && type->size == 1))
    return Operands_LoadGpr(operand, type, target);

  // A narrow value may have undefined bits above its own even in a register, so it is extended
  // there too. Only the extension gets the target, which must not be written early.
  Operands_LoadGpr(operand, type);
  if (withSign)
    operand =
        InstrSelection_EmitUnary(type->size == 1 ? Opcode::Extsb : Opcode::Extsh, operand, target);
  else
    operand = InstrSelection_GenRotateAndMask(operand, 0, {unusedBits, kWordBits - 1}, target);
  return operand.reg;
}

void Operands_WidenToPair(Operand& operand, bool isUnsigned, Hint target) {
  CError_Assert(operand.kind == OpGpr);
  RegisterFile& gpr = gRegisters.gpr;
  const Reg source = operand.reg;
  Reg low = source;
  // The high word is written last, so a source in the register meant for it would be overwritten.
  // The low word is copied out first in that case; otherwise it stays where it is, whatever
  // target.reg asks for.
  if (source == target.regHi) {
    gpr.Hold(source);
    low = gpr.Destination(target.reg);
    PCode_EmitIntR(Opcode::Mr, low, source);
  }
  const Reg high = gpr.Destination(target.regHi);
  // The signed high word is 32 copies of the sign bit: 0 for 5, -1 for -5.
  if (isUnsigned)
    Operands_LoadConstant(high, 0);
  else
    PCode_EmitIntImmediate(Opcode::Srawi, high, low, kWordBits - 1);
  operand = Operand::Pair(low, high);
}

void Operands_DropHighWord(Operand& operand) {
  if (operand.kind == OpGprPair) operand = Operands_Finish(Operand::Gpr(operand.reg), {operand});
}

void Operands_IntToFloat(Operand& operand, bool single, Reg target) {
  WordToFloat(operand, true, single, target);
}

void Operands_UnsignedToFloat(Operand& operand, bool single, Reg target) {
  WordToFloat(operand, false, single, target);
}

void Operands_FloatToInt(Operand& operand, Reg target) {
  const Operand slot = Operand::In(CodeGen_GetTemporary(&TypeDouble));
  // Fctiwz leaves the integer in the low half of a floating-point register. The store writes those
  // bits unconverted, and the word at offset 4 is then read back.
  operand = InstrSelection_EmitUnary(Opcode::Fctiwz, operand);
  Operands_StoreFpr(operand.reg, slot, &TypeDouble);
  Operands_Release(operand);
  operand = slot.Displaced(kWordSize);
  Operands_LoadGpr(operand, &TypeInt, target);
}

// Fctiwz clamps to the signed range, so 3000000000.0 would come out as 2147483647.
void Operands_FloatToUnsigned(Operand& operand) {
  operand = InstrSelection_CallRuntime(RuntimeRoutine::FloatToUnsigned, {operand}, &TypeUInt);
}

Operand Operands_ExtractBitField(const Operand& container, const BitfieldType* field, Reg target) {
  const int first = FirstBit(field), width = field->bitWidth;
  if (CParser_IsUnsignedType(field->base)) {
    // Rotating by the field's end brings it to the right edge. With first 4 and width 3, the
    // rotation is 7 and the mask keeps bits 29 to 31.
    return InstrSelection_GenRotateAndMask(container, first + width,
                                           {kWordBits - width, kWordBits - 1}, target);
  }
  // A signed field goes to the top instead, so that its own sign bit fills the register in the
  // arithmetic shift, which also drops whatever lies below the field. One that starts at bit 0
  // needs no rotation.
  const Operand atTop =
      first ? InstrSelection_GenRotateAndMask(container, first, {0, width}) : container;
  return InstrSelection_EmitImmediate(Opcode::Srawi, atTop, kWordBits - width, target);
}

void Operands_InsertBitField(Reg source, const Operand& container, const BitfieldType* field) {
  const int first = FirstBit(field), end = first + field->bitWidth;
  // The container register is changed in place and its other bits survive. With first 4 and width
  // 3, rotating by 25 moves source bits 29 to 31 to 4 to 6; the mask ignores the rest of the
  // source.
  PCode_EmitRotateImmediate(Opcode::Rlwimi, container.reg, source, kWordBits - end, first, end - 1);
}
