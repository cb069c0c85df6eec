// Conversions between scalar types. Most integer conversions emit nothing: a value is extended
// when it is widened, and narrowing is left to whoever stores or extends it next.

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// The value of a bit-field is extended as it is extracted.
bool IsBitfieldRead(const ExprNode* node) {
  // An assignment or an increment yields the value of its target, so the target is what may be a
  // bit-field.
  const bool writes = IsAssignmentKind(node->kind) || IsIncDecKind(node->kind);
  return IsBitfieldValue(writes ? node->left : node);
}

Operand GenExtended(ExprNode* node, Reg hint) {
  // Asking for no more than the type's own size keeps GenWord from extending a second time.
  return InstrSelection_GenWord(node, IsBitfieldRead(node) ? node->type->size : kWordSize, hint);
}

Operand FromFloat(ExprNode* source, const TypeRecord* to, Reg hint) {
  if (IsFloating(to)) {
    // A floating register holds a single in double format, so widening emits nothing. Only double
    // to single has to round.
    if (!IsSingle(to) || IsSingle(source->type)) return InstrSelection_GenValue(source, hint);
    return InstrSelection_GenUnaryFloat(Opcode::Frsp, source, hint);
  }
  // The in-line conversion yields a signed word, which cannot hold 3000000000. Narrower unsigned
  // types fit: 65535 is well within its range.
  const bool needsCall = to->size == kWordSize && CParser_IsUnsignedType(to);
  Operand value = InstrSelection_GenValue(source, needsCall ? kFirstArgumentFpr : kAnyReg);
  if (needsCall)
    Operands_FloatToUnsigned(value);
  else
    Operands_FloatToInt(value, hint);
  return value;
}

Operand FromWord(ExprNode* source, const TypeRecord* to, Reg hint) {
  const TypeRecord* from = source->type;
  if (IsFloating(to)) {
    // The conversion reads the whole register, so a char or short must be extended first.
    Operand value = GenExtended(source, kAnyReg);
    (CParser_IsUnsignedType(from) ? Operands_UnsignedToFloat : Operands_IntToFloat)(
        value, IsSingle(to), hint);
    return value;
  }
  if (from->size < to->size) return GenExtended(source, hint);
  // A narrower load from the same address would read the high-order bytes.
  if (from->size > to->size) return InstrSelection_GenValue(source, hint);
  // At equal sizes the operand may even stay in memory. A narrowed one may not: reading one byte
  // at the address of 0x12345678 gives 0x12, not 0x78.
  return InstrSelection_Generate(source, hint);
}

RuntimeRoutine ToFloatRoutine(const TypeRecord* from, const TypeRecord* to) {
  using enum RuntimeRoutine;
  if (CParser_IsUnsignedType(from)) return IsSingle(to) ? Unsigned64ToFloat : Unsigned64ToDouble;
  return IsSingle(to) ? Signed64ToFloat : Signed64ToDouble;
}

}  // namespace

Operand InstrSelection_GenConversion64(ExprNode* node, Hint hint) {
  ExprNode* source = node->operand;
  const TypeRecord *from = source->type, *to = node->type;
  if (IsFloating(from) || IsFloating(to)) {
    const RuntimeRoutine routine =
        IsFloating(from) ? RuntimeRoutine::FloatTo64 : ToFloatRoutine(from, to);
    return InstrSelection_CallRuntime(routine, {InstrSelection_GenValue(source)}, to);
  }
  // From here on both types are integers. Going down to a word or less just drops the high word.
  if (!Is64Bit(to)) return InstrSelection_GenWord(source, kWordSize, hint.reg);
  if (Is64Bit(from)) return InstrSelection_Generate(source, hint);
  // The source's signedness fills the high word: a signed char of -1 gets 0xFFFFFFFF there, an
  // unsigned int of 0xFFFFFFFF gets 0.
  Operand value = GenExtended(source, hint.reg);
  Operands_WidenToPair(value, CParser_IsUnsignedType(from), hint);
  return value;
}

Operand InstrSelection_GenTypeConversion(ExprNode* node, Hint hint) {
  ExprNode* source = node->operand;
  if (IsVoid(node->type)) {
    InstrSelection_Discard(source);
    return Operand::Void();
  }
  // This comes before the floating case, because FromFloat has no path to a 64-bit integer.
  if (Is64Bit(source->type) || Is64Bit(node->type))
    return InstrSelection_GenConversion64(node, hint);
  if (IsFloating(source->type)) return FromFloat(source, node->type, hint.reg);
  if (IsWordScalar(source->type)) return FromWord(source, node->type, hint.reg);
  CError_Assert(!FitsRegisters(node->type));
  return InstrSelection_Generate(source);
}
