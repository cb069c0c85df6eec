// Operands: who owns which register, moves between registers, and loads and stores.

#include "compiler/ppc/selection/Operands.h"

#include <algorithm>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/selection/StructMoves.h"

namespace {

// The fields that an operand's kind doesn't use hold register 0, whose state never changes.
void ChangeState(const Operand& operand, RegState from, RegState to) {
  // Condition fields have a state table of their own, and here they can only be freed: holding,
  // locking or unlocking one leaves its state as it was.
  if (operand.kind == OpCondition) {
    if (to == RegFree) gRegisters.crState[operand.reg] = RegFree;
    return;
  }
  RegisterFile& file = operand.File();
  file.Change(operand.reg, from, to);
  file.Change(operand.regHi, from, to);
  file.Change(operand.index, from, to);
}

Reg NewRegister(RegisterFile& file, Reg hint, bool callSafe) {
  // For a value that must outlive a call, a hint is honoured only if it names a nonvolatile
  // register. A hint of 0 counts as none.
  if (callSafe && (!hint || file.IsVolatile(hint))) return file.AllocCallSafe();
  return file.Destination(hint);
}

Opcode LoadOpcode(const TypeRecord* type) {
  if (IsFloating(type)) return IsSingle(type) ? Opcode::Lfs : Opcode::Lfd;
  CError_Assert(IsWordScalar(type));
  // lbz clears the upper bits, and PowerPC has no load that extends the sign of a byte, so a
  // signed char arrives zero-extended.
  if (type->size == 1) return Opcode::Lbz;
  if (type->size == 2) return CParser_IsUnsignedType(type) ? Opcode::Lhz : Opcode::Lha;
  return Opcode::Lwz;
}

// Signedness plays no part, since a store just writes the low bytes of the register.
Opcode StoreOpcode(const TypeRecord* type) {
  if (IsFloating(type)) return IsSingle(type) ? Opcode::Stfs : Opcode::Stfd;
  CError_Assert(IsWordScalar(type));
  return type->size == 1 ? Opcode::Stb : type->size == 2 ? Opcode::Sth : Opcode::Stw;
}

// The two emitters of one direction and register class.
struct AccessEmitters {
  void (*displaced)(Opcode, Reg, Reg, ObjectRecord*, int32_t);
  void (*indexed)(Opcode, Reg, Reg, Reg);
};
constexpr AccessEmitters kGprLoad = {PCode_EmitLoadGpr, PCode_EmitLoadGprIndexed};
constexpr AccessEmitters kFprLoad = {PCode_EmitLoadFpr, PCode_EmitLoadFprIndexed};
constexpr AccessEmitters kGprStore = {PCode_EmitStoreGpr, PCode_EmitStoreGprIndexed};
constexpr AccessEmitters kFprStore = {PCode_EmitStoreFpr, PCode_EmitStoreFprIndexed};

// memory is a copy, so resolving an object here leaves the caller's operand unchanged, and its
// registers are still the caller's to release.
void EmitAccess(const AccessEmitters& emit, Opcode opcode, Reg data, Operand memory) {
  CError_Assert(memory.IsMemory());
  Operands_ResolveObject(memory);
  if (memory.kind == OpMemIndexed)
    emit.indexed(IndexedForm(opcode), data, memory.reg, memory.index);
  else
    emit.displaced(opcode, data, memory.reg, memory.object, memory.offset);
  // Applies to the instruction just emitted, so nothing may be emitted in between.
  PCode_FlagLastInstruction(memory.flags);
}

Operand LoadPairFromMemory(Operand memory, Hint target) {
  // The high word lies at the address itself and the low word four bytes on, so both displacements
  // must be reachable.
  StructMoves_MakeAddressable(memory, kWordSize);
  RegisterFile& gpr = gRegisters.gpr;
  // Holding the wanted high register keeps the choice of low from taking it.
  if (target.regHi) gpr.Hold(target.regHi);
  const Reg low = gpr.Destination(target.reg);
  // The high word may take over the base register, unless low already has.
  const Reg high = gpr.Destination(target.regHi, memory.reg == low ? kAnyReg : memory.reg);

  // The word that overwrites the base comes last.
  if (high != memory.reg) EmitAccess(kGprLoad, Opcode::Lwz, high, memory);
  // With the base in r3: if low goes to r3, high has been loaded above; if high goes to r3, it
  // waits until this load has used the base.
  EmitAccess(kGprLoad, Opcode::Lwz, low, memory.Displaced(kWordSize));
  if (high == memory.reg) EmitAccess(kGprLoad, Opcode::Lwz, high, memory);
  return Operands_Finish(Operand::Pair(low, high), {memory});
}

}  // namespace

// Frees held registers. A locked one isn't in that state, which is how Operands_Lock shields a
// register from a release.
void Operands_Release(const Operand& operand) { ChangeState(operand, RegHeld, RegFree); }

Operand Operands_Finish(const Operand& result, std::initializer_list<OperandRef> sources) {
  // The sources are freed before the result is held. In the reverse order, a result that reuses a
  // source's register would end up free.
  for (const OperandRef& source : sources) Operands_Release(source.operand);
  ChangeState(result, RegFree, RegHeld);
  return result;
}

void Operands_Lock(const Operand& operand) { ChangeState(operand, RegHeld, RegLocked); }

void Operands_Unlock(const Operand& operand) { ChangeState(operand, RegLocked, RegHeld); }

// Must run before the call is emitted. Volatile registers of the operand are copied to nonvolatile
// ones and the operand is updated in place. For a memory operand this saves the address registers,
// not the contents of memory.
void Operands_PreserveAcrossCall(Operand& operand) {
  CError_Assert(operand.kind != OpCondition);
  RegisterFile& file = operand.File();
  for (Reg* reg : {&operand.reg, &operand.regHi, &operand.index}) {
    if (!file.IsVolatile(*reg)) continue;
    const Reg safe = file.AllocCallSafe();
    if (operand.kind == OpFpr)
      PCode_EmitFloatR(Opcode::Fmr, safe, *reg);
    else
      PCode_EmitIntR(Opcode::Mr, safe, *reg);
    file.Release(*reg);
    *reg = safe;
  }
}

Operand Operands_NewRegisters(const TypeRecord* type, Hint hint, bool callSafe) {
  if (IsFloating(type)) return Operand::Fpr(NewRegister(gRegisters.fpr, hint.reg, callSafe));
  const Reg low = NewRegister(gRegisters.gpr, hint.reg, callSafe);
  if (!Is64Bit(type)) return Operand::Gpr(low);
  // If low has taken the register wanted for high, high gets another, so the pair doesn't name one
  // register twice.
  const Reg highHint = hint.regHi == low ? kAnyReg : hint.regHi;
  return Operand::Pair(low, NewRegister(gRegisters.gpr, highHint, callSafe));
}

Operand Operands_ResultRegisters(const TypeRecord* type) {
  if (IsFloating(type)) return Operand::Fpr(kResultFpr);
  // The high word goes where a word result would go, and the low word has a register of its own.
  if (Is64Bit(type)) return Operand::Pair(kResultLowGpr, kResultGpr);
  return IsWordScalar(type) ? Operand::Gpr(kResultGpr) : Operand::Void();
}

// Carries out the moves as if they happened at once, so sources may also be destinations; the
// destinations must differ from each other. The from fields serve as working state and are
// overwritten: a move is done when from equals to.
void Operands_MoveGprs(std::span<GprMove> moves) {
  auto pending = [](const GprMove& move) { return move.to != move.from; };
  // A move can be emitted once no pending move still reads its destination.
  auto ready = [&](const GprMove& move) {
    return pending(move) && std::ranges::none_of(moves, [&](const GprMove& other) {
             return pending(other) && other.from == move.to;
           });
  };
  while (std::ranges::any_of(moves, pending)) {
    auto move = std::ranges::find_if(moves, ready);
    if (move != moves.end()) {
      PCode_EmitIntR(Opcode::Mr, move->to, move->from);
      move->from = move->to;
      continue;
    }
    // Only cycles are left. Selection keeps nothing in r0, so that can break one.
    move = std::ranges::find_if(moves, pending);
    // To swap r3 and r4 through r0, r4 is saved in r0, r4 takes r3, and r3 takes r0. A broken
    // cycle drains completely before another one needs breaking, so a single r0 serves them all.
    const Reg scratch = gRegisters.useVirtualRegisters ? Registers_AllocGpr() : 0;
    PCode_EmitIntR(Opcode::Mr, scratch, move->from);
    move->from = scratch;
  }
}

void Operands_Copy(const Operand& to, const Operand& from) {
  CError_Assert(to.kind == from.kind);
  if (to.kind == OpGprPair) {
    // The pairs may overlap crosswise, so the order is left to Operands_MoveGprs.
    GprMove moves[] = {{to.regHi, from.regHi}, {to.reg, from.reg}};
    Operands_MoveGprs(moves);
  } else if (to.reg != from.reg) {
    if (to.kind == OpFpr)
      PCode_EmitFloatR(Opcode::Fmr, to.reg, from.reg);
    else
      PCode_EmitIntR(Opcode::Mr, to.reg, from.reg);
  }
}

Operand Operands_Move(const Operand& to, const Operand& from) {
  // Unlike a bare copy, a move also gives up the registers of from and holds those of to.
  Operands_Copy(to, from);
  return Operands_Finish(to, {from});
}

void Operands_LoadConstant(Reg reg, int32_t value) {
  if (FitsSigned16(value)) {
    PCode_EmitLoadImmediate(Opcode::Li, reg, value);
    return;
  }
  // addi sign-extends, so 0x12348000 is built as lis 0x1235 and addi -0x8000; with a zero low half
  // the lis is enough. When addi is needed, reg can't be r0, which addi would read as zero.
  PCode_EmitLoadImmediate(Opcode::Lis, reg, HighAdjusted(value));
  if (LowHalf(value)) PCode_EmitIntImmediate(Opcode::Addi, reg, reg, LowHalf(value));
}

Reg Operands_LoadIntoGpr(Operand& operand, const TypeRecord* type, Reg target) {
  if (Is64Bit(type)) {
    // The register returned for a 64-bit type is that of the low word; the operand names both.
    Operands_LoadGprPair(operand, type, target);
    return operand.reg;
  }

  CError_Assert(operand.kind != OpFpr && operand.kind != OpCondition && !IsFloating(type));
  // Resolving comes first, because Destination is then offered the operand's registers for reuse.
  Operands_ResolveObject(operand);
  const Reg d = gRegisters.gpr.Destination(target, operand.reg, operand.index);
  if (operand.IsMemory())
    Operands_ReadGpr(d, operand, type);
  else if (operand.kind == OpImmediate)
    Operands_LoadConstant(d, operand.value);
  else
    Operands_LoadAddress(d, operand);
  // The operand now names d: its former registers are released, and d is held even if it was one
  // of them.
  operand = Operands_Finish(Operand::Gpr(d), {operand});
  return d;
}

void Operands_LoadGprPair(Operand& operand, const TypeRecord* type, Hint target) {
  CError_Assert(Is64Bit(type));
  // A value already in a pair stays where it is, whatever the target.
  if (operand.kind == OpGprPair) return;
  if (operand.IsMemory()) {
    operand = LoadPairFromMemory(operand, target);
    return;
  }
  CError_Assert(operand.kind == OpImmediate);
  const int32_t value = operand.value;
  operand = Operands_NewRegisters(type, target);
  Operands_LoadConstant(operand.reg, value);
  // The immediate has 32 bits, so the high word comes from its sign: -5 gives -1 for a signed type
  // and 0 for an unsigned one.
  Operands_LoadConstant(operand.regHi, value < 0 && !CParser_IsUnsignedType(type) ? -1 : 0);
}

Reg Operands_LoadFpr(Operand& operand, const TypeRecord* type, Reg target) {
  // The target is only a wish: a value already in a register isn't moved to it, so callers must
  // use the register returned.
  if (operand.kind == OpFpr) return operand.reg;
  CError_Assert(IsFloating(type));
  const Reg d = gRegisters.fpr.Destination(target);
  EmitAccess(kFprLoad, LoadOpcode(type), d, operand);
  operand = Operands_Finish(Operand::Fpr(d), {operand});
  return d;
}

void Operands_Load(Operand& operand, const TypeRecord* type, Hint target) {
  if (IsFloating(type))
    Operands_LoadFpr(operand, type, target.reg);
  else if (Is64Bit(type))
    Operands_LoadGprPair(operand, type, target);
  else
    Operands_LoadGpr(operand, type, target.reg);
}

void Operands_ReadGpr(Reg reg, const Operand& memory, const TypeRecord* type) {
  // Releases nothing; Operands_LoadIntoGpr, for one, frees the address registers itself
  // afterwards.
  EmitAccess(kGprLoad, LoadOpcode(type), reg, memory);
}

void Operands_LoadFprFromObject(Reg reg, const TypeRecord* type, ObjectRecord* object) {
  EmitAccess(kFprLoad, LoadOpcode(type), reg, Operand::In(object));
}

void Operands_StoreGpr(Reg source, Operand memory, const TypeRecord* type) {
  EmitAccess(kGprStore, StoreOpcode(type), source, memory);
}

void Operands_StoreGprPair(Reg low, Reg high, Operand memory) {
  // The caller's operand must survive the computation of an address.
  const Operand original = memory;
  // Both words need a displacement that fits 16 bits: an offset of 32760 will do, but 32764 puts
  // the low word at 32768. An indexed operand has no displacement at all. In either case the
  // address is computed into a register first.
  const bool ownsAddress = memory.IsIndexed() || !FitsSigned16(memory.offset + kWordSize);
  if (ownsAddress) {
    memory = Operand::At(Registers_AllocGpr(), 0);
    // The flags travel with the operand to each store, so the new one needs them too.
    memory.flags = original.flags;
    Operands_LoadAddress(memory.reg, original);
  }
  EmitAccess(kGprStore, Opcode::Stw, low, memory.Displaced(kWordSize));
  EmitAccess(kGprStore, Opcode::Stw, high, memory);
  // Frees just the register allocated here; the value and the original address remain the
  // caller's.
  if (ownsAddress) Operands_Release(memory);
}

void Operands_StoreFpr(Reg source, Operand memory, const TypeRecord* type) {
  EmitAccess(kFprStore, StoreOpcode(type), source, memory);
}

void Operands_Store(const Operand& value, const Operand& memory, const TypeRecord* type) {
  // The kind of the value picks the store, and a pair ignores type. Neither value nor memory is
  // released.
  if (value.kind == OpFpr)
    Operands_StoreFpr(value.reg, memory, type);
  else if (value.kind == OpGprPair)
    Operands_StoreGprPair(value.reg, value.regHi, memory);
  else
    Operands_StoreGpr(value.reg, memory, type);
}
