// The binary operators on integers of up to 32 bits.

#include <utility>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

bool IsDivision(ExprKind kind) { return kind == EDIV || kind == EMODULO; }
bool IsShift(ExprKind kind) { return kind == ESHL || kind == ESHR; }
bool IsCommutative(ExprKind kind) {
  return kind == EMUL || kind == EADD || IsKindBetween(kind, EAND, EOR);
}

X86Opcode OpcodeOf(ExprKind kind, const TypeRecord* type) {
  switch (kind) {
    case EADD: return Add;
    case ESUB: return Sub;
    case ESHL: return Shl;
    case ESHR: return CParser_IsUnsignedType(type) ? Shr : Sar;
    case EAND: return And;
    case EXOR: return Xor;
    case EOR: return Or;
    default: CError_InternalError();
  }
}

// Always at 32 bits, where the most negative short divides by -1 without a trap.
X86Operand NewCG_GenDivide(ExprKind kind, const TypeRecord* type, X86Operand dividend,
                           X86Operand divisor) {
  if (divisor.IsConstant()) divisor = NewCG_LoadTemporary(divisor);
  NewCG_Move(kOperandEax, NewCG_Extend(dividend, type));
  const bool isUnsigned = CParser_IsUnsignedType(type);
  if (isUnsigned)
    NewCG_Move(kOperandEdx, kZero);
  else
    InstrList_Append0(Cdq);
  InstrList_Append1(isUnsigned ? Div : Idiv, divisor, Dword);
  return NewCG_LoadTemporary(kind == EDIV ? kOperandEax : kOperandEdx);
}

X86Operand GenMultiply(const X86Operand& left, X86Operand right, X86SizeCode size) {
  const X86Operand product = NewCG_InTemporary(left, size);
  const bool isUsable = right.IsRegister() || right.Is(X86OperandKind::Immediate) ||
                        (right.IsMemory() && size == Dword);
  NewCG_Emit(Imul, product, isUsable ? right : NewCG_LoadTemporary(right, size), Dword);
  return product;
}

X86Operand ShiftCount(const X86Operand& count) {
  if (count.Is(X86OperandKind::Immediate)) return Oper_MakeImmediate(count.disp & (kWordBits - 1));
  NewCG_Move(kOperandEcx, count, Byte);
  return kOperandEcx;
}

}  // namespace

X86SizeCode NewCG_RightOperandSize(ExprKind kind, X86SizeCode size) {
  return IsDivision(kind) ? Dword : IsShift(kind) ? Byte : size;
}

X86Operand NewCG_ApplyOperation(ExprKind kind, const TypeRecord* type,
                                const X86Operand& destination, const X86Operand& right) {
  const X86SizeCode size = NewCG_TypeSizeCode(type);
  CError_Assert(size <= Dword);
  if (IsDivision(kind)) return NewCG_GenDivide(kind, type, destination, right);
  if (kind == EMUL) return GenMultiply(destination, right, size);
  // The right operand is handed on where it lies: a copy of it would wait for its stores.
  const X86Opcode opcode = OpcodeOf(kind, type);
  if (IsShift(kind))
    NewCG_Emit(opcode, destination, ShiftCount(right), size);
  else
    NewCG_Emit(opcode, destination, right, size);
  return destination;
}

X86Operand NewCG_GenArithmetic(ExprNode* node) {
  const ExprKind kind = node->kind;
  const X86SizeCode size = NewCG_SizeCode(node);
  if (kind == EADD && size == Dword && node->left->kind == EOBJREF)
    return NewCG_AddressOf(NewCG_GenMemory(node));

  auto [left, right] = NewCG_EvalOperands(node, size, NewCG_RightOperandSize(kind, size));
  if ((kind == EADD || kind == ESUB) && left.Is(X86OperandKind::SymbolAddress) &&
      right.Is(X86OperandKind::Immediate))
    return left.Displaced(kind == EADD ? right.disp : CInt64_Neg(right.disp).SignedLow());

  if (IsCommutative(kind) && !NewCG_IsTemporary(left) &&
      (NewCG_IsTemporary(right) || left.IsConstant()))
    std::swap(left, right);
  if (!IsDivision(kind)) left = NewCG_InTemporary(left, size);
  return NewCG_ApplyOperation(kind, node->type, left, right);
}
