// What the targets have in common: both have 32-bit longs and IEEE doubles, and they lay out
// aggregates by the same modes.
#include "compiler/frontend/target/CMachine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/TargetTraits.h"

// Folds integer and floating constants as the target would compute them, turns the results into
// target-order bytes, and places the members of aggregates. Integers are worked on in 64 bits, so
// the folding functions cut operands and results to the type's size; floating results are rounded
// in the same way. Alignment is derived from the type and from the mode in `gOptions` at the
// moment of the call. Placement keeps its state in `gStructLayout`: CMachine_BeginStructLayout
// resets it, each added member moves it on, and CMachine_GetStructLayoutSize reads where it
// stopped.
StructLayoutCursor gStructLayout;

// Integer constants

namespace {

// Expects operands already normalized to the type, since the comparisons, divisions and right
// shifts look at all 64 bits. The result may be wider than the type, and the caller cuts it down.
CInt64 ApplyIntOperator(CInt64 a, TokenCode op, CInt64 b, bool isUnsigned) {
  int order = isUnsigned ? CInt64_CompareU(a, b) : CInt64_Compare(a, b);
  // Must come before the switch, so that no division by zero is ever carried out. The left operand
  // stands in as the result and folding goes on after the error.
  if ((op == '/' || op == '%') && b.IsZero()) {
    CError_Error(ErrorCode::DivisionByZero);
    return a;
  }
  switch (op) {
    case '+': return CInt64_Add(a, b);
    case '-': return CInt64_Sub(a, b);
    case '*': return CInt64_Mul(a, b);
    case '/': return isUnsigned ? CInt64_DivU(a, b) : CInt64_Div(a, b);
    case '%': return isUnsigned ? CInt64_ModU(a, b) : CInt64_Mod(a, b);
    case '&': return CInt64_And(a, b);
    case '^': return CInt64_Xor(a, b);
    case '|': return CInt64_Or(a, b);
    case Token::ShiftLeft: return CInt64_Shl(a, b);
    case Token::ShiftRight: return isUnsigned ? CInt64_ShrU(a, b) : CInt64_Shr(a, b);
    case '<': return order < 0;
    case '>': return order > 0;
    case Token::LessEqual: return order <= 0;
    case Token::GreaterEqual: return order >= 0;
    case Token::Equal: return order == 0;
    case Token::NotEqual: return order != 0;
    case Token::LogicalAnd: return !a.IsZero() && !b.IsZero();
    case Token::LogicalOr: return !a.IsZero() || !b.IsZero();
    default: CError_Error(ErrorCode::UnexpectedToken); return a;
  }
}

}  // namespace

// The low byte 0xFF becomes 255 for an unsigned one-byte type and -1 for a signed one. Sizes other
// than 1, 2, 4 and 8 are an internal error.
CInt64 CMachine_NormalizeIntConst(const TypeRecord* type, CInt64 value) {
  bool isUnsigned = CParser_IsUnsignedType(type);
  switch (type->size) {
    case 1: return isUnsigned ? CInt64_ExtendU8(value) : CInt64_Extend8(value);
    case 2: return isUnsigned ? CInt64_ExtendU16(value) : CInt64_Extend16(value);
    case 4: return isUnsigned ? CInt64_ExtendU32(value) : CInt64_Extend32(value);
    case 8: return value;
    default: CError_InternalError();
  }
}

CInt64 CMachine_EvalBinaryIntConst(const TypeRecord* type, CInt64 left, TokenCode op,
                                   CInt64 right) {
  left = CMachine_NormalizeIntConst(type, left);
  right = CMachine_NormalizeIntConst(type, right);
  // The second cut makes the result wrap at the type's width: 200 + 100 in an unsigned one-byte
  // type is 300 in 64 bits and 44 here.
  return CMachine_NormalizeIntConst(
      type, ApplyIntOperator(left, op, right, CParser_IsUnsignedType(type)));
}

CInt64 CMachine_EvalUnaryIntConst(const TypeRecord* type, TokenCode op, CInt64 operand) {
  // Bits above the type's width must go first, or '!' would see them: 0x100 is zero in a one-byte
  // type.
  operand = CMachine_NormalizeIntConst(type, operand);
  switch (op) {
    case '-': return CMachine_NormalizeIntConst(type, CInt64_Neg(operand));
    case '~': return CMachine_NormalizeIntConst(type, CInt64_Inv(operand));
    case '!': return CInt64_Not(operand);
    default: CError_Error(ErrorCode::UnexpectedToken); return operand;
  }
}

// Signedness decides the result: four bytes of ones give 4294967295.0 when unsigned and -1.0 when
// signed.
double CMachine_IntToFloatConst(const TypeRecord* type, CInt64 value) {
  value = CMachine_NormalizeIntConst(type, value);
  return CParser_IsUnsignedType(type) ? CInt64_ToDoubleU(value) : CInt64_ToDouble(value);
}

// Floating constants

double CMachine_RoundFloatConst(const TypeRecord* type, double value) {
  if (type->size == sizeof(float)) return static_cast<float>(value);
  CError_Assert(type->size == sizeof(double));
  return value;
}

// Computes in double and rounds once at the end. Unlike the integer case, a zero divisor isn't
// reported; the quotient is whatever the floating division yields.
double CMachine_EvalBinaryFloatConst(const TypeRecord* type, double left, TokenCode op,
                                     double right) {
  switch (op) {
    case '+': return CMachine_RoundFloatConst(type, left + right);
    case '-': return CMachine_RoundFloatConst(type, left - right);
    case '*': return CMachine_RoundFloatConst(type, left * right);
    case '/': return CMachine_RoundFloatConst(type, left / right);
    default: CError_InternalError();
  }
}

double CMachine_EvalUnaryFloatConst(const TypeRecord* type, TokenCode op, double operand) {
  CError_Assert(op == '-');
  return CMachine_RoundFloatConst(type, -operand);
}

// With a NaN operand only NotEqual is true. The operands are compared as given, without rounding
// to the type.
bool CMachine_CompareFloatConst(const TypeRecord*, double left, TokenCode op, double right) {
  switch (op) {
    case '<': return left < right;
    case '>': return left > right;
    case Token::LessEqual: return left <= right;
    case Token::GreaterEqual: return left >= right;
    case Token::Equal: return left == right;
    case Token::NotEqual: return left != right;
    default: CError_InternalError();
  }
}

bool CMachine_IsSmallPowerOfTwo(double value) {
  int exponent;
  // frexp returns a fraction from 0.5 up to but not including 1, and it is exactly 0.5 for powers
  // of two: 8 is 0.5 * 2^4, but 6 is 0.75 * 2^3. The range test in front turns away NaN, negative
  // values and 1.
  return value >= 2 && value <= 1024 && std::frexp(value, &exponent) == 0.5;
}

// literal: digits ['.' digits] [('e' | 'E') ['+' | '-'] digits]
const char* CMachine_ScanFloatLiteral(const char* text, double& value, bool& overflow) {
  // The copy keeps strtod from hexadecimal forms. The compiler never leaves the "C" locale.
  std::string literal(text, std::strspn(text, "0123456789.eE+-"));
  char* end;
  // The copy may run past the literal, as in "1.5e3+2", where strtod stops before the second sign.
  // The return value is therefore computed from `end`, not from the length of the copy.
  value = std::strtod(literal.c_str(), &end);
  if (end == literal.c_str()) CError_ErrorTerm(ErrorCode::NumberOutOfRange);
  overflow = std::isinf(value);
  if (overflow) value = 0;
  return text + (end - literal.c_str());
}

// Constants as data

namespace {

// Takes the lowest byte first and picks its place by byte order: 0x11223344 in four bytes puts
// 0x44 at index 0 on a little-endian target and at index 3 on a big-endian one.
void WriteBits(uint64_t bits, int32_t size, uint8_t* destination) {
  CError_Assert(size == 1 || size == 2 || size == 4 || size == 8);
  for (int32_t i = 0; i < size; ++i, bits >>= 8) {
    destination[kTarget.littleEndian ? i : size - 1 - i] = static_cast<uint8_t>(bits);
  }
}

}  // namespace

void CMachine_WriteIntConst(const TypeRecord* type, CInt64 value, uint8_t* destination) {
  if (IsFloating(type)) return CMachine_WriteFloatConst(type, value.SignedLow(), destination);
  CError_Assert(IsIntegral(type));
  WriteBits(value.Unsigned(), type->size, destination);
}

void CMachine_WriteFloatConst(const TypeRecord* type, double value, uint8_t* destination) {
  // The two writers hand over to each other, but each does so only for the other's kind of type,
  // so the calls can't go round in circles.
  if (!IsFloating(type)) return CMachine_WriteIntConst(type, CInt64_FromDouble(value), destination);
  // The value is narrowed to float before its bits are taken, so 1.0f gives 0x3F800000. The
  // conditional widens those 32 bits to 64, and the size limits what is written.
  WriteBits(type->size == sizeof(float) ? std::bit_cast<uint32_t>(static_cast<float>(value))
                                        : std::bit_cast<uint64_t>(value),
            type->size, destination);
}

// Alignment

namespace {

// Relies on the capped modes being consecutive enumerators; ScalarAlignment also needs them in
// rising order, as each step doubles the cap.
bool IsCappedMode() {
  return gOptions.alignMode >= AlignMode::Cap1 && gOptions.alignMode <= AlignMode::Cap16;
}

// The alignment of a scalar, or of an array that counts as one, given what the modes mac68k4byte
// and power would make it.
int ScalarAlignment(int32_t size, int natural) {
  if (IsCappedMode()) {
    int cap = 1 << (static_cast<int>(gOptions.alignMode) - static_cast<int>(AlignMode::Cap1));
    // Rounds down to a power of two: size 6 under a cap of 8 gives 4. The clamp raises size 0 to
    // 1. `natural` plays no part in these modes.
    return std::bit_floor<unsigned>(std::clamp(size, 1, cap));
  }
  if (size == 1) return 1;
  return gOptions.alignMode == AlignMode::Mac68k ? 2 : natural;
}

int ArrayAlignment(const ArrayType* array) {
  int element = CMachine_TypeAlignment(array->element);
  if (!gOptions.align_array_members) return element;
  // With align_array_members the size of the whole array counts, not its element: outside the
  // capped modes char[2] gets 2, and char[3] gets 4, or 2 under Mac68k.
  if (array->size <= 2) return ScalarAlignment(array->size, 2);
  bool wide = gOptions.alignMode == AlignMode::Power && array->size >= 8 && element == 8;
  return ScalarAlignment(array->size, wide ? 8 : 4);
}

// An aggregate's alignment where the mode and the size alone decide it; otherwise 0.
int FixedAggregateAlignment(int32_t size) {
  switch (gOptions.alignMode) {
    case AlignMode::Packed: return 1;
    case AlignMode::Mac68k: return 2;
    case AlignMode::Mac68k4Byte: return size > 2 ? 4 : 2;
    default: return size <= 1 ? 1 : 0;
  }
}

// Serves the member lists of both structures and classes. An empty list gives 1. Every member of a
// union counts as first, because all of them start at the same offset.
template <class Member>
int LargestMemberAlignment(const Member* member, bool isUnion, bool isFirst) {
  int largest = 1;
  for (; member; member = member->next, isFirst = false) {
    largest = std::max(largest, CMachine_MemberAlignment(member->type, isFirst || isUnion));
  }
  return largest;
}

int32_t PaddingTo(int alignment, int32_t offset) {
  // Needs an alignment that is a power of two. Offset 6 with alignment 4 gives -6 & 3 = 2, and
  // offset 8 gives 0. Negating as unsigned avoids signed overflow.
  return -static_cast<uint32_t>(offset) & (alignment - 1);
}

// A size too large for the target is reported by the parser; the cursor only must not overflow.
void Advance(int32_t size) {
  // The sum is formed in 64 bits and then limited, so the offset stays at kMaxTypeSize however
  // many members follow.
  gStructLayout.offset = std::min<int64_t>(int64_t{gStructLayout.offset} + size, kMaxTypeSize);
}

}  // namespace

int CMachine_TypeAlignment(const TypeRecord* type) {
  // Has to come first: ScalarAlignment doesn't know the packed mode, and aggregates would
  // otherwise answer with their stored alignment.
  if (gOptions.alignMode == AlignMode::Packed) return 1;
  switch (type->kind) {
    case TypeKind::Void:
    // Zero means that the type has no alignment; CMachine_AlignmentPadding raises it to 1 before
    // using it as a mask.
    case TypeKind::Function: return 0;
    case TypeKind::TemplateParam: return 1;
    case TypeKind::Enum:
    case TypeKind::Integral:
      return ScalarAlignment(type->size, CMachine_IntegerAlignment(type->size));
    case TypeKind::Floating: {
      bool full = gOptions.alignMode == AlignMode::Power && gOptions.oldalignment;
      return ScalarAlignment(type->size, full ? type->size : 4);
    }
    case TypeKind::Pointer:
    case TypeKind::MemberPointer: return ScalarAlignment(type->size, kPointerSize);
    case TypeKind::Bitfield: return CMachine_TypeAlignment(type->As<BitfieldType>()->base);
    case TypeKind::Array: return ArrayAlignment(type->As<ArrayType>());
    // Aggregates answer with the alignment in their record, which is not worked out again when the
    // mode has changed since.
    case TypeKind::Struct: return type->As<StructType>()->alignment;
    case TypeKind::Class: return type->As<ClassType>()->alignment;
    default: CError_InternalError();
  }
}

int CMachine_StructAlignment(const StructType* type) {
  if (int fixed = FixedAggregateAlignment(type->size)) return fixed;
  return LargestMemberAlignment(type->members, type->isUnion, true);
}

int CMachine_ClassAlignment(const ClassType* type) {
  if (int fixed = FixedAggregateAlignment(type->size)) return fixed;
  int largest =
      LargestMemberAlignment(type->dataMembers, type->classKey == ClassKey::Union, !type->bases);
  for (const BaseClass* base = type->bases; base; base = base->next) {
    largest = std::max<int>(largest, base->base->alignment);
  }
  return largest;
}

int32_t CMachine_AlignmentPadding(const TypeRecord* type, int32_t offset) {
  int alignment = std::max(CMachine_TypeAlignment(type), 1);
  // The mode can place a member more tightly than its type's own alignment. A structure of
  // alignment 8 at offset 10 gets no padding under Mac68k, 2 bytes under Mac68k4Byte, and 6 under
  // Power with oldalignment.
  if (gOptions.alignMode == AlignMode::Mac68k) {
    alignment = std::min(alignment, 2);
  } else if (gOptions.alignMode == AlignMode::Mac68k4Byte ||
             (gOptions.alignMode == AlignMode::Power && !gOptions.oldalignment)) {
    alignment = std::min(alignment, 4);
  }
  return PaddingTo(alignment, offset);
}

// Member placement

void CMachine_BeginStructLayout(int32_t offset) { gStructLayout = {.offset = offset}; }

int32_t CMachine_AddStructMember(const TypeRecord* type) {
  // An ordinary member closes the open bit-field unit, so a later bit-field can't go back and
  // share it.
  gStructLayout.unitBits = 0;
  Advance(CMachine_AlignmentPadding(type, gStructLayout.offset));
  int32_t offset = gStructLayout.offset;
  Advance(type->size);
  return offset;
}

int32_t CMachine_AddBitfieldMember(BitfieldType* type) {
  StructLayoutCursor& cursor = gStructLayout;
  int unitSize = type->base->size;
  CError_Assert(unitSize == 1 || unitSize == 2 || unitSize == 4);

  // Fields share a unit only if their base types have the same size and the bits suffice. With a
  // four-byte base from offset 0, widths 20 and 10 land at bits 0 and 20 of the unit at 0; a width
  // of 5 would make 35 bits and opens a unit at 4.
  bool fits = cursor.unitBits != 0 && type->bitWidth != 0 && unitSize == cursor.unitSize &&
              cursor.unitBits + type->bitWidth <= 8 * unitSize;
  if (!fits) {
    // A unit is aligned by its size, even in the capped modes.
    int alignment = gOptions.alignMode == AlignMode::Mac68k ? std::min(unitSize, 2) : unitSize;
    if (gOptions.alignMode != AlignMode::Packed) Advance(PaddingTo(alignment, cursor.offset));
    cursor.unitBits = 0;
    // A zero width only closes the unit and aligns the offset: after one char, a four-byte base
    // moves it from 1 to 4. No storage is taken and `bitOffset` is left alone.
    if (type->bitWidth == 0) return cursor.offset;
    cursor.unitOffset = cursor.offset;
    cursor.unitSize = unitSize;
    // The whole unit is reserved when it is opened, so later fields that fit in it don't move the
    // offset.
    Advance(unitSize);
  }
  type->bitOffset = cursor.unitBits;
  cursor.unitBits += type->bitWidth;
  return cursor.unitOffset;
}

// Includes no padding at the end: a four-byte integer followed by a char gives 5.
int32_t CMachine_GetStructLayoutSize() { return gStructLayout.offset; }

void CMachine_PragmaParameter() {
  if (gOptions.warn_illpragma) CError_Warning(ErrorCode::IllegalPragma);
  CPrep_SkipRestOfLine();
}
