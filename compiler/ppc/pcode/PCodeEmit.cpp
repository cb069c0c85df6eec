// The emitters. They say for every register whether the instruction reads or writes it, which is
// all that the passes know about data flow.

#include "compiler/ppc/pcode/PCodeEmit.h"

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/codegen/Exceptions.h"
#include "compiler/ppc/pcode/Registers.h"

namespace {

// A call is recorded as defining just these fields, so a value that must outlive a call can stay
// in fields 2 to 5.
constexpr Reg kVolatileCrFields[] = {0, 1, 6, 7};
constexpr int32_t kAllFpscrFields = 0xFF;

// An update form writes the effective address back into its base. Recorded as a mere read, the
// base would seem to keep its old value after the access.
PCodeArg BaseArg(Opcode opcode, Reg base) {
  if (base == 0) return GprArg(0, 0);
  return GprArg(base, PCode_OpcodeFlags(opcode) & kPCodeUpdate ? kUsedAndDefined : kUsed);
}

// With an object, the displacement becomes an offset from its symbol: assembly adds a local's
// frame address and leaves any other address to a relocation.
PCodeOperand DisplacementArg(ObjectRecord* object, int32_t displacement) {
  if (!object) return ImmediateArg(displacement);
  const bool isLocal = object->dataKind == DataKind::Local;
  return SymbolArg(isLocal ? SymbolReference::Local : SymbolReference::Toc, object, displacement);
}

// Wraps the number to 0 to 31, so a shift worked out as 32 - 0 becomes 0 and a mask end of -1
// becomes 31.
PCodeArg FiveBitArg(int value) { return ImmediateArg(value & 31); }

void EmitAccess(Opcode opcode, PCodeArg data, Reg base, ObjectRecord* object, int32_t offset) {
  PCode_AppendInstruction(gPCode.current, PCode_MakeAccess(opcode, data, base, object, offset));
}

// Register 0 means zero only as `a`; as `b` it is a real read of r0. No object is named, hence the
// indirect flag.
void EmitIndexedAccess(Opcode opcode, PCodeArg data, Reg a, Reg b) {
  PCode_Emit(opcode, {data, BaseArg(opcode, a), GprArg(b, kUsed)})->flags |= kPCodeIndirect;
}

// A register that carries an argument is read by the call and then lost; the others are only lost.
// With just r3 in the mask, r3 is used and defined, r4 only defined.
RegAccess ClobberAccess(RegMask arguments, Reg reg) {
  return arguments & MaskOf(reg) ? kUsedAndDefined : kDefined;
}

}  // namespace

// A compare sets one bit each for less, greater and equal, so the other three relations are tested
// as the opposite bit being clear: a <= b holds when Greater is not set. Relations not listed
// count as less-than.
RelationTest PCode_TestOfRelation(ExprKind relation) {
  switch (relation) {
    case EGREATER: return {CrBit::Greater, true};
    case ELESSEQU: return {CrBit::Greater, false};
    case EGREATEREQU: return {CrBit::Less, false};
    case EEQU: return {CrBit::Equal, true};
    case ENOTEQU: return {CrBit::Equal, false};
    default: return {CrBit::Less, true};
  }
}

PCode* PCode_MakeAccess(Opcode opcode, PCodeArg data, Reg base, ObjectRecord* object,
                        int32_t displacement) {
  PCode* instr = PCode_MakeInstruction(
      opcode, {data, BaseArg(opcode, base), DisplacementArg(object, displacement)});
  // Without an object nothing says which memory is touched, so the access is marked indirect;
  // otherwise the object's own qualifiers decide the flags.
  if (!object) {
    instr->flags |= kPCodeIndirect;
  } else {
    if (CParser_IsVolatileObject(object)) instr->flags |= kPCodeVolatile;
    if (CParser_IsConstObject(object)) instr->flags |= kPCodeConst;
  }
  return instr;
}

// For opcodes given no arguments, since PCode_MakeInstruction takes at least one. A carrying
// opcode still gets its XER argument from PCode_NewInstruction.
PCode* PCode_Emit(Opcode opcode) {
  PCode* instr = PCode_NewInstruction(opcode, 0);
  PCode_AppendInstruction(gPCode.current, instr);
  return instr;
}

void PCode_EmitLoadGpr(Opcode opcode, Reg d, Reg base, ObjectRecord* object, int32_t displacement) {
  EmitAccess(opcode, GprArg(d, kDefined), base, object, displacement);
}

void PCode_EmitLoadFpr(Opcode opcode, Reg d, Reg base, ObjectRecord* object, int32_t displacement) {
  EmitAccess(opcode, FprArg(d, kDefined), base, object, displacement);
}

void PCode_EmitStoreGpr(Opcode opcode, Reg s, Reg base, ObjectRecord* object,
                        int32_t displacement) {
  EmitAccess(opcode, GprArg(s, kUsed), base, object, displacement);
}

void PCode_EmitStoreFpr(Opcode opcode, Reg s, Reg base, ObjectRecord* object,
                        int32_t displacement) {
  EmitAccess(opcode, FprArg(s, kUsed), base, object, displacement);
}

void PCode_EmitLoadGprIndexed(Opcode opcode, Reg d, Reg a, Reg b) {
  EmitIndexedAccess(opcode, GprArg(d, kDefined), a, b);
}

void PCode_EmitLoadFprIndexed(Opcode opcode, Reg d, Reg a, Reg b) {
  EmitIndexedAccess(opcode, FprArg(d, kDefined), a, b);
}

void PCode_EmitStoreGprIndexed(Opcode opcode, Reg s, Reg a, Reg b) {
  EmitIndexedAccess(opcode, GprArg(s, kUsed), a, b);
}

void PCode_EmitStoreFprIndexed(Opcode opcode, Reg s, Reg a, Reg b) {
  EmitIndexedAccess(opcode, FprArg(s, kUsed), a, b);
}

void PCode_EmitAddAddress(Reg d, Reg a, ObjectRecord* object, int32_t offset) {
  // addi takes base register 0 as the constant zero, so the sum is the offset alone, and li
  // records no read of r0.
  if (a == 0)
    PCode_EmitLoadImmediate(Opcode::Li, d, offset);
  else
    PCode_Emit(Opcode::Addi,
               {GprArg(d, kDefined), GprArg(a, kUsed), DisplacementArg(object, offset)});
}

void PCode_EmitIntImmediate(Opcode opcode, Reg d, Reg a, int32_t immediate) {
  const PCodeArg dest = GprArg(d, kDefined), source = GprArg(a, kUsed);
  // These opcodes always set CR0. Without the extra argument a pass could keep a live comparison
  // result there; assembly ignores it, as it encodes only the leading arguments.
  if (opcode == Opcode::AddicRecord || opcode == Opcode::AndiRecord ||
      opcode == Opcode::AndisRecord)
    PCode_Emit(opcode, {dest, source, ImmediateArg(immediate), CrArg(0, kDefined)});
  else
    PCode_Emit(opcode, {dest, source, ImmediateArg(immediate)});
}

void PCode_EmitLoadImmediate(Opcode opcode, Reg d, int32_t immediate) {
  PCode_Emit(opcode, {GprArg(d, kDefined), ImmediateArg(immediate)});
}

void PCode_EmitIntR(Opcode opcode, Reg d, Reg a) {
  PCode_Emit(opcode, {GprArg(d, kDefined), GprArg(a, kUsed)});
}

// Operands keep the assembler's order, so for a subtract-from instruction the result is b - a.
void PCode_EmitIntRR(Opcode opcode, Reg d, Reg a, Reg b) {
  PCode_Emit(opcode, {GprArg(d, kDefined), GprArg(a, kUsed), GprArg(b, kUsed)});
}

void PCode_EmitFloatR(Opcode opcode, Reg d, Reg b) {
  PCode_Emit(opcode, {FprArg(d, kDefined), FprArg(b, kUsed)});
}

void PCode_EmitFloatRR(Opcode opcode, Reg d, Reg a, Reg b) {
  PCode_Emit(opcode, {FprArg(d, kDefined), FprArg(a, kUsed), FprArg(b, kUsed)});
}

// The multiplier `c` comes before the addend `b`, as in fmadd, which computes a * c + b.
void PCode_EmitFloatRRR(Opcode opcode, Reg d, Reg a, Reg c, Reg b) {
  PCode_Emit(opcode, {FprArg(d, kDefined), FprArg(a, kUsed), FprArg(c, kUsed), FprArg(b, kUsed)});
}

void PCode_EmitRotateImmediate(Opcode opcode, Reg a, Reg s, int shift, int maskBegin, int maskEnd) {
  // rlwimi replaces only the bits under the mask and keeps the rest of `a`, so the old value is
  // read too. With a mask of 16 to 23, the other 24 bits survive.
  PCode_Emit(opcode,
             {GprArg(a, opcode == Opcode::Rlwimi ? kUsedAndDefined : kDefined), GprArg(s, kUsed),
              FiveBitArg(shift), FiveBitArg(maskBegin), FiveBitArg(maskEnd)});
}

void PCode_EmitRotate(Opcode opcode, Reg a, Reg s, Reg b, int maskBegin, int maskEnd) {
  PCode_Emit(opcode, {GprArg(a, kDefined), GprArg(s, kUsed), GprArg(b, kUsed),
                      FiveBitArg(maskBegin), FiveBitArg(maskEnd)});
}

void PCode_EmitCompareImmediate(Opcode opcode, Reg field, Reg a, int32_t immediate) {
  PCode_Emit(opcode, {CrArg(field, kDefined), GprArg(a, kUsed), ImmediateArg(immediate)});
}

void PCode_EmitCompare(Opcode opcode, Reg field, Reg a, Reg b) {
  PCode_Emit(opcode, {CrArg(field, kDefined), GprArg(a, kUsed), GprArg(b, kUsed)});
}

void PCode_EmitFloatCompare(Opcode opcode, Reg field, Reg a, Reg b) {
  PCode_Emit(opcode, {CrArg(field, kDefined), FprArg(a, kUsed), FprArg(b, kUsed)});
}

void PCode_EmitCrLogical(Opcode opcode, ConditionBit d, ConditionBit a, ConditionBit b) {
  // Only one bit of the destination field changes, so its other bits must stay live. For field 1
  // and Equal that is condition bit 1 * 4 + 2 = 6.
  PCode_Emit(opcode, {CrArg(d.field, kUsedAndDefined), BitArg(d.bit), CrArg(a.field, kUsed),
                      BitArg(a.bit), CrArg(b.field, kUsed), BitArg(b.bit)});
}

void PCode_EmitMoveFromFpscr(Reg d) { PCode_Emit(Opcode::Mffs, {FprArg(d, kDefined)}); }

void PCode_EmitMoveToFpscr(Reg b) {
  PCode_Emit(Opcode::Mtfsf, {ImmediateArg(kAllFpscrFields), FprArg(b, kUsed)});
}

void PCode_EmitMoveToCtr(Reg s) {
  // The CTR argument ties this move to the count branch or table jump that reads the register;
  // without it the move would look dead.
  PCode_Emit(Opcode::Mtctr, {GprArg(s, kUsed), SprArg(kCtr, kDefined)});
}

void PCode_EmitMoveFromCr(Reg d) {
  // The target and all the condition fields exceed the six arguments of the braced form, so they
  // are filled in by hand.
  PCode* instr = PCode_NewInstruction(Opcode::Mfcr, 1 + kCrFieldCount);
  instr->Arg(0) = GprArg(d, kDefined);
  for (Reg field = 0; field < kCrFieldCount; ++field) instr->Arg(1 + field) = CrArg(field, kUsed);
  PCode_AppendInstruction(gPCode.current, instr);
}

void PCode_EmitCacheOp(Opcode opcode, Reg a, Reg b) {
  PCode_Emit(opcode, {BaseArg(opcode, a), GprArg(b, kUsed)});
}

void PCode_EmitBranch(PCodeLabel* label) {
  PCode_Emit(Opcode::B, {LabelArg(label)});
  // The edge must be added before PCode_NewBlock changes the current block. That call adds no
  // fall-through edge, so code emitted next is reachable only through a label.
  PCode_AddSuccessor(gPCode.current, label);
  PCode_NewBlock();
}

void PCode_EmitCondBranch(Reg field, ExprKind relation, bool sense, PCodeLabel* label) {
  const RelationTest test = PCode_TestOfRelation(relation);
  // With EGREATEREQU the test is Less being clear: sense true gives bf on Less, sense false gives
  // bt on Less.
  PCode_Emit(test.holdsWhenSet == sense ? Opcode::Bt : Opcode::Bf,
             {CrArg(field, kUsed), BitArg(test.bit), LabelArg(label)});
  PCode_AddSuccessor(gPCode.current, label);
  PCode_EndBlock();
}

void PCode_EmitCountBranch(Opcode opcode, PCodeLabel* label) {
  // The branch decrements CTR and tests it, hence both accesses. The label comes first because
  // encoded arguments must lead.
  PCode_Emit(opcode, {LabelArg(label), SprArg(kCtr, kUsedAndDefined)});
  PCode_AddSuccessor(gPCode.current, label);
  PCode_EndBlock();
}

void PCode_EmitTableJump(ObjectRecord* table) {
  PCode_Emit(Opcode::Bctr, {SprArg(kCtr, kUsed), SymbolArg(SymbolReference::Target, table)});
  // Neither the table's destinations nor the next block gets an edge here, so the case blocks
  // count as reachable only through edges added elsewhere.
  PCode_NewBlock();
}

void PCode_EmitCall(ObjectRecord* function, bool nopAfter, RegMask gprs, RegMask fprs) {
  ExceptionAction* actions = Exceptions_CurrentActions();
  // kCallArgCount must match what is written below: the target, r0, the volatile argument GPRs and
  // FPRs, and four condition fields. The exception registers follow, and a wrong count would run
  // `arg` past the instruction's room.
  PCode* call =
      PCode_NewInstruction(Opcode::Bl, kCallArgCount + Exceptions_CountCallRegisters(actions));
  PCode_SetArg(call, 0, SymbolArg(SymbolReference::Target, function));
  PCodeArg* arg = &call->Arg(1);
  *arg++ = GprArg(0, kDefined);
  for (Reg reg = kFirstArgumentGpr; reg < kFirstNonVolatileGpr; ++reg)
    *arg++ = GprArg(reg, ClobberAccess(gprs, reg));
  for (Reg reg = 0; reg < kFirstNonVolatileFpr; ++reg)
    *arg++ = FprArg(reg, ClobberAccess(fprs, reg));
  for (Reg field : kVolatileCrFields) *arg++ = CrArg(field, kDefined);
  Exceptions_AddCallRegisters(actions, arg);

  // Under scheduling the call starts a block of its own, so reordering within a block cannot carry
  // earlier code past it.
  if (gOptions.scheduling != SchedulingModel::Off) PCode_SplitBlock();
  PCode_AppendInstruction(gPCode.current, call);
  // The nop must directly follow the call: it is the slot where a linker can put the reload of the
  // TOC pointer.
  if (nopAfter) PCode_Emit(Opcode::Nop);
  Exceptions_RecordCall(call, actions);
  PCode_EndBlock();
}
