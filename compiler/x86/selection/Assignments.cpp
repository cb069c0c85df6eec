// Stores of everything but floating values: assignments, compound assignments, increments and
// decrements, to whole objects and to bit-fields. The value of one is never the target itself,
// which a later call could change.

#include <bit>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// From this many string instructions on, a repeated one is shorter.
constexpr uint32_t kRepeatThreshold = 8;

// The target of an assignment as `left`, and its scalar right side. Each goes into the result as
// soon as it is made, and is protected only where the other side has effects: an operand kept in
// registers across the other's evaluation was loaded back at once from the narrower stores that
// had built it, and waited for them.
OperandPair EvalTargetAndValue(ExprNode* node, X86SizeCode size) {
  OperandPair result;
  if (IsSwapped(node)) {
    result.right = NewCG_GenInteger(node->right, size);
    if (node->left->operand->hasSideEffects)
      result.right = NewCG_ProtectValue(result.right, size, node->left->operand);
    result.left = NewCG_GenLvalue(node->left);
  } else {
    result.left = NewCG_GenLvalue(node->left);
    if (node->right->hasSideEffects) result.left = NewCG_ProtectPlace(result.left, node->right);
    result.right = NewCG_GenInteger(node->right, size);
  }
  return result;
}

bool IsIncrement(ExprKind kind) { return kind == EPOSTINC || kind == EPREINC; }
bool IsPostfix(ExprKind kind) { return kind == EPOSTINC || kind == EPOSTDEC; }

// Bit-fields

class Bitfield {
 public:
  explicit Bitfield(const ExprNode* lvalue) : type_(lvalue->operand->type->As<BitfieldType>()) {
    CError_Assert(UnitSize() <= Dword);
  }

  X86SizeCode UnitSize() const { return NewCG_TypeSizeCode(type_->base); }

  // The type at which the extracted value is computed with.
  const TypeRecord* ValueType() const {
    return CParser_IsUnsignedType(type_->base) ? &TypeUInt : &TypeInt;
  }

  // Leaves the field alone in a temporary that holds its unit.
  X86Operand Extract(const X86Operand& unit) const {
    const int above = kWordBits - type_->bitOffset - type_->bitWidth;
    if (ValueType() == &TypeInt) {
      Shift(Shl, unit, above);
      Shift(Sar, unit, kWordBits - type_->bitWidth);
    } else {
      Shift(Shr, unit, type_->bitOffset);
      if (above) NewCG_Emit(And, unit, Oper_MakeImmediate(Mask()), Dword);
    }
    return unit;
  }

  // Replaces the field in a temporary that holds its unit.
  void Insert(const X86Operand& unit, X86Operand value) const {
    NewCG_Emit(And, unit, Oper_MakeImmediate(~(Mask() << type_->bitOffset)), Dword);
    if (value.Is(X86OperandKind::Immediate)) {
      value.disp = (value.disp & Mask()) << type_->bitOffset;
    } else {
      value = NewCG_InTemporary(value, UnitSize());
      NewCG_Emit(And, value, Oper_MakeImmediate(Mask()), Dword);
      Shift(Shl, value, type_->bitOffset);
    }
    if (!Oper_IsImmediateValue(value, 0)) NewCG_Emit(Or, unit, value, Dword);
  }

 private:
  static void Shift(X86Opcode opcode, const X86Operand& value, int count) {
    if (count) NewCG_Emit(opcode, value, Oper_MakeImmediate(count), Dword);
  }

  int32_t Mask() const { return static_cast<int32_t>((uint64_t{1} << type_->bitWidth) - 1); }

  const BitfieldType* type_;
};

X86Operand NewCG_GenBitfieldAssign(ExprNode* node, bool valueNeeded) {
  const Bitfield field(node->left);
  const bool steps = IsIncDecKind(node->kind);
  auto [place, value] =
      steps ? OperandPair{NewCG_GenLvalue(node->operand), kOne} : EvalTargetAndValue(node, Dword);
  const X86Operand unit = NewCG_LoadTemporary(place, field.UnitSize());

  X86Operand previous;
  if (node->kind != EASS) {
    const X86Operand old = field.Extract(NewCG_LoadTemporary(unit));
    if (valueNeeded && IsPostfix(node->kind)) previous = NewCG_LoadTemporary(old);
    const ExprKind operation = !steps                    ? OperationOfAssignment(node->kind)
                               : IsIncrement(node->kind) ? EADD
                                                         : ESUB;
    value = NewCG_ApplyOperation(operation, field.ValueType(), old, value);
  }
  field.Insert(unit, value);
  NewCG_Move(place, unit, field.UnitSize());
  return valueNeeded && !IsPostfix(node->kind) ? field.Extract(unit) : previous;
}

// Whole objects

X86Operand AssignScalar(ExprNode* node, bool valueNeeded) {
  const X86SizeCode size = NewCG_SizeCode(node->left);
  NewCG_NarrowExpression(node->left->type, node->right);
  auto [target, value] = EvalTargetAndValue(node, size);
  // A cleared register and its store are shorter than the store of a zero.
  const bool savesSpace =
      target.IsMemory() && Oper_IsImmediateValue(value, 0) && !gOptions.optimizer.speed;
  if (savesSpace || (valueNeeded && !value.IsConstant())) value = NewCG_InTemporary(value, size);
  NewCG_Move(target, value, size);
  return value;
}

X86Operand AssignPair(ExprNode* node, bool valueNeeded) {
  X86Operand target;
  if (!IsSwapped(node)) target = NewCG_ProtectPlace(NewCG_GenLvalue(node->left), node->right);
  Halves value = NewCG_GenHalves(node->right);
  if (valueNeeded || value.low.IsMemory()) value = NewCG_HalvesOf(NewCG_LoadPair(value));
  if (IsSwapped(node)) target = NewCG_GenLvalue(node->left);
  NewCG_MoveHalves(NewCG_HalvesOf(target), value);
  return value.low;
}

X86Operand AssignBlock(ExprNode* node) {
  X86Operand target, source;
  if (IsSwapped(node)) {
    source = NewCG_ProtectPlace(NewCG_GenValue(node->right), node->left);
    target = NewCG_GenLvalue(node->left);
  } else {
    target = NewCG_ProtectPlace(NewCG_GenLvalue(node->left), node->right);
    source = NewCG_GenValue(node->right);
  }
  NewCG_CopyBlock(target, source, node->left->type->size);
  return target;
}

}  // namespace

X86Operand NewCG_LoadBitfield(ExprNode* node) {
  const Bitfield field(node);
  return field.Extract(NewCG_LoadTemporary(NewCG_GenLvalue(node), field.UnitSize()));
}

X86Operand NewCG_GenAssignment(ExprNode* node, bool valueNeeded) {
  if (IsBitfieldValue(node->left)) return NewCG_GenBitfieldAssign(node, valueNeeded);
  switch (NewCG_ValueClass(node->left->type)) {
    case ValueClass::Scalar: return AssignScalar(node, valueNeeded);
    case ValueClass::Pair: return AssignPair(node, valueNeeded);
    case ValueClass::Floating: return NewCG_GenFloatAssign(node, valueNeeded);
    default: return AssignBlock(node);
  }
}

X86Operand NewCG_GenCompoundAssignment(ExprNode* node, bool valueNeeded) {
  if (IsFloating(node->right->type)) return NewCG_GenFloatAssignOp(node, valueNeeded);
  if (IsBitfieldValue(node->left)) return NewCG_GenBitfieldAssign(node, valueNeeded);

  const ExprKind operation = OperationOfAssignment(node->kind);
  const X86SizeCode size = NewCG_SizeCode(node->left);
  const auto [target, right] = EvalTargetAndValue(node, NewCG_RightOperandSize(operation, size));
  const X86Operand work = valueNeeded ? NewCG_LoadTemporary(target, size) : target;
  const X86Operand result = NewCG_ApplyOperation(operation, node->left->type, work, right);
  if (NewCG_IsTemporary(result)) NewCG_Move(target, result, size);
  return result;
}

X86Operand NewCG_GenIncDec(ExprNode* node, bool valueNeeded) {
  ExprNode* lvalue = node->operand;
  if (IsFloating(lvalue->type)) return NewCG_GenFloatIncDec(node, valueNeeded);
  if (IsBitfieldValue(lvalue)) return NewCG_GenBitfieldAssign(node, valueNeeded);

  const X86SizeCode size = NewCG_SizeCode(lvalue);
  const PointerType* pointer = node->type->TryAs<PointerType>();
  auto step = [&, up = IsIncrement(node->kind)](const X86Operand& value) {
    if (pointer && pointer->target->size > 1)
      NewCG_Emit(up ? Add : Sub, value, Oper_MakeImmediate(pointer->target->size), size);
    else
      NewCG_Emit(up ? Inc : Dec, value, {}, size);
  };

  const X86Operand target = NewCG_GenLvalue(lvalue);
  const X86Operand result = valueNeeded ? NewCG_LoadTemporary(target, size) : kZero;
  if (valueNeeded && (target.isVolatile || !IsPostfix(node->kind))) {
    const X86Operand stepped = IsPostfix(node->kind) ? NewCG_LoadTemporary(result) : result;
    step(stepped);
    NewCG_Move(target, stepped, size);
  } else {
    step(target);
  }
  return result;
}

void NewCG_CopyBlock(const X86Operand& destination, const X86Operand& source, int32_t size) {
  NewCG_LoadAddress(kOperandEdi, destination);
  NewCG_LoadAddress(kOperandEsi, source);
  NewCG_BlockMove(size);
}

void NewCG_BlockMove(uint32_t size) {
  const uint32_t words = size / kWordBytes, tail = size % kWordBytes;
  if (words + std::popcount(tail) < kRepeatThreshold) {
    for (uint32_t i = 0; i < words; ++i) InstrList_Append0(Movsd);
  } else {
    NewCG_Move(kOperandEcx, Oper_MakeImmediate(static_cast<int32_t>(words)));
    InstrList_Append0(Rep);
    InstrList_Append0(Movsd);
  }
  if (tail & 2) InstrList_Append0(Movsw);
  if (tail & 1) InstrList_Append0(Movsb);
}
