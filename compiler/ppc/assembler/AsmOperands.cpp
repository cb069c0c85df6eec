// The operands of an instruction. Each is read by its format and ORed into the word.

#include <optional>
#include <utility>

#include "common/support/NameTable.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/ppc/assembler/InlineAssembler.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/pcode/Encoding.h"
#include "compiler/ppc/pcode/Registers.h"
#include "compiler/ppc/selection/ValueClass.h"

namespace {

using Field = InstructionField;
using Kind = AsmRegisterKind;
using enum OperandFormat;

// Serves as the highest bit number and also as the mask that reduces a rotate count or byte count
// modulo the word size.
constexpr int32_t kLastBit = kWordBits - 1;
// A long branch holds a signed 26-bit displacement, so it reaches from -0x2000000 to 0x1FFFFFF.
constexpr int32_t kLongReach = 0x2000000;
constexpr int32_t kLastSpr = 1023;
constexpr int32_t kTimeBaseLower = 268;
constexpr int32_t kTimeBaseUpper = 269;

// The token is consumed only when its text matches. Otherwise it stays for the next attempt, which
// lets callers try one suffix after another.
bool AcceptWord(std::string_view word) {
  return gToken.code == Token::Identifier && gToken.name->Text() == word &&
         InlineAssembler_Accept(Token::Identifier);
}

void ExpectComma() { InlineAssembler_Expect(',', ErrorCode::CommaExpected); }

// Registers

bool InlineAssembler_IsRegister(Kind kind) {
  // Only looks at the current token, so a caller can ask this first and then read the operand in
  // another way.
  const AsmRegisterName* name = InlineAssembler_FindRegisterName();
  return name && name->kind == kind;
}

// register: name [ @loword | @hiword ]
uint32_t InlineAssembler_Register(Kind kind) {
  if (!InlineAssembler_IsRegister(kind)) InlineAssembler_SyntaxError(ErrorCode::IllegalOperand);
  // Copied before the token moves on, because the lookup goes by the current token. The name is
  // dereferenced without a test, relying on the check above to stop anything that isn't a
  // register.
  const AsmRegisterName name = *InlineAssembler_FindRegisterName();
  CPrep_NextToken();
  const bool wantsHighWord = AcceptWord("@hiword");
  // Accepted and otherwise ignored, since the low word is what a name without a suffix gives.
  if (!wantsHighWord) AcceptWord("@loword");
  // Without @hiword only a variable with a high word and no low word fails, such as a 64-bit
  // parameter that arrived in the last argument register. Plain r0 has zero in both and must pass.
  const bool missing = wantsHighWord ? !name.highWord : name.highWord && !name.number;
  if (missing) InlineAssembler_Fail(ErrorCode::IllegalOperand);
  return wantsHighWord ? name.highWord : name.number;
}

uint32_t RegisterOrZero() {
  // Only a literal zero token is taken, not an expression that comes to zero. It encodes the same
  // field as r0, which these instructions read as the value zero.
  if (gToken.code != Token::IntConstant || !gToken.intValue.IsZero())
    return InlineAssembler_Register(Kind::Gpr);
  CPrep_NextToken();
  return 0;
}

// Memory

// [ ( register ) ]
std::optional<Reg> OptionalBase() {
  // No parentheses give an empty result, which callers can tell from a written (r0).
  if (!InlineAssembler_Accept('(')) return {};
  const Reg base = InlineAssembler_Register(Kind::Gpr);
  InlineAssembler_Expect(')', ErrorCode::RightParenExpected);
  return base;
}

uint32_t BasePlusDisplacement(Reg base, int64_t displacement) {
  // The sum arrives in 64 bits, so an offset that is too large is caught here before the field
  // cuts it to 16 bits.
  if (!FitsSigned16(displacement)) InlineAssembler_Fail(ErrorCode::NumberOutOfRange);
  return InField(Field::A, base) | InField(Field::Immediate, displacement);
}

// Touches only the relocation, so the caller still has to put the TOC pointer into the word as the
// base.
void ReferThroughToc(AsmInstr& instr, ObjectRecord* object) {
  instr.relocation = RelocationKind::Toc;
  instr.object = object;
}

// name { . member | [ index ] } [ (+ | -) expression | @loword | @hiword ] [ ( register ) ]
uint32_t InlineAssembler_MemoryObject(ObjectRecord* object, AsmInstr& instr) {
  CPrep_NextToken();
  int64_t displacement = InlineAssembler_MemberOffsets(object->type);
  // The sign isn't consumed, so it becomes the sign of the expression: x-4 evaluates -4 and adds
  // it.
  if (gToken.code == '+' || gToken.code == '-')
    displacement += InlineAssembler_EvalExpression();
  else if (AcceptWord("@loword"))
    displacement += kWordSize;
  else
    AcceptWord("@hiword");

  Reg base = kStackPointer;
  // A local is reached from the stack pointer at its slot's offset, and needs no relocation.
  // Anything else is reached from the TOC pointer.
  if (object->dataKind == DataKind::Local) {
    displacement += StackFrame_AddressOf(object);
  } else {
    CInline_MarkObjectUsed(object);
    object = TOC_AddressedObject(object);
    ObjectRecord* entry = TOC_GetEntry(object);
    // With no entry for the object, the relocation names the object itself.
    ReferThroughToc(instr, entry ? entry : object);
    base = kTocPointer;
  }
  const uint32_t bits = BasePlusDisplacement(base, displacement);
  // A base may be written after the name, but only the one already chosen: (SP) for a local,
  // (RTOC) for other objects. Another register is an error and not an index.
  if (OptionalBase().value_or(base) != base) InlineAssembler_Fail(ErrorCode::IllegalAddressingMode);
  return bits;
}

// name -> member { . member | [ index ] }
uint32_t InlineAssembler_RegisterPointer(const ObjectRecord* pointer) {
  // The member's offset comes from the type pointed to. If p lives in r5 and the member is at 8,
  // p->member becomes 8(r5).
  if (!IsPointer(pointer->type)) InlineAssembler_Fail(ErrorCode::PointerOrArrayRequired);
  const Reg base = InlineAssembler_Register(Kind::Gpr);
  InlineAssembler_Expect(Token::Arrow, ErrorCode::UnexpectedToken);
  return BasePlusDisplacement(
      base, InlineAssembler_TypeMemberOffset(pointer->type->As<PointerType>()->target));
}

// variable | pointer -> member | expression [ ( register ) ]
uint32_t InlineAssembler_Displacement(AsmInstr& instr) {
  ObjectBase* meaning =
      gToken.code == Token::Identifier ? InlineAssembler_LookupIdentifier(gToken.name) : nullptr;
  // An identifier that isn't an object leaves this null, and goes to the expression reader below
  // together with Absolute and Alias objects.
  ObjectRecord* object = meaning ? meaning->TryAs<ObjectRecord>() : nullptr;
  if (object && object->dataKind != DataKind::Absolute && object->dataKind != DataKind::Alias) {
    // A `register` variable has no address to use as an operand, so it must be a pointer followed
    // by an arrow.
    const bool inRegister =
        object->dataKind == DataKind::Local && object->storage == StorageClass::Register;
    return inRegister ? InlineAssembler_RegisterPointer(object)
                      : InlineAssembler_MemoryObject(object, instr);
  }
  // The range covers signed and unsigned spellings of 16 bits. LowHalf brings 0xFFF8 down to -8,
  // which then passes the signed check.
  const int32_t displacement = InlineAssembler_EvalInRange(INT16_MIN, UINT16_MAX);
  // Without a base the field is 0, which the processor reads as zero, so the number is the whole
  // address.
  return BasePlusDisplacement(OptionalBase().value_or(0), LowHalf(displacement));
}

uint32_t InlineAssembler_FloatConstant(TypeRecord* type, AsmInstr& instr) {
  // Anything but a floating literal is read as an ordinary memory operand.
  if (gToken.code != Token::FloatConstant) return InlineAssembler_Displacement(instr);
  // The constant is taken from the current token, so this has to happen before the token is
  // passed. The type gives lfs a single and lfd a double.
  ReferThroughToc(instr, TOC_GetFloatConstant(type, gToken.floatValue));
  CPrep_NextToken();
  return BasePlusDisplacement(kTocPointer, 0);
}

// label | * (+ | -) expression
void InlineAssembler_BranchTarget(bool isLong, AsmInstr& instr) {
  if (gToken.code == Token::Identifier) {
    // The distance isn't known here. The label and the kind of relocation are kept in the
    // instruction, and no displacement bits are set.
    instr.label = gToken.name;
    instr.relocation = isLong ? RelocationKind::Branch : RelocationKind::BranchRelative;
    CPrep_NextToken();
    return;
  }
  if (!InlineAssembler_Accept('*') || (gToken.code != '+' && gToken.code != '-'))
    InlineAssembler_SyntaxError(ErrorCode::IllegalOperand);
  // The sign is noted and skipped, and the number after it is read on its own.
  const bool backwards = gToken.code == '-';
  CPrep_NextToken();
  // INT16_MIN is widened to int before the negation, so this is 32768 and doesn't overflow.
  const int32_t reach = isLong ? kLongReach : -INT16_MIN;
  // The range is mirrored because the value is negated afterwards. For a short branch -32767 to
  // 32768 becomes -32768 to 32767, so *-32768 is allowed and *+32768 isn't.
  const int32_t displacement = backwards ? -InlineAssembler_EvalInRange(1 - reach, reach)
                                         : InlineAssembler_EvalInRange(-reach, reach - 1);
  // A short branch goes through the function that also settles the prediction bit, which depends
  // on the direction. The long form has no such bit.
  if (isLong)
    instr.word |= InField(Field::LongTarget, displacement);
  else
    InlineAssembler_SetShortDisplacement(instr, displacement);
}

// The simplified rotates

uint32_t Rotation(int32_t shift, int32_t maskBegin, int32_t maskEnd) {
  // Callers subtract from the word size, so the shift can be 32. The mask turns that into 0, the
  // same rotation.
  return InField(Field::B, shift & kLastBit) | InField(Field::C, maskBegin) |
         InField(Field::MaskEnd, maskEnd);
}

int32_t BitPosition() { return InlineAssembler_EvalInRange(0, kLastBit); }

// A field of n bits from bit b on.
uint32_t FieldRotation(OperandFormat format) {
  const int32_t n = InlineAssembler_EvalInRange(1, kLastBit);
  ExpectComma();
  const int32_t b = BitPosition();
  // The field may end at the last bit but not beyond it, which keeps each mask below within 0 to
  // 31. Bit 0 is the most significant.
  if (n + b > kWordBits) InlineAssembler_Fail(ErrorCode::ExpressionSyntaxError);
  switch (format) {
    // With n = 8 and b = 4: rotate left by 4 and keep bits 0 to 7.
    case ExtractLeft: return Rotation(b, 0, n - 1);
    // With n = 8 and b = 4: rotate left by 12 and keep bits 24 to 31.
    case ExtractRight: return Rotation(b + n, kWordBits - n, kLastBit);
    // With n = 8 and b = 4: rotate left by 28, which is right by 4, and insert into bits 4 to 11.
    case InsertLeft: return Rotation(kWordBits - b, b, b + n - 1);
    // With n = 8 and b = 4: rotate left by 20, which brings the low 8 bits to bits 4 to 11.
    default: return Rotation(kWordBits - b - n, b, b + n - 1);
  }
}

uint32_t ShiftRotation(OperandFormat format) {
  const int32_t n = BitPosition();
  switch (format) {
    // A rotation right by 8 is one to the left by 24; by 0 it gives 32, which Rotation reduces to
    // 0.
    case RotateRight: return Rotation(kWordBits - n, 0, kLastBit);
    case ShiftLeft: return Rotation(n, 0, kLastBit - n);
    // A shift right by 3 rotates left by 29 and keeps bits 3 to 31, so the bits that wrapped round
    // are cleared.
    case ShiftRight: return Rotation(kWordBits - n, n, kLastBit);
    case ClearRight: return Rotation(0, 0, kLastBit - n);
    default: break;
  }
  ExpectComma();
  const int32_t shift = BitPosition();
  // A shift larger than the number of cleared bits would make the start of the mask negative.
  if (shift > n) InlineAssembler_Fail(ErrorCode::ExpressionSyntaxError);
  // Clearing 16 bits and shifting by 2 gives a rotation by 2 with the mask from 14 to 29.
  return Rotation(shift, n - shift, kLastBit - shift);
}

// Operands that only go into a field

struct RegisterFormat {
  OperandFormat format;
  Kind kind;
  Field field;
};

// GprDAndB writes one register into two fields, as mr and not need. The optional formats are read
// like the plain ones, since InlineAssembler_EncodeOperands has already skipped those that were
// left out.
constexpr RegisterFormat kRegisterFormats[] = {
    {GprD, Kind::Gpr, Field::D},
    {GprDAndB, Kind::Gpr, Field::DAndB},
    {GprA, Kind::Gpr, Field::A},
    {GprB, Kind::Gpr, Field::B},
    {FprD, Kind::Fpr, Field::D},
    {FprA, Kind::Fpr, Field::A},
    {FprB, Kind::Fpr, Field::B},
    {FprC, Kind::Fpr, Field::C},
    {FieldD, Kind::CrField, Field::CrFieldD},
    {FieldS, Kind::CrField, Field::CrFieldA},
    {OptionalFieldD, Kind::CrField, Field::CrFieldD},
    {OptionalFieldS, Kind::CrField, Field::CrFieldA},
};

struct NumberFormat {
  OperandFormat format;
  int32_t min;
  int32_t max;
  // The same value goes into each field listed. Rows name one to three, and the rest keep the zero
  // value of Field.
  std::array<Field, 3> fields;
};

// Signed also takes values up to 65535, so 0xFFFF can be written for -1. LongFlag accepts only 0,
// which selects the 32-bit comparison.
constexpr NumberFormat kNumberFormats[] = {
    {Signed, INT16_MIN, UINT16_MAX, {Field::Immediate}},
    {Unsigned, 0, UINT16_MAX, {Field::Immediate}},
    {Conditions, 0, 31, {Field::D}},
    {LongFlag, 0, 0, {Field::D}},
    {Segment, 0, 15, {Field::A}},
    {CrMask, 0, 255, {Field::CrMask}},
    {FpscrMask, 0, 255, {Field::FpscrMask}},
    {FpscrValue, 0, 15, {Field::CrMask}},
    {Shift, 0, 31, {Field::B}},
    {MaskBegin, 0, 31, {Field::C}},
    {MaskEnd, 0, 31, {Field::MaskEnd}},
    {AbsoluteTarget, 0, kLongTargetMask, {Field::LongTarget}},
    {BitD, 0, 31, {Field::D}},
    {BitA, 0, 31, {Field::A}},
    {BitB, 0, 31, {Field::B}},
    {BitAAndB, 0, 31, {Field::A, Field::B}},
    {BitEverywhere, 0, 31, {Field::D, Field::A, Field::B}},
};

uint32_t ReadNumber(const NumberFormat& number) {
  // Depends on the enumerators from BitD to BitEverywhere standing together in OperandFormat.
  const bool isBitNumber = number.format >= BitD && number.format <= BitEverywhere;
  const int32_t value = InlineAssembler_EvalInRange(number.min, number.max, isBitNumber);
  uint32_t bits = 0;
  // Runs over unused elements too, so InField has to give no bits for the zero value of Field.
  for (Field field : number.fields) bits |= InField(field, value);
  return bits;
}

// register [ , number ]
uint32_t ReadTimeBase() {
  const uint32_t bits = InField(Field::D, InlineAssembler_Register(Kind::Gpr));
  if (!InlineAssembler_Accept(',')) return bits;
  // The opcode already contains 268, and this is ORed on top. That works because 269 has all the
  // bits of 268 and one more.
  return bits | Spr(InlineAssembler_EvalInRange(kTimeBaseLower, kTimeBaseUpper));
}

// Tries the two tables first, so the switch sees only formats that need code of their own. Each
// path returns bits for the word, except branch targets, which write to the instruction
// themselves.
uint32_t ReadOperand(OperandFormat format, AsmInstr& instr) {
  for (const RegisterFormat& reg : kRegisterFormats) {
    if (reg.format == format) return InField(reg.field, InlineAssembler_Register(reg.kind));
  }
  for (const NumberFormat& number : kNumberFormats) {
    if (number.format == format) return ReadNumber(number);
  }
  switch (format) {
    case GprAOrZero: return InField(Field::A, RegisterOrZero());
    case Negated:
      // Subtracting 4 is stored as adding -4. The lower bound is -32767 because negating -32768
      // gives a number too large for a signed immediate.
      return InField(Field::Immediate, -InlineAssembler_EvalInRange(-INT16_MAX, UINT16_MAX + 1));
    // A count of 32 is stored as 0.
    case ByteCount: return InField(Field::B, InlineAssembler_EvalInRange(1, kWordBits) & kLastBit);
    case Special:
      return Spr(InlineAssembler_IsRegister(Kind::Spr) ? InlineAssembler_Register(Kind::Spr)
                                                       : InlineAssembler_EvalInRange(0, kLastSpr));
    // The number selects a pair of registers, and the opcode holds the first: for ibatu, number 2
    // gives 528 + 4 = 532. ORing does the addition because those bits are clear in the base.
    case BatNumber: return Spr(2 * InlineAssembler_EvalInRange(0, 3));
    case SprgNumber: return Spr(InlineAssembler_EvalInRange(0, 3));
    case TimeBaseGpr: return ReadTimeBase();
    case Memory: return InlineAssembler_Displacement(instr);
    case MemoryOrSingle: return InlineAssembler_FloatConstant(&TypeFloat, instr);
    case MemoryOrDouble: return InlineAssembler_FloatConstant(&TypeDouble, instr);
    case ShortTarget:
    case LongTarget: InlineAssembler_BranchTarget(format == LongTarget, instr); return 0;
    // Depends on the order of OperandFormat: the extract and insert formats come after the other
    // rotates.
    default: return format >= ExtractLeft ? FieldRotation(format) : ShiftRotation(format);
  }
}

}  // namespace

// Reads the operands in the order in which they are written and ORs each into its field. The bits
// are only ever added, so the word must hold no leftovers in the operand fields.
void InlineAssembler_EncodeOperands(const AsmOpcode& opcode, AsmInstr& instr) {
  bool isFirst = true;
  for (OperandFormat format : opcode.operands) {
    if (format == End) break;
    const bool isOptional = format == OptionalFieldD || format == OptionalFieldS;
    // An omitted condition register field leaves zero in the word, which means cr0. The comma flag
    // isn't touched, so `cmpw r3, r4` expects no comma before r3.
    if (isOptional && !InlineAssembler_IsRegister(Kind::CrField)) continue;
    // The flag is cleared by the first operand that is really present, and later ones need a
    // comma.
    if (!std::exchange(isFirst, false)) ExpectComma();
    const uint32_t bits = ReadOperand(format, instr);
    instr.word |= bits;
  }
}

// Without the bit, a branch is predicted to be taken when it goes backwards.
void InlineAssembler_SetShortDisplacement(AsmInstr& instr, int32_t displacement) {
  instr.word |= InField(Field::ShortTarget, displacement);
  // The bit reverses the default, so it is set only when the request differs from it: NotTaken for
  // a negative displacement, Taken for zero or a positive one. A request that agrees with the
  // default leaves it clear.
  if (instr.prediction == (displacement < 0 ? Prediction::NotTaken : Prediction::Taken))
    instr.word |= kPredictionBit;
}
