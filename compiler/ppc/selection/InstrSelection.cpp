// The dispatch by expression kind, and the handlers of the kinds that only steer evaluation.

#include "compiler/ppc/selection/InstrSelection.h"

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/selection/Intrinsics.h"
#include "compiler/ppc/selection/StructMoves.h"

namespace {

// The tested pointer of an ENULLCHECK whose dependent expression is being evaluated.
struct Precomputed {
  // The records live in the frames of GenerateDependent and form a stack through this link, so
  // nested checks can reach the pointers of those around them.
  const Precomputed* outer;
  int32_t id;
  Reg reg;
};
// Null while no dependent expression is being evaluated.
const Precomputed* innermostPrecomputed = nullptr;

Operand InstrSelection_GenInvalid(ExprNode*, Hint) { CError_InternalError(); }

Operand InstrSelection_GenComma(ExprNode* node, Hint hint) {
  // The left operand's registers are free again before the right one starts, so the two never
  // compete.
  InstrSelection_Discard(node->left);
  return InstrSelection_Generate(node->right, hint);
}

Operand InstrSelection_GenIntConst(ExprNode* node, Hint) {
  return Operand::Immediate(node->intValue.SignedLow());
}

Operand InstrSelection_GenObjectRef(ExprNode* node, Hint) {
  if (node->object->dataKind == DataKind::Absolute)
    return Operand::Immediate(node->object->address);
  return Operand::AddressOf(node->object);
}

Operand InstrSelection_GenForceLoad(ExprNode* node, Hint hint) {
  return InstrSelection_GenValue(node->operand, hint);
}

Operand InstrSelection_GenFunctionCall(ExprNode* node, Hint hint) {
  return Intrinsics_IsIntrinsicCall(node) ? Intrinsics_Expand(node, hint.reg)
                                          : InstrSelection_GenCall(node);
}

// Where both arms of a conditional leave their values; Void when they have none to leave.
Operand ConditionalResult(ExprNode* node, Hint hint) {
  if (IsVoid(node->type) || node->valueDiscarded) return Operand::Void();
  // A value too large for registers goes to a temporary in memory, into which both arms copy.
  if (!FitsRegisters(node->type)) return Operand::In(CodeGen_GetTemporary(node->type));
  // The result's register is claimed before the arms run, so a call in either would destroy a
  // volatile one.
  const bool callSafe = node->cond.whenTrue->containsCall || node->cond.whenFalse->containsCall;
  return Operands_NewRegisters(node->type, hint, callSafe);
}

void GenerateArm(ExprNode* arm, const TypeRecord* type, const Operand& result) {
  // The OpImmediate is the Void from ConditionalResult. An arm can also be void by itself, as a
  // throw is, and then leaves the result unwritten.
  if (result.kind == OpImmediate || IsVoid(arm->type))
    InstrSelection_Discard(arm);
  else if (result.IsMemory())
    StructMoves_Copy(result, InstrSelection_Generate(arm), type->size);
  else if (result.kind == OpGpr)
    Operands_Move(result, InstrSelection_GenWord(arm, type->size, result.reg));
  else
    Operands_Move(result, InstrSelection_GenValue(arm, result.Home()));
}

Operand InstrSelection_GenConditional(ExprNode* node, Hint hint) {
  PCodeLabel* whenTrue = PCode_NewLabel();
  PCodeLabel* whenFalse = PCode_NewLabel();
  PCodeLabel* end = PCode_NewLabel();
  InstrSelection_GenBranch(node->cond.condition, whenTrue, whenFalse, whenTrue);

  PCode_StartBlock(whenTrue);
  // The result is claimed only after the condition, which can thus use every register. Both arms
  // must write this same operand, since the code after `end` cannot tell which one ran.
  const Operand result = ConditionalResult(node, hint);
  GenerateArm(node->cond.whenTrue, node->type, result);
  PCode_EmitBranch(end);

  PCode_StartBlock(whenFalse);
  GenerateArm(node->cond.whenFalse, node->type, result);
  PCode_StartBlock(end);
  return result;
}

// Meanwhile the pointer counts as a variable, so that none of its uses overwrites or releases it.
Operand GenerateDependent(ExprNode* node, Reg pointer) {
  RegisterFile& gpr = gRegisters.gpr;
  // This is noted before the state changes, because afterwards a temporary looks just like a
  // variable.
  const bool isTemporary = pointer < kPhysicalRegCount && gpr.state[pointer] == RegHeld;
  const Precomputed precomputed = {innermostPrecomputed, node->precompId, pointer};
  // The previous record comes back when this scope ends, so the list never points to a frame that
  // is gone.
  ScopedValue innermost(innermostPrecomputed, &precomputed);

  gpr.Change(pointer, RegHeld, RegVariable);
  Operand value = Operand::Void();
  if (IsVoid(node->type) || node->valueDiscarded)
    InstrSelection_Discard(node->right);
  else
    value = InstrSelection_GenWord(node->right);
  // GenNullCheck asks next whether the pointer is a temporary, so its state has to be back by
  // then.
  if (isTemporary) gpr.Change(pointer, RegVariable, RegHeld);
  return value;
}

Operand InstrSelection_GenNullCheck(ExprNode* node, Hint hint) {
  Operand pointer = InstrSelection_GenWord(node->left);
  // The pointer is still needed after the dependent expression, both by EPRECOMP nodes and on the
  // null path.
  if (node->right->containsCall) Operands_PreserveAcrossCall(pointer);
  PCodeLabel* isNull = PCode_NewLabel();
  const Operand test = Operand::Condition(Registers_AllocCrField(), EEQU);
  PCode_EmitCompareImmediate(Opcode::Cmpi, test.reg, pointer.reg, 0);
  InstrSelection_EmitBranch(test, true, isNull);

  Operand result = GenerateDependent(node, pointer.reg);
  // With the result in the pointer's own register the null path needs no code: for `p ? p + 8 : 0`
  // the register holds either p + 8 or the 0 that was tested.
  if (result.kind == OpGpr && gRegisters.gpr.IsTemporary(pointer.reg))
    result = Operands_Move(pointer, result);
  if (result.kind != OpGpr || result.reg == pointer.reg) {
    PCode_StartBlock(isNull);
    return Operands_Finish(result, {pointer});
  }

  // The pointer is a variable here and must keep its value. The result also moves out of any
  // variable's register, since the null path is about to write it.
  if (!gRegisters.gpr.IsTemporary(result.reg))
    result = Operands_Move(Operand::Gpr(gRegisters.gpr.Destination(hint.reg)), result);
  PCodeLabel* end = PCode_NewLabel();
  PCode_EmitBranch(end);
  PCode_StartBlock(isNull);
  // The pointer is known to be 0 on this path, so copying it supplies the null result without
  // loading a constant.
  Operands_Move(result, pointer);
  PCode_StartBlock(end);
  return result;
}

Operand InstrSelection_GenPrecomputed(ExprNode* node, Hint) {
  // The search goes outwards, because a node inside an inner check may refer to the pointer of an
  // outer one.
  const Precomputed* found = innermostPrecomputed;
  while (found && found->id != node->precompId) found = found->outer;
  CError_Assert(found);
  return Operand::Gpr(found->reg);
}

// A row covers every kind from `first` to `last` in the order of the enumeration, so a kind
// inserted between the two gets the same handler.
struct HandlerRow {
  ExprKind first;
  ExprKind last;
  InstrSelection_Handler* handler;
  // When omitted, one handler serves both widths. Compound assignment names GenInvalid here, so a
  // 64-bit one that reaches selection is an internal error.
  InstrSelection_Handler* handler64 = handler;  // for a node of a 64-bit type
};

// The kinds that are not listed have been rewritten before selection.
constexpr HandlerRow kHandlerRows[] = {
    {EPOSTINC, EPOSTDEC, InstrSelection_GenPostIncDec},
    {EPREINC, EPREDEC, InstrSelection_GenPreIncDec},
    {EINDIRECT, EINDIRECT, InstrSelection_GenIndirect},
    {EMONMIN, EMONMIN, InstrSelection_GenNegate, InstrSelection_GenNegate64},
    {EBINNOT, EBINNOT, InstrSelection_GenBitNot, InstrSelection_GenBitNot64},
    {ELOGNOT, ELOGNOT, InstrSelection_GenLogicalValue},
    {EFORCELOAD, EFORCELOAD, InstrSelection_GenForceLoad},
    {EMUL, EMUL, InstrSelection_GenMul, InstrSelection_GenMul64},
    {EDIV, EDIV, InstrSelection_GenDiv, InstrSelection_GenDivMod64},
    {EMODULO, EMODULO, InstrSelection_GenMod, InstrSelection_GenDivMod64},
    {EADD, EADD, InstrSelection_GenAdd, InstrSelection_GenAdd64},
    {ESUB, ESUB, InstrSelection_GenSub, InstrSelection_GenSub64},
    {ESHL, ESHL, InstrSelection_GenShl, InstrSelection_GenShift64},
    {ESHR, ESHR, InstrSelection_GenShr, InstrSelection_GenShift64},
    {ELESS, ENOTEQU, InstrSelection_GenCompareValue},
    {EAND, EAND, InstrSelection_GenAnd, InstrSelection_GenAnd64},
    {EXOR, EXOR, InstrSelection_GenXor, InstrSelection_GenXor64},
    {EOR, EOR, InstrSelection_GenOr, InstrSelection_GenOr64},
    {ELAND, ELOR, InstrSelection_GenLogicalValue},
    {EASS, EASS, InstrSelection_GenAssign},
    {EMULASS, EORASS, InstrSelection_GenOpAssign, InstrSelection_GenInvalid},
    {ECOMMA, ECOMMA, InstrSelection_GenComma},
    {ETYPCON, ETYPCON, InstrSelection_GenTypeConversion},
    {EINTCONST, EINTCONST, InstrSelection_GenIntConst, InstrSelection_GenIntConst64},
    {ECOND, ECOND, InstrSelection_GenConditional},
    {EFUNCCALL, EFUNCCALLP, InstrSelection_GenFunctionCall},
    {EOBJREF, EOBJREF, InstrSelection_GenObjectRef},
    {ENULLCHECK, ENULLCHECK, InstrSelection_GenNullCheck},
    {EPRECOMP, EPRECOMP, InstrSelection_GenPrecomputed},
};

// The table is built at compile time, so dispatch is a single index. Kinds without a row keep
// GenInvalid, and if two rows overlapped the later would win.
constexpr auto InstrSelection_Handlers = [] {
  std::array<HandlerRow, kExprKindCount> byKind{};
  byKind.fill({{}, {}, InstrSelection_GenInvalid});
  for (const HandlerRow& row : kHandlerRows) {
    for (auto kind = static_cast<size_t>(row.first); kind <= static_cast<size_t>(row.last); ++kind)
      byKind[kind] = row;
  }
  return byKind;
}();

}  // namespace

Operand InstrSelection_Generate(ExprNode* node, Hint hint) {
  CError_CheckNesting();
  const HandlerRow& row = InstrSelection_Handlers[static_cast<size_t>(node->kind)];
  // Only the node's own type counts. A comparison of 64-bit operands has a narrower type, so
  // GenCompareValue checks the operands itself.
  return (Is64Bit(node->type) ? row.handler64 : row.handler)(node, hint);
}

Operand InstrSelection_GenValue(ExprNode* node, Hint hint) {
  Operand value = InstrSelection_Generate(node, hint);
  Operands_Load(value, node->type, hint);
  return value;
}

// One value in one place: the handler builds it where the caller wants it, field by field, and
// a copy straight after would wait for those narrow stores.
Operand InstrSelection_GenWord(ExprNode* node, int32_t size, Reg hint) {
  // A char asked for at size 4 is extended; at size 1 it is only loaded, and its upper bits stay
  // undefined.
  const bool extends = node->type->size < size;
  Operand value = extends ? InstrSelection_Generate(node) : InstrSelection_GenValue(node, hint);
  if (extends) {
    Operands_Extend(value, node->type, hint);
  } else {
    // A 64-bit value arrives as a pair, of which only the low word is kept.
    Operands_DropHighWord(value);
    CError_Assert(value.kind == OpGpr);
  }
  return value;
}

void InstrSelection_Discard(ExprNode* node) {
  Operand value = InstrSelection_Generate(node);
  // The type of a comma may be void although its last operand has a value.
  while (node->kind == ECOMMA) node = node->right;
  // A value left in memory has not been read yet. For a volatile object the read is an effect, so
  // it is made here and the result thrown away.
  if (value.IsMemory() && (value.flags & kPCodeVolatile) && FitsRegisters(node->type))
    Operands_Load(value, node->type);
  Operands_Release(value);
}
