// Floating values are computed on the x87 stack, whose depth follows the shape of the tree. A value
// waits there while its sibling is evaluated, unless that makes a call or the stack is nearly full.

#include <bit>
#include <cmath>

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// Of the eight registers, no single operation or intrinsic needs more than three.
constexpr int kMaxWaiting = 5;
constexpr int32_t kExtendedBytes = 10;
// The rounding field of the control word, set to round toward zero.
constexpr int32_t kTruncate = 0x0C00;

struct FloatOperation {
  X86Opcode popping;         // ST(1) op ST(0)
  X86Opcode poppingReverse;  // ST(0) op ST(1)
  X86Opcode memoryReverse;   // memory op ST(0)
};

FloatOperation OperationOf(ExprKind kind) {
  switch (kind) {
    case EMUL: return {Fmulp, Fmulp, Fmul};
    case EDIV: return {Fdivp, Fdivrp, Fdivr};
    case EADD: return {Faddp, Faddp, Fadd};
    case ESUB: return {Fsubp, Fsubrp, Fsubr};
    default: CError_InternalError();
  }
}

void EmitPopping(X86Opcode opcode) { InstrList_Append2(opcode, kSt1, kSt0, Tbyte); }

// Calls `evaluate`, which generates `next`, while the value in ST(0) waits. Returns false when the
// value waited in memory, and so lies above whatever `evaluate` pushed.
template <typename Evaluate>
bool WaitFor(const ExprNode* next, Evaluate evaluate) {
  if (!next->containsCall && gNewCG.waitingFloats < kMaxWaiting) {
    ScopedValue waiting(gNewCG.waitingFloats, gNewCG.waitingFloats + 1);
    evaluate();
    return true;
  }
  const X86Operand slot = NewCG_NewFrameSlot(kExtendedBytes);
  InstrList_Append1(Fstp, slot, Tbyte);
  evaluate();
  InstrList_Append1(Fld, slot, Tbyte);
  return false;
}

// Pushes the right side of an assignment and returns its target.
X86Operand EvalTargetAndPushValue(ExprNode* node) {
  X86Operand target;
  if (!IsSwapped(node)) target = NewCG_ProtectPlace(NewCG_GenLvalue(node->left), node->right);
  NewCG_GenFloatValue(node->right);
  if (IsSwapped(node)) WaitFor(node->left, [&] { target = NewCG_GenLvalue(node->left); });
  return target;
}

void RoundTo(X86SizeCode size) {
  InstrList_Append1(Fstp, NewCG_ScratchSlot(), size)->keep = true;
  InstrList_Append1(Fld, NewCG_ScratchSlot(), size)->keep = true;
}

// The value of an assignment is what the target holds, not the wider one that the x87 computed.
X86Operand Store(const X86Operand& target, X86SizeCode size, bool valueNeeded) {
  if (valueNeeded) RoundTo(size);
  InstrList_Append1(valueNeeded ? Fst : Fstp, target, size);
  return kSt0;
}

// Whether the conversion's type holds every value that its operand can leave on the x87 stack.
bool IsExact(const ExprNode* conversion) {
  const ExprNode* operand = conversion->operand;
  const int32_t from = operand->type->size, to = conversion->type->size;
  if (!IsFloating(operand->type)) return to > from;
  return to >= from && (operand->kind == EINDIRECT || operand->kind == EFLOATCONST);
}

void NewCG_IntToFloat(const TypeRecord* type, const X86Operand& operand) {
  X86SizeCode size = NewCG_TypeSizeCode(type);
  CError_Assert(size <= Dword);
  const bool isUnsigned = CParser_IsUnsignedType(type);
  if (operand.Is(X86OperandKind::Immediate)) {
    const int32_t bits = NewCG_Extend(operand, type).disp;
    const double value = isUnsigned ? static_cast<double>(static_cast<uint32_t>(bits)) : bits;
    InstrList_Append1(Fld, NewCG_FloatLiteral(&TypeDouble, value), Qword);
  } else if (!isUnsigned && size != Byte && operand.IsMemory()) {
    InstrList_Append1(Fild, operand, size);
  } else {
    // The x87 knows only signed integers, so an unsigned one is loaded as a wider one.
    const X86Operand slot = NewCG_ScratchSlot();
    const bool needsPair = isUnsigned && size == Dword;
    NewCG_Move(slot, NewCG_Extend(operand, type));
    if (needsPair) NewCG_Move(slot.Displaced(kWordBytes), kZero);
    InstrList_Append1(Fild, slot, needsPair ? Qword : Dword);
  }
}

// Returns the slot that keeps the program's own control word.
X86Operand NewCG_SetTruncation() {
  if (!gNewCG.controlWordOffset) gNewCG.controlWordOffset = NewCG_AllocateFrameSlot(kWordBytes);
  const X86Operand saved = Oper_MakeFrameSlot(gNewCG.controlWordOffset), work = NewCG_ScratchSlot();
  InstrList_Append1(Fstcw, saved, Word);
  InstrList_Append1(Fstcw, work, Word);
  NewCG_Emit(Or, work, Oper_MakeImmediate(kTruncate), Word);
  InstrList_Append1(Fldcw, work, Word);
  return saved;
}

// Pops ST(0) into a temporary.
X86Operand FloatToInt(const TypeRecord* type) {
  CError_Assert(type->size <= kWordBytes);
  const bool needsPair = type->size == kWordBytes && CParser_IsUnsignedType(type);
  const X86Operand controlWord = NewCG_SetTruncation();
  InstrList_Append1(Fistp, NewCG_ScratchSlot(), needsPair ? Qword : Dword);
  InstrList_Append1(Fldcw, controlWord, Word);
  return NewCG_LoadTemporary(NewCG_ScratchSlot());
}

X86Operand NewCG_GenIntAssignFloatOp(ExprNode* node) {
  const TypeRecord* type = node->left->type;
  const X86Operand target = EvalTargetAndPushValue(node);
  NewCG_IntToFloat(type, target);
  EmitPopping(OperationOf(OperationOfAssignment(node->kind)).poppingReverse);
  const X86Operand result = FloatToInt(type);
  NewCG_Move(target, result, NewCG_TypeSizeCode(type));
  return result;
}

void StoreConstant(const X86Operand& target, const TypeRecord* type, double value) {
  const CInt64 bits = type->size == kWordBytes ? std::bit_cast<uint32_t>(static_cast<float>(value))
                                               : std::bit_cast<uint64_t>(value);
  NewCG_Move(target, Oper_MakeImmediate(bits.SignedLow()));
  if (type->size == kPairBytes)
    NewCG_Move(target.Displaced(kWordBytes), Oper_MakeImmediate(bits.High()));
}

// Whether the assignment can copy bytes without the x87.
bool IsPlainCopy(const ExprNode* node) {
  const ExprNode *target = node->left, *source = node->right;
  return source->kind == EINDIRECT && source->type->size == target->type->size &&
         !(IsSwapped(node) && target->hasSideEffects);
}

void CopyWords(ExprNode* node) {
  X86Operand target;
  if (!IsSwapped(node)) target = NewCG_ProtectPlace(NewCG_GenLvalue(node->left), node->right);
  const X86Operand source = NewCG_GenLvalue(node->right);
  if (IsSwapped(node)) target = NewCG_GenLvalue(node->left);
  for (int32_t offset = 0; offset < node->left->type->size; offset += kWordBytes)
    NewCG_Move(target.Displaced(offset), source.Displaced(offset));
}

}  // namespace

void NewCG_GenFloatValue(ExprNode* node) {
  CError_Assert(IsFloating(node->type));
  const X86Operand value = NewCG_GenValue(node);
  if (value.IsMemory()) InstrList_Append1(Fld, value, NewCG_SizeCode(node));
}

bool NewCG_GenFloatOperands(ExprNode* first, ExprNode* second) {
  NewCG_GenFloatValue(first);
  return WaitFor(second, [second] { NewCG_GenFloatValue(second); });
}

void NewCG_PopFloat() { InstrList_Append1(Fstp, kSt0, Tbyte); }

X86Operand NewCG_GenFloatConstant(const ExprNode* node) {
  const double value = node->floatValue;
  if (std::signbit(value) || (value != 0 && value != 1))
    return NewCG_FloatLiteral(node->type, value);
  InstrList_Append0(value == 0 ? Fldz : Fld1);
  return kSt0;
}

X86Operand NewCG_GenFloatBinary(ExprNode* node) {
  const FloatOperation operation = OperationOf(node->kind);
  EmitPopping(NewCG_GenFloatPair(node) ? operation.popping : operation.poppingReverse);
  return kSt0;
}

bool NewCG_GenFloatPair(ExprNode* node) {
  return IsSwapped(node) ? !NewCG_GenFloatOperands(node->right, node->left)
                         : NewCG_GenFloatOperands(node->left, node->right);
}

X86Operand NewCG_GenFloatConversion(ExprNode* node) {
  const TypeRecord *from = node->operand->type, *to = node->type;
  if (IsFloating(from))
    NewCG_GenFloatValue(node->operand);
  else
    NewCG_IntToFloat(from, NewCG_GenValue(node->operand));
  if (!IsFloating(to)) return FloatToInt(to);
  if (!IsExact(node)) RoundTo(NewCG_TypeSizeCode(to));
  return kSt0;
}

X86Operand NewCG_GenFloatIncDec(ExprNode* node, bool valueNeeded) {
  const X86SizeCode size = NewCG_SizeCode(node->operand);
  const bool isPostfix = node->kind == EPOSTINC || node->kind == EPOSTDEC;
  const X86Operand target = NewCG_GenLvalue(node->operand);
  InstrList_Append1(Fld, target, size);
  if (valueNeeded && isPostfix) InstrList_Append1(Fld, kSt0, Tbyte);
  InstrList_Append0(Fld1);
  EmitPopping(node->kind == EPOSTINC || node->kind == EPREINC ? Faddp : Fsubp);
  return Store(target, size, valueNeeded && !isPostfix);
}

X86Operand NewCG_GenFloatAssign(ExprNode* node, bool valueNeeded) {
  if (!valueNeeded && node->right->kind == EFLOATCONST)
    StoreConstant(NewCG_GenLvalue(node->left), node->left->type, node->right->floatValue);
  else if (!valueNeeded && IsPlainCopy(node))
    CopyWords(node);
  else
    Store(EvalTargetAndPushValue(node), NewCG_SizeCode(node->left), valueNeeded);
  return kSt0;
}

X86Operand NewCG_GenFloatAssignOp(ExprNode* node, bool valueNeeded) {
  if (!IsFloating(node->left->type)) return NewCG_GenIntAssignFloatOp(node);
  const X86SizeCode size = NewCG_SizeCode(node->left);
  const X86Operand target = EvalTargetAndPushValue(node);
  InstrList_Append1(OperationOf(OperationOfAssignment(node->kind)).memoryReverse, target, size);
  return Store(target, size, valueNeeded);
}
