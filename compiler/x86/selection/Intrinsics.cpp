// Calls of some functions of the C library become instructions. They are known by name, provided
// that the function is a global one and the call has the library's arguments.

#include <utility>

#include "common/support/NameTable.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// The bit of the status word by which FSIN, FCOS and FPTAN refuse a large argument, and FTST a NaN.
constexpr int32_t kRefused = 0x400;

void Emit(std::initializer_list<X86Opcode> opcodes) {
  for (const X86Opcode opcode : opcodes) InstrList_Append0(opcode);
}

// The copy is pushed, so it takes one more x87 register, and the original becomes ST(1).
void Duplicate() { InstrList_Append1(Fld, kSt0, Tbyte); }

// The appended instruction is returned so that the caller can add operands to it, as
// NewCG_CallStackAlloc does.
X86Instr* CallRuntime(RuntimeSymbol routine) {
  return InstrList_Append1(Call, Oper_MakeSymbolAddress(NewCG_RuntimeReference(routine)), Near);
}

// Returns the label to which it jumps unless the instruction refused ST(0).
X86Operand Attempt(X86Opcode opcode) {
  // EAX is lost here, because the status word goes through AX. Code appended right after the call
  // of this function runs only on refusal, and the caller has to define the returned label behind
  // it.
  const X86Operand accepted = NewCG_NewLabel();
  InstrList_Append0(opcode);
  InstrList_Append1(Fstsw, kOperandEax, Word);
  InstrList_Append2(Test, kOperandEax, Oper_MakeImmediate(kRefused), Dword);
  NewCG_Jump(Jz, accepted);
  return accepted;
}

// Each of these replaces the arguments on the x87 stack by the result. Without operands, an
// arithmetic instruction combines ST(1) with ST(0) and pops.

void GenTrigonometric(X86Opcode opcode) {
  // A refusing instruction leaves ST(0) as it was and pushes nothing. The routine therefore finds
  // the argument there, and both paths reach the label with the same stack depth, even for FPTAN,
  // which pushes a second value when it succeeds.
  const X86Operand done = Attempt(opcode);
  CallRuntime(RuntimeSymbol::Reduce);
  InstrList_Append0(opcode);
  NewCG_DefineLabel(done);
}

void GenTangent() {
  GenTrigonometric(Fptan);
  // FPTAN leaves the tangent in ST(1) and pushes 1.0 above it; dropping the 1.0 uncovers the
  // result.
  NewCG_PopFloat();
}

// atan2(x, sqrt(1 - x * x))
void GenArcSine() {
  // One x stays below as the numerator for FPATAN. For 0.5, the copy becomes 0.25, then 1 - 0.25 =
  // 0.75, then 0.866, and atan(0.5 / 0.866) is 0.5236. At x = 1 the denominator is 0, for which
  // FPATAN still yields pi / 2.
  Duplicate();
  InstrList_Append2(Fmul, kSt0, kSt0, Tbyte);
  Emit({Fld1, Fsubr, Fsqrt, Fpatan});
}

// pi / 2 - asin(x)
void GenArcCosine() {
  GenArcSine();
  InstrList_Append0(Fldpi);
  InstrList_Append1(Fld, NewCG_OneHalf(), Dword);
  // The multiplication turns pi and 0.5 into pi / 2, and the reversed subtraction takes the arc
  // sine below it away. For x = 0.5 that is 1.5708 - 0.5236 = 1.0472.
  Emit({Fmul, Fsubr});
}

// 2 to the power x * log2(e), whose fraction and whole part are taken apart.
void GenExponential() {
  Emit({Fldl2e, Fmul});
  Duplicate();
  // After the exchange, ST(1) holds the whole part and ST(0) the full exponent. For x = 1 these
  // are 1 and 1.4427, which leaves the fraction 0.4427. Rounding to nearest keeps the fraction
  // within the range from -1 to 1 that F2XM1 accepts.
  Emit({Frndint, Fxch});
  InstrList_Append2(Fsub, kSt0, kSt1, Tbyte);
  // An infinity leaves a NaN for its fraction.
  const X86Operand hasFraction = Attempt(Ftst);
  // With 0 as the fraction the power is 1, and scaling it by the infinite whole part gives
  // infinity or, for minus infinity, 0. A NaN argument still comes out as NaN, since the whole
  // part is a NaN too.
  NewCG_PopFloat();
  InstrList_Append0(Fldz);
  NewCG_DefineLabel(hasFraction);
  Emit({F2xm1, Fld1, Fadd, Fscale});
  // FSCALE does not pop, so this store moves the result over the whole part and drops the spare
  // copy.
  InstrList_Append1(Fstp, kSt1, Tbyte);
}

struct IntrinsicRow {
  std::string_view name;
  Intrinsic kind;
  std::string_view arguments;  // f for floating, i for an integer and p for a pointer
  // GenMath calls this without a test, so a row of kind Math must have one; the other kinds are
  // generated elsewhere and leave it null.
  void (*generate)() = nullptr;
};

// Kept apart from the table because it is recognized even when the option for intrinsics is off.
constexpr IntrinsicRow kAlloca = {"_alloca", Intrinsic::Alloca, "i"};
constexpr IntrinsicRow kOptionalIntrinsics[] = {
    {"memmove", Intrinsic::Memmove, "ppi"},
    {"memcpy", Intrinsic::Memcpy, "ppi"},
    {"sin", Intrinsic::Math, "f", [] { GenTrigonometric(Fsin); }},
    {"cos", Intrinsic::Math, "f", [] { GenTrigonometric(Fcos); }},
    {"tan", Intrinsic::Math, "f", GenTangent},
    {"atan", Intrinsic::Math, "f",
     [] {
       Emit({Fld1, Fpatan});
     }},
    {"atan2", Intrinsic::Math, "ff", [] { Emit({Fpatan}); }},
    {"acos", Intrinsic::Math, "f", GenArcCosine},
    {"asin", Intrinsic::Math, "f", GenArcSine},
    {"log10", Intrinsic::Math, "f",
     [] {
       // FYL2X computes ST(1) * log2(ST(0)), hence the 1 placed below x. The factor log10(2)
       // changes the base: for 100, 6.6439 * 0.30103 = 2.
       Emit({Fld1, Fxch, Fyl2x, Fldlg2, Fmul});
     }},
    {"log", Intrinsic::Math, "f",
     [] {
       Emit({Fld1, Fxch, Fyl2x, Fldln2, Fmul});
     }},
    {"exp", Intrinsic::Math, "f", GenExponential},
    {"fabs", Intrinsic::Math, "f", [] { Emit({Fabs}); }},
    {"fsqrt", Intrinsic::Math, "f", [] { Emit({Fsqrt}); }},
};

char LetterOf(const TypeRecord* type) {
  if (IsFloating(type)) return 'f';
  if (IsPointer(type)) return 'p';
  // The question mark occurs in no row, so an integer of 8 bytes or a structure as argument makes
  // the match fail and the call stays an ordinary one.
  return IsIntegralOrEnum(type) && type->size <= kWordBytes ? 'i' : '?';
}

// The callee must already be known to be an object with a name, which FindIntrinsic checks first.
bool Matches(const IntrinsicRow& row, const ExprNode* call) {
  if (call->call.callee->object->name->Text() != row.name) return false;
  const ExprList* argument = call->call.arguments;
  for (const char letter : row.arguments) {
    if (!argument || LetterOf(argument->expr->type) != letter) return false;
    argument = argument->next;
  }
  const TypeRecord* result = call->call.functionType->returnType;
  const bool yieldsAddress = IsVoid(result) || LetterOf(result) == 'p' || LetterOf(result) == 'i';
  // An argument left over after the last letter rejects the call, just as a missing one does in
  // the loop. So sin with two arguments remains a call.
  return !argument && (row.kind == Intrinsic::Math ? IsFloating(result) : yieldsAddress);
}

const IntrinsicRow* FindIntrinsic(const ExprNode* call) {
  if (call->call.callee->kind != EOBJREF) return nullptr;
  const ObjectRecord* function = call->call.callee->object;
  if (function->dataKind != DataKind::Function || function->nameSpace != gGlobalNameSpace ||
      function->storage == StorageClass::Static || !function->name)
    return nullptr;
  if (Matches(kAlloca, call)) return &kAlloca;
  if (!gOptions.intrinsics) return nullptr;
  for (const IntrinsicRow& row : kOptionalIntrinsics) {
    if (Matches(row, call)) return &row;
  }
  return nullptr;
}

void GenMath(const IntrinsicRow& row, const ExprList* arguments) {
  if (!arguments->next)
    NewCG_GenFloatValue(arguments->expr);
  else if (!NewCG_GenFloatOperands(arguments->expr, arguments->next->expr))
    InstrList_Append0(Fxch);
  row.generate();
}

// Copies

void CopyForward(const X86Operand& count) {
  // Only the count is passed on, so the pointers must be in ESI and EDI beforehand.
  if (count.Is(X86OperandKind::Immediate)) return NewCG_BlockMove(count.disp);
  NewCG_Move(kOperandEcx, count);
  Emit({Rep, Movsb});
}

void CopyBackward(const X86Operand& count) {
  NewCG_Move(kOperandEcx, count);
  // The pointers move to the last byte: a source at 100 with count 4 starts at 103. With a count
  // of 0 they end up one byte before the block, but the repeated move then copies nothing.
  for (const X86Operand& pointer : {kOperandEsi, kOperandEdi}) {
    NewCG_Emit(Add, pointer, kOperandEcx, Dword);
    NewCG_Emit(Dec, pointer, {}, Dword);
  }
  // The direction flag has to be cleared again, because other code expects string instructions to
  // count upwards.
  Emit({Std, Rep, Movsb, Cld});
}

X86Operand GenCopy(const ExprList* arguments, bool mayOverlap) {
  auto evaluateNext = [&arguments] {
    const X86Operand value = NewCG_GenInteger(std::exchange(arguments, arguments->next)->expr);
    // The copy keeps a value from changing while later arguments are evaluated; a constant cannot
    // change.
    return value.IsConstant() ? value : NewCG_InTemporary(value);
  };
  const X86Operand destination = evaluateNext(), source = evaluateNext(), count = evaluateNext();
  // The fixed registers are loaded only once all three arguments are evaluated, since that
  // evaluation may need them itself.
  NewCG_Move(kOperandEdi, destination);
  NewCG_Move(kOperandEsi, source);
  if (!mayOverlap) {
    CopyForward(count);
    return destination;
  }
  const X86Operand backward = NewCG_NewLabel(), done = NewCG_NewLabel();
  NewCG_Emit(Cmp, kOperandEsi, kOperandEdi, Dword);
  // A source below the destination is copied from the end. From 100 to 102 with count 4, a forward
  // copy would overwrite bytes 102 and 103 before reading them. The comparison is unsigned, as
  // addresses are.
  NewCG_Jump(Jb, backward);
  CopyForward(count);
  NewCG_Jump(Jmp, done);
  NewCG_DefineLabel(backward);
  CopyBackward(count);
  NewCG_DefineLabel(done);
  // The value is the operand saved at the start, because the copy itself advances EDI.
  return destination;
}

}  // namespace

Intrinsic NewCG_IntrinsicOf(const ExprNode* call) {
  const IntrinsicRow* row = FindIntrinsic(call);
  return row ? row->kind : Intrinsic::None;
}

void NewCG_CallStackAlloc(const X86Operand& size) {
  NewCG_Move(kOperandEax, size);
  // The size travels in EAX, and the extra operand records on the call that it uses this register.
  CallRuntime(RuntimeSymbol::StackAlloc)->operands[2] = kOperandEax;
}

X86Operand NewCG_GenIntrinsic(ExprNode* call, bool valueNeeded) {
  // The row is looked up again without a test for null, so this may be called only where
  // NewCG_IntrinsicOf gave something other than None.
  const IntrinsicRow& row = *FindIntrinsic(call);
  const ExprList* arguments = call->call.arguments;
  switch (row.kind) {
    case Intrinsic::Alloca:
      NewCG_CallStackAlloc(NewCG_GenInteger(arguments->expr));
      return NewCG_LoadTemporary(kOperandEax);
    case Intrinsic::Math:
      GenMath(row, arguments);
      // An unused result must leave the x87 stack, or its register would stay occupied; the
      // operand returned below then has no meaning.
      if (!valueNeeded) NewCG_PopFloat();
      return kSt0;
    default: return GenCopy(arguments, row.kind == Intrinsic::Memmove);
  }
}
