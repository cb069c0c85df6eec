// Reads and writes of lvalues: indirection, increments, assignments and compound assignments.
// An lvalue is a variable in registers, a bit-field, or plain memory; the LValue class hides which.

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/InstrSelection.h"
#include "compiler/ppc/selection/StructMoves.h"

namespace {

// The memory that an lvalue designates; for a bit-field, its storage unit.
Operand GenMemory(ExprNode* lvalue) {
  CError_Assert(lvalue->kind == EINDIRECT);
  ExprNode* address = IsBitfieldValue(lvalue) ? lvalue->operand->operand : lvalue->operand;
  Operand memory = InstrSelection_Generate(address);
  Operands_Indirect(memory, lvalue);
  return memory;
}

const BitfieldType* BitfieldOf(const ExprNode* lvalue) {
  if (!IsBitfieldValue(lvalue)) return nullptr;
  CError_Assert(!Is64Bit(lvalue->type));
  return lvalue->operand->type->As<BitfieldType>();
}

// An lvalue whose address has been evaluated. Its registers stay locked until Write.
class LValue {
 public:
  // `acrossCall` says that a call comes between the read and the write.
  explicit LValue(ExprNode* node, bool acrossCall = false)
      : type_(node->type), field_(BitfieldOf(node)), place_(PlaceOf(node)) {
    if (!place_.IsMemory()) return;
    if (acrossCall) Operands_PreserveAcrossCall(place_);
    Operands_Lock(place_);
    if (!field_) return;
    container_ = place_;
    Operands_LoadGpr(container_, field_->base);
    if (acrossCall) Operands_PreserveAcrossCall(container_);
    Operands_Lock(container_);
  }

  // The hint, unless it names a register that the lvalue still needs.
  Hint Apart(Hint hint) const {
    if (IsFloating(type_) && place_.IsMemory()) return hint;
    auto needed = [&](Reg reg) { return reg && (place_.Names(reg) || container_.Names(reg)); };
    return needed(hint.reg) || needed(hint.regHi) ? Hint() : hint;
  }

  // Where the new value is best computed.
  Hint Target(Hint hint) const { return place_.IsMemory() ? Apart(hint) : place_.Home(); }

  // The value in registers; of an integer, at least the low `size` bytes are defined.
  Operand Read(int32_t size = 0) const {
    if (field_) return Operands_ExtractBitField(container_, field_, kAnyReg);
    Operand value = place_;
    if (size > type_->size)
      Operands_Extend(value, type_);
    else
      Operands_Load(value, type_);
    return value;
  }

  // Stores a value that is in registers, and returns the value that the lvalue then has.
  Operand Write(Operand value, bool discarded) const {
    if (!place_.IsMemory()) return Operands_Move(place_, value);
    if (field_) Operands_InsertBitField(value.reg, container_, field_);
    Operands_Store(field_ ? container_ : value, place_, field_ ? field_->base : type_);
    Operands_Unlock(place_);
    Operands_Release(place_);
    if (!field_) return value;

    Operands_Unlock(container_);
    if (discarded) return Operands_Finish(value, {container_});
    Operands_Release(value);
    return Operands_ExtractBitField(container_, field_, kAnyReg);
  }

 private:
  // A variable in registers, or the memory. It is made where it stays, since a copy straight after
  // would wait for the narrow stores that made it.
  static Operand PlaceOf(ExprNode* node) {
    ObjectRecord* variable = InstrSelection_RegisterVariable(node->operand);
    return variable ? Operands_OfVariable(variable) : GenMemory(node);
  }

  const TypeRecord* type_;
  const BitfieldType* field_;
  Operand place_;
  Operand container_;
};

// Increments

int32_t StepOf(const ExprNode* node) {
  const auto* pointer = node->operand->type->TryAs<PointerType>();
  const int32_t size = pointer ? pointer->target->size : 1;
  return node->kind == EPOSTINC || node->kind == EPREINC ? size : -size;
}

Operand Step(const ExprNode* node, const Operand& value, Hint target) {
  TypeRecord* type = node->operand->type;
  const int32_t step = StepOf(node);
  if (value.kind == OpGprPair) return InstrSelection_Step64(value, step, target);
  if (value.kind == OpGpr)
    return InstrSelection_GenIntOperation(EADD, type, value, Operand::Immediate(step), target.reg);

  Operand one = Operand::In(TOC_GetFloatConstant(type, 1.0));
  Operands_LoadFpr(one, type);
  const Opcode opcode = WithPrecision(step > 0 ? Opcode::Fadd : Opcode::Fsub, IsSingle(type));
  return InstrSelection_EmitBinary(opcode, value, one, target.reg);
}

// `*p++` with p in a register goes through p itself, which is stepped afterwards.
std::optional<PostIncrement> MatchSteppedAccess(const ExprNode* lvalue) {
  if (!IsWordScalar(lvalue->type) && !IsFloating(lvalue->type)) return {};
  return InstrSelection_MatchPostIncRegister(lvalue->operand);
}

Operand MemoryAt(const PostIncrement& pointer, const ExprNode* lvalue) {
  Operand memory = Operand::At(pointer.reg, 0);
  Operands_SetAccessFlags(memory, lvalue);
  return memory;
}

// Assignments

// The right side comes first, and waits for the address.
void PreserveForAddress(Operand& value, const ExprNode* lvalue) {
  if (lvalue->containsCall) Operands_PreserveAcrossCall(value);
}

Operand GenAssignedValue(const ExprNode* node, Hint hint) {
  const TypeRecord* type = node->left->type;
  return IsWordScalar(type) ? InstrSelection_GenWord(node->right, type->size, hint.reg)
                            : InstrSelection_GenValue(node->right, hint);
}

Operand GenAggregateAssign(const ExprNode* node) {
  Operand source = InstrSelection_Generate(node->right);
  PreserveForAddress(source, node->left);
  const Operand destination = GenMemory(node->left);
  if (!node->valueDiscarded) Operands_Lock(destination);
  StructMoves_Copy(destination, source, node->left->type->size);
  if (node->valueDiscarded) return Operand::Void();
  Operands_Unlock(destination);
  return destination;
}

Opcode FloatOpcodeOf(ExprKind operation, const TypeRecord* type) {
  const bool single = IsSingle(type);
  switch (operation) {
    case EMUL: return WithPrecision(Opcode::Fmul, single);
    case EDIV: return WithPrecision(Opcode::Fdiv, single);
    case EADD: return WithPrecision(Opcode::Fadd, single);
    case ESUB: return WithPrecision(Opcode::Fsub, single);
    default: CError_InternalError();
  }
}

// x += a * c and x -= a * c are always fused; not as fnmsub, which would turn a result of 0 into
// -0.
Operand InstrSelection_GenFloatMultiplyAddAssign(const ExprNode* node) {
  auto [a, c] =
      InstrSelection_GenOperands(node->right->left, node->right->right,
                                 [](ExprNode* factor) { return InstrSelection_GenValue(factor); });
  PreserveForAddress(a, node->left);
  PreserveForAddress(c, node->left);
  const LValue lvalue(node->left);
  const Operand x = lvalue.Read();
  if (node->kind == ESUBASS) a = InstrSelection_EmitUnary(Opcode::Fneg, a, kAnyReg);
  const Opcode opcode = WithPrecision(Opcode::Fmadd, IsSingle(node->left->type));
  return lvalue.Write(InstrSelection_EmitFused(opcode, a, c, x, x.reg), node->valueDiscarded);
}

Operand InstrSelection_GenFloatOpAssign(const ExprNode* node, Hint hint) {
  ExprNode* right = node->right;
  // A single precision instruction rounds by itself.
  if (IsSingle(node->left->type) && right->kind == ETYPCON) right->type = &TypeDouble;
  Operand y = InstrSelection_GenValue(right);
  PreserveForAddress(y, node->left);
  const LValue lvalue(node->left);
  const Opcode opcode = FloatOpcodeOf(OperationOfAssignment(node->kind), node->left->type);
  const Operand x = lvalue.Read();
  return lvalue.Write(InstrSelection_EmitBinary(opcode, x, y, lvalue.Target(hint).reg),
                      node->valueDiscarded);
}

// An integer lvalue and a floating right side.
Operand GenMixedOpAssign(const ExprNode* node, Hint hint) {
  const bool isUnsigned = CParser_IsUnsignedType(node->left->type);
  Operand y = InstrSelection_GenValue(node->right);
  PreserveForAddress(y, node->left);
  const LValue lvalue(node->left, isUnsigned);

  Operand x = lvalue.Read(kWordSize);
  (isUnsigned ? Operands_UnsignedToFloat : Operands_IntToFloat)(x, IsSingle(node->right->type),
                                                                kAnyReg);
  x = InstrSelection_EmitBinary(FloatOpcodeOf(OperationOfAssignment(node->kind), node->right->type),
                                x, y);
  if (isUnsigned)
    Operands_FloatToUnsigned(x);
  else
    Operands_FloatToInt(x, lvalue.Target(hint).reg);
  return lvalue.Write(x, node->valueDiscarded);
}

bool IsUnsignedWord(const TypeRecord* type) {
  return type->size == kWordSize && CParser_IsUnsignedType(type);
}

// A division is done at the type that the usual arithmetic conversions give. With a positive
// constant the lvalue's own type gives the same result, and sometimes shorter code.
const TypeRecord* OperationType(ExprKind operation, const ExprNode* node) {
  const TypeRecord* type = node->left->type;
  if (operation != EDIV && operation != EMODULO) return type;
  if (IsUnsignedWord(type) || IsUnsignedWord(node->right->type)) return &TypeUInt;
  const bool positive = node->right->kind == EINTCONST && !node->right->intValue.IsNegative();
  return positive ? type : &TypeInt;
}

Operand GenIntOpAssign(const ExprNode* node, Hint hint) {
  const ExprKind operation = OperationOfAssignment(node->kind);
  const TypeRecord* type = OperationType(operation, node);
  int32_t size = InstrSelection_OperandSize(operation, type);

  const bool complemented = (operation == EAND || operation == EOR) &&
                            node->right->kind == EBINNOT && node->right->type->size >= size;
  Operand y =
      InstrSelection_GenWordOrConstant(complemented ? node->right->operand : node->right, size);
  PreserveForAddress(y, node->left);
  // The mask of an unsigned shift by a constant does the extending.
  if (operation == ESHR && y.kind == OpImmediate && CParser_IsUnsignedType(type)) size = type->size;

  const LValue lvalue(node->left);
  const Operand x = lvalue.Read(size);
  const Reg target = lvalue.Target(hint).reg;
  if (complemented && y.kind == OpImmediate) y.value = ~y.value;
  const Operand value =
      complemented && y.kind != OpImmediate
          ? InstrSelection_EmitBinary(operation == EAND ? Opcode::Andc : Opcode::Orc, x, y, target)
          : InstrSelection_GenIntOperation(operation, type, x, y, target);
  return lvalue.Write(value, node->valueDiscarded);
}

// Kept apart from the variables in registers, which most reads are and which need no frame. Every
// path returns the one operand, so that it is made in the caller's place and never copied.
[[gnu::noinline]] Operand GenMemoryRead(ExprNode* node, Hint hint) {
  const auto pointer = MatchSteppedAccess(node);
  Operand value = pointer ? MemoryAt(*pointer, node) : GenMemory(node);
  if (pointer) {
    Operands_Load(value, node->type, hint.reg == pointer->reg ? Hint() : hint);
    InstrSelection_GenAddImmediate(pointer->reg, pointer->reg, pointer->step);
  } else if (const BitfieldType* field = BitfieldOf(node)) {
    Operands_LoadGpr(value, field->base);
    value = Operands_ExtractBitField(value, field, hint.reg);
  }
  return value;
}

}  // namespace

std::optional<PostIncrement> InstrSelection_MatchPostIncRegister(const ExprNode* node) {
  if ((node->kind != EPOSTINC && node->kind != EPOSTDEC) || !IsWordScalar(node->type)) return {};
  ObjectRecord* variable = InstrSelection_RegisterVariable(node->operand->operand);
  if (!variable) return {};
  return PostIncrement{Operands_OfVariable(variable).reg, StepOf(node)};
}

Operand InstrSelection_GenIndirect(ExprNode* node, Hint hint) {
  if (ObjectRecord* variable = InstrSelection_RegisterVariable(node->operand))
    return Operands_OfVariable(variable);
  return GenMemoryRead(node, hint);
}

Operand InstrSelection_GenPreIncDec(ExprNode* node, Hint hint) {
  const LValue lvalue(node->operand);
  const Operand old = lvalue.Read();
  return lvalue.Write(Step(node, old, lvalue.Target(hint)), node->valueDiscarded);
}

Operand InstrSelection_GenPostIncDec(ExprNode* node, Hint hint) {
  const LValue lvalue(node->operand);
  const Operand result = Operands_NewRegisters(node->operand->type, lvalue.Apart(hint));
  const Operand old = lvalue.Read();
  Operands_Copy(result, old);
  Operands_Release(lvalue.Write(Step(node, old, lvalue.Target({})), true));
  return result;
}

Operand InstrSelection_GenAssign(ExprNode* node, Hint) {
  ExprNode* target = node->left;
  if (!FitsRegisters(target->type)) return GenAggregateAssign(node);
  if (ObjectRecord* variable = InstrSelection_RegisterVariable(target->operand)) {
    const Operand home = Operands_OfVariable(variable);
    return Operands_Move(home, GenAssignedValue(node, home.Home()));
  }

  Operand value = GenAssignedValue(node, {});
  PreserveForAddress(value, target);
  const auto pointer = MatchSteppedAccess(target);
  if (!pointer) return LValue(target).Write(value, node->valueDiscarded);
  Operands_Store(value, MemoryAt(*pointer, target), target->type);
  InstrSelection_GenAddImmediate(pointer->reg, pointer->reg, pointer->step);
  return value;
}

Operand InstrSelection_GenOpAssign(ExprNode* node, Hint hint) {
  if (!IsFloating(node->left->type))
    return IsFloating(node->right->type) ? GenMixedOpAssign(node, hint)
                                         : GenIntOpAssign(node, hint);
  const bool adds = node->kind == EADDASS || node->kind == ESUBASS;
  if (adds && node->right->kind == EMUL) return InstrSelection_GenFloatMultiplyAddAssign(node);
  return InstrSelection_GenFloatOpAssign(node, hint);
}
