// The dispatch over the kinds of expression, and the operators that only steer evaluation.
//
// A value that is in memory or in a register variable is left there until an instruction uses it.
// So before a later operand with side effects is evaluated, the earlier one is copied.

#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/selection/Selection.h"

// The first operand of an ENULLCHECK whose second is being evaluated.
struct PrecomputedValue {
  const PrecomputedValue* outer;
  int32_t id;
  X86Operand value;
};

namespace {

using enum X86Opcode;

// Preparation

// Whether a register could not stand for the variable in this access.
bool Reinterprets(const TypeRecord* accessed, const TypeRecord* declared) {
  return accessed->size != declared->size || IsFloating(accessed);
}

// A local that is used but weighs nothing once the optimizer has weighed every use still counts
// once. A tree that is prepared as the optimizer takes it over comes before the weights are final,
// so the locals that may yet weigh nothing wait for the function's end.
std::vector<VarInfo*> localsToWeigh;

[[gnu::noinline]] void WeighOnce(VarInfo* info) {
  if (gNewCG.preparingTakenTrees)
    localsToWeigh.push_back(info);
  else
    info->useWeight = 1;
}

// Assembly is rare, and kept out of the walk's frame.
[[gnu::noinline]] void PrepareInstruction(const X86Instr* instruction) {
  for (const X86Operand& operand : instruction->operands) {
    if (!operand.Is(X86OperandKind::LocalRef)) continue;
    const ObjectRecord* local = Oper_LocalOf(operand);
    NewCG_NoteUse(local, true);
    // The optimizer may not have entered the local yet, which starts its weight afresh.
    if (gNewCG.preparingTakenTrees && local->dataKind == DataKind::Local)
      localsToWeigh.push_back(local->varInfo);
  }
  gNewCG.useFramePointer = true;
  gNewCG.usesMmx |= Opcode_IsMmx(instruction->opcode);
}

// The generators that NewCG_GenExpression dispatches to but few trees need are kept out of line, so
// that the common kinds are generated without their frames.

// Reading

X86Operand GenIndirect(ExprNode* node) {
  if (IsBitfieldValue(node)) return NewCG_LoadBitfield(node);
  if (IsFunction(node->type)) return NewCG_GenValue(node->operand);
  const X86Operand place = NewCG_GenLvalue(node);
  if (!place.isVolatile) return place;

  switch (NewCG_ValueClass(node->type)) {
    case ValueClass::Scalar: return NewCG_LoadTemporary(place, NewCG_SizeCode(node));
    case ValueClass::Pair: return NewCG_LoadPair(NewCG_HalvesOf(place));
    case ValueClass::Floating: InstrList_Append1(Fld, place, NewCG_SizeCode(node)); return kSt0;
    default: return place;
  }
}

[[gnu::noinline]] X86Operand GenForceLoad(ExprNode* node) {
  switch (NewCG_ValueClass(node->type)) {
    case ValueClass::Scalar:
      return NewCG_InTemporary(NewCG_GenValue(node->operand), NewCG_SizeCode(node->operand));
    case ValueClass::Pair: return NewCG_LoadPair(NewCG_GenHalves(node->operand));
    case ValueClass::Floating: NewCG_GenFloatValue(node->operand); return kSt0;
    default: return NewCG_GenValue(node->operand);
  }
}

[[gnu::noinline]] X86Operand GenString(const ExprNode* node) {
  const std::string_view text(node->string.bytes, node->string.length);
  return Oper_MakeSymbolAddress(ObjX86_AppendConstData(AsBytes(text), kWordBytes));
}

// Operators

X86Operand GenUnary(X86Opcode opcode, ExprNode* node) {
  if (IsFloating(node->type)) {
    NewCG_GenFloatValue(node->operand);
    InstrList_Append0(Fchs);
    return kSt0;
  }
  const X86SizeCode size = NewCG_SizeCode(node);
  const X86Operand result = NewCG_InTemporary(NewCG_GenInteger(node->operand, size), size);
  NewCG_Emit(opcode, result, {}, size);
  return result;
}

[[gnu::noinline]] X86Operand NewCG_GenConversion(ExprNode* node) {
  if (IsFloating(node->type) || IsFloating(node->operand->type))
    return NewCG_GenFloatConversion(node);
  if (NewCG_ValueClass(node->type) != ValueClass::Scalar) return NewCG_GenValue(node->operand);
  return NewCG_GenInteger(node->operand, NewCG_SizeCode(node));
}

// Leaves the value of one branch where both do; a block leaves its address.
void GenAlternative(ExprNode* branch, const TypeRecord* type, const X86Operand& result) {
  const X86SizeCode size = NewCG_TypeSizeCode(type);
  switch (IsVoid(branch->type) ? ValueClass::None : NewCG_ValueClass(type)) {
    case ValueClass::None: return NewCG_Discard(branch);
    case ValueClass::Scalar: return NewCG_Move(result, NewCG_GenInteger(branch, size), size);
    case ValueClass::Pair: return NewCG_MoveHalves(NewCG_HalvesOf(result), NewCG_GenHalves(branch));
    case ValueClass::Floating: return NewCG_GenFloatValue(branch);
    case ValueClass::Block: return NewCG_LoadAddress(result, NewCG_GenValue(branch));
  }
}

[[gnu::noinline]] X86Operand GenConditional(ExprNode* node, bool valueNeeded) {
  const TypeRecord* type = valueNeeded ? node->type : &TypeVoid;
  const ValueClass valueClass = NewCG_ValueClass(type);
  const X86Operand otherwise = NewCG_NewLabel(), end = NewCG_NewLabel();
  const X86Operand result = valueClass == ValueClass::Floating ? kSt0
                            : valueClass == ValueClass::Pair   ? NewCG_NewPair()
                                                               : NewCG_NewTemporary();
  NewCG_GenBranch(node->cond.condition, otherwise, false);
  GenAlternative(node->cond.whenTrue, type, result);
  NewCG_Jump(Jmp, end);
  NewCG_DefineLabel(otherwise);
  GenAlternative(node->cond.whenFalse, type, result);
  NewCG_DefineLabel(end);
  return valueClass == ValueClass::Block ? NewCG_Dereference(result) : result;
}

[[gnu::noinline]] X86Operand GenNullCheck(ExprNode* node, bool valueNeeded) {
  const X86Operand result = NewCG_InTemporary(NewCG_GenInteger(node->left));
  const X86Operand end = NewCG_NewLabel();
  NewCG_Emit(Cmp, result, kZero, Dword);
  NewCG_Jump(Je, end);

  const PrecomputedValue checked = {gNewCG.precomputed, node->precompId, result};
  gNewCG.precomputed = &checked;
  GenAlternative(node->right, valueNeeded ? node->type : &TypeVoid, result);
  gNewCG.precomputed = checked.outer;
  NewCG_DefineLabel(end);
  return result;
}

[[gnu::noinline]] X86Operand GenPrecomputed(const ExprNode* node) {
  const PrecomputedValue* entry = gNewCG.precomputed;
  while (entry && entry->id != node->precompId) entry = entry->outer;
  CError_Assert(entry);
  return NewCG_LoadTemporary(entry->value);
}

[[gnu::noinline]] void NewCG_GenInlineInstruction(const X86Instr* written) {
  X86Instr* instruction = InstrList_Append(functionPool.Copy(*written));
  for (X86Operand& operand : instruction->operands) {
    const X86Operand reference = operand;
    if (reference.Is(X86OperandKind::LocalRef))
      operand = NewCG_ObjectOperand(Oper_LocalOf(reference));
    else if (reference.Is(X86OperandKind::LabelRef))
      operand = NewCG_LabelOperand(Oper_LabelOf(reference));
    else
      continue;
    operand = operand.Displaced(reference.disp);
    operand.index = reference.index;
    operand.scale = reference.scale;
  }
  if (instruction->opcode == Call) NewCG_NoteCall();
}

// The kinds that have no effect of their own.
X86Operand GenPureValue(ExprNode* node) {
  if (IsLogicalKind(node->kind)) return NewCG_GenTruthValue(node);
  switch (node->kind) {
    case EINDIRECT: return GenIndirect(node);
    case EMONMIN: return GenUnary(Neg, node);
    case EBINNOT: return GenUnary(Not, node);
    case EFORCELOAD: return GenForceLoad(node);
    case EMUL:
    case EDIV:
    case EMODULO:
    case EADD:
    case ESUB:
    case ESHL:
    case ESHR:
    case EAND:
    case EXOR:
    case EOR:
      return IsFloating(node->type) ? NewCG_GenFloatBinary(node) : NewCG_GenArithmetic(node);
    case ETYPCON: return NewCG_GenConversion(node);
    case EINTCONST:
      if (node->type->size == kPairBytes) return NewCG_LoadPair(NewCG_GenHalves(node));
      return Oper_MakeImmediate(node->intValue.SignedLow());
    case EFLOATCONST: return NewCG_GenFloatConstant(node);
    case ESTRINGCONST: return GenString(node);
    case EOBJREF: return NewCG_ObjectAddress(node->object);
    case EPRECOMP: return GenPrecomputed(node);
    case ELABEL: return NewCG_LabelOperand(node->label);
    default: CError_InternalError();
  }
}

[[gnu::noinline]] void GenEffectsOfOperands(ExprNode* node) {
  if (node->kind == ELAND || node->kind == ELOR) {
    const X86Operand end = NewCG_NewLabel();
    NewCG_GenBranch(node->left, end, node->kind == ELOR);
    NewCG_Discard(node->right);
    NewCG_DefineLabel(end);
  } else if (node->kind == EINDIRECT && NewCG_IsVolatileAccess(node)) {
    if (GenIndirect(node).Is(X86OperandKind::FpuStack)) NewCG_PopFloat();
  } else if (IsBinaryKind(node->kind) && IsSwapped(node)) {
    NewCG_Discard(node->right);
    NewCG_Discard(node->left);
  } else {
    ForEachOperand(node, NewCG_Discard);
  }
}

bool IsInteger(const TypeRecord* type) { return IsIntegralOrEnum(type) || IsPointer(type); }

// A read of a named object, the commonest operand, is prepared where it is met. Its volatility is
// its only effect.
void PrepareObjectValue(ExprNode* node) {
  const ObjectRecord* object = node->operand->object;
  // Most reads are at the object's own type, whose one look answers for the node and the object.
  const bool sameType = node->type == object->type;
  const bool isVolatile = sameType
                              ? CParser_IsVolatileType(node->type, node->flags | object->qualifiers)
                              : NewCG_IsVolatileAccess(node);
  const bool reinterprets =
      sameType ? IsFloating(node->type) : Reinterprets(node->type, object->type);
  node->containsCall = false;
  node->hasSideEffects = isVolatile;
  node->operand->containsCall = node->operand->hasSideEffects = false;
  NewCG_NoteUse(object, isVolatile || reinterprets);
}

}  // namespace

bool NewCG_PrefersSpeed() { return gOptions.optimizer.speed && !gOptions.optimizer.size; }

void NewCG_NoteUse(const ObjectRecord* object, bool needsMemory) {
  if (object->dataKind != DataKind::Local) return;
  VarInfo* info = object->varInfo;
  info->used = true;
  info->addressTaken |= needsMemory;
  if (!info->useWeight) [[unlikely]]
    WeighOnce(info);
}

void NewCG_PrepareExpression(ExprNode* node) {
  CError_CheckNesting();
  const ExprKind kind = node->kind;
  if (IsObjectValue(node)) return PrepareObjectValue(node);
  const Intrinsic intrinsic = IsCallKind(kind) ? NewCG_IntrinsicOf(node) : Intrinsic::None;
  gNewCG.usesAlloca |= intrinsic == Intrinsic::Alloca;
  node->containsCall =
      IsCallKind(kind) && (intrinsic == Intrinsic::None || intrinsic == Intrinsic::Alloca);
  node->hasSideEffects = IsCallKind(kind) || IsAssignmentKind(kind) || IsIncDecKind(kind) ||
                         kind == EINSTRUCTION ||
                         (kind == EINDIRECT && NewCG_IsVolatileAccess(node));

  if (kind == EINSTRUCTION) return PrepareInstruction(node->instruction);
  if (kind == EOBJREF) return NewCG_NoteUse(node->object, true);
  ForEachOperand(node, [node](ExprNode* operand) {
    // A constant has neither, and its flags need no call.
    if (operand->kind == EINTCONST) {
      operand->containsCall = operand->hasSideEffects = false;
      return;
    }
    if (IsObjectValue(operand)) {
      PrepareObjectValue(operand);
      if (operand->hasSideEffects) node->hasSideEffects = true;
      return;
    }
    NewCG_PrepareExpression(operand);
    // Set, not merged: most operands have neither, and a merge rewrites the node's flags twice.
    if (operand->containsCall) node->containsCall = true;
    if (operand->hasSideEffects) node->hasSideEffects = true;
  });
}

void NewCG_PrepareTakenTree(ExprNode* tree) {
  if (!std::exchange(gNewCG.preparingTakenTrees, true)) localsToWeigh.clear();
  NewCG_PrepareExpression(tree);
}

void NewCG_WeighTakenLocals() {
  if (!std::exchange(gNewCG.preparingTakenTrees, false)) return;
  for (VarInfo* info : localsToWeigh) {
    if (!info->useWeight) info->useWeight = 1;
  }
  localsToWeigh.clear();
}

X86Operand NewCG_GenExpression(ExprNode* node, bool valueNeeded) {
  CError_CheckNesting();
  valueNeeded &= !IsVoid(node->type) || node->kind == EOBJREF;
  if (!valueNeeded && !node->hasSideEffects) return kZero;

  if (IsIncDecKind(node->kind)) return NewCG_GenIncDec(node, valueNeeded);
  if (IsCompoundAssignmentKind(node->kind)) return NewCG_GenCompoundAssignment(node, valueNeeded);
  switch (node->kind) {
    case EASS: return NewCG_GenAssignment(node, valueNeeded);
    case EFUNCCALL:
    case EFUNCCALLP: return NewCG_GenCall(node, valueNeeded);
    case ECOMMA: NewCG_Discard(node->left); return NewCG_GenExpression(node->right, valueNeeded);
    case ECOND: return GenConditional(node, valueNeeded);
    case ENULLCHECK: return GenNullCheck(node, valueNeeded);
    case EINSTRUCTION: NewCG_GenInlineInstruction(node->instruction); return kZero;
    default:
      if (valueNeeded) return GenPureValue(node);
      GenEffectsOfOperands(node);
      return kZero;
  }
}

// The value that serves as it is, the common case, is returned straight from where it is made: a
// merge with the extended one would pass it through memory, by the narrow stores that made it.
X86Operand NewCG_GenInteger(ExprNode* node, X86SizeCode size) {
  if (node->kind == EINTCONST) return Oper_MakeImmediate(node->intValue.SignedLow());
  if (NewCG_SizeCode(node) < size && IsInteger(node->type))
    return NewCG_Extend(NewCG_GenValue(node), node->type);
  return NewCG_GenValue(node);
}

Halves NewCG_GenHalves(ExprNode* node) {
  if (node->kind != EINTCONST) return NewCG_HalvesOf(NewCG_GenValue(node));
  return {Oper_MakeImmediate(node->intValue.SignedLow()),
          Oper_MakeImmediate(node->intValue.High())};
}

void NewCG_NarrowExpression(TypeRecord* type, ExprNode* node) {
  if (type->size >= kWordBytes || !IsIntegral(type) || !IsInteger(node->type) ||
      node->type->size < type->size)
    return;
  switch (node->kind) {
    case ETYPCON:
      if (!IsInteger(node->operand->type)) return;
      [[fallthrough]];
    case EMONMIN:
    case EBINNOT:
    case EMUL:
    case EADD:
    case ESUB:
    case ESHL:
    case EAND:
    case EXOR:
    case EOR:
      ForEachOperand(node, [type](ExprNode* operand) { NewCG_NarrowExpression(type, operand); });
      node->type = type;
      return;
    // The low bytes of any other value serve as they are.
    default: return;
  }
}

X86Operand NewCG_ProtectValue(const X86Operand& value, X86SizeCode size, const ExprNode* next) {
  return next->hasSideEffects && !value.IsConstant() ? NewCG_InTemporary(value, size) : value;
}

OperandPair NewCG_EvalOperands(ExprNode* node, X86SizeCode leftSize, X86SizeCode rightSize) {
  OperandPair result;
  if (IsSwapped(node)) {
    result.right =
        NewCG_ProtectValue(NewCG_GenInteger(node->right, rightSize), rightSize, node->left);
    result.left = NewCG_GenInteger(node->left, leftSize);
  } else {
    result.left = NewCG_ProtectValue(NewCG_GenInteger(node->left, leftSize), leftSize, node->right);
    result.right = NewCG_GenInteger(node->right, rightSize);
  }
  return result;
}
