// Register allocation during selection. Scratch registers go round-robin, which leaves the
// scheduler fewer false dependences. Variables and saved temporaries take the non-volatile
// registers from the top down, so that the prologue saves one contiguous run.

#include "compiler/ppc/pcode/Registers.h"

#include <algorithm>
#include <cstring>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"

// Hands out registers from one global record, which Registers_Setup has to fill before anything
// else is asked of it for a function. A state per physical register decides who may take it:
// temporaries move between RegFree and RegHeld, while variables leave the pool from register 31
// down and so shorten the range that the scratch search covers. In virtual mode the allocators
// pass over the states and count up from 32, though parameters and the frame base still claim
// physical registers. What a variable is given is written to its VarInfo.
Registers gRegisters;

namespace {

// Counting down from 31, sixteen variables reach r16, which leaves r13 to r15 for call-safe
// temporaries. The fourteen of the other file stop at f18 and leave f14 to f17.
constexpr int32_t kGprVariableBudget = 16;
constexpr int32_t kFprVariableBudget = 14;
constexpr int32_t kPlentyOfRegisters = 10;

constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101;

RegisterFile NewFile(Reg firstScratch, Reg firstNonVolatile, int32_t variableBudget) {
  RegisterFile file = {
      {}, firstScratch, firstNonVolatile, kPhysicalRegCount, firstScratch, 0, variableBudget, 0,
      {}};
  std::array<uint8_t, kVolatileStateWords * 8> isVolatile{};
  CError_Assert(static_cast<size_t>(firstNonVolatile) <= isVolatile.size());
  for (Reg reg = 0; reg < firstNonVolatile; ++reg) {
    // This frees r3 to r12 and reserves r0 to r2; in the other file it frees f1 to f13 and
    // reserves f0. Registers from firstNonVolatile up keep the zero state, RegUnused.
    file.state[reg] = file.IsVolatile(reg) ? RegFree : RegReserved;
    isVolatile[reg] = file.IsVolatile(reg);
  }
  // HoldsVolatile copies the states into words in the same way, so byte n means register n on both
  // sides, whatever the byte order of the host.
  std::memcpy(file.volatileBytes.data(), isVolatile.data(), sizeof isVolatile);
  return file;
}

// The lowest bit of each byte that holds a held or a locked state: those two, alone of the six,
// differ in their two lowest bits and have the third clear.
constexpr uint64_t TakenBytes(uint64_t states) {
  // The shifts bring bits of a neighbouring byte into the top two bits of each byte, which the
  // last mask drops. Locked, 2, gives 2 ^ 1 = 3 and keeps its lowest bit; variable, 3, gives 3 ^ 1
  // = 2 and loses it; reserved, 5, is cleared by its third bit.
  return (states ^ states >> 1) & ~(states >> 2) & kLowBitOfEachByte;
}
static_assert([] {
  for (uint8_t state = 0; state <= uint8_t(RegReserved); ++state) {
    if ((TakenBytes(state) != 0) != (state == uint8_t(RegHeld) || state == uint8_t(RegLocked)))
      return false;
  }
  return true;
}());

bool HoldsVolatile(const RegisterFile& file) {
  uint64_t taken = 0;
  for (size_t word = 0; word < file.volatileBytes.size(); ++word) {
    uint64_t states;
    std::memcpy(&states, &file.state[word * 8], sizeof states);
    // The last word also covers non-volatile registers, such as r13 to r15. The mask drops them,
    // so a call-safe temporary may stay held.
    taken |= TakenBytes(states) & file.volatileBytes[word];
  }
  return taken;
}

Reg HighestScratch(const RegisterFile& file) { return kPhysicalRegCount - 1 - file.variableCount; }

bool IsAvailable(RegState state) { return state == RegFree || state == RegUnused; }

// Both ends are included, and an empty range gives kAnyReg. Zero can stand for failure because
// register 0 is reserved in both files.
Reg FindFree(const RegisterFile& file, Reg first, Reg last) {
  for (Reg reg = first; reg <= last; ++reg) {
    if (file.state[reg] == RegFree) return reg;
  }
  return kAnyReg;
}

Reg TakeFromTop(RegisterFile& file, RegState state) {
  CError_Assert(file.variableBudget > 0);
  const Reg reg = HighestScratch(file);
  file.state[reg] = state;
  ++file.variableCount;
  ++file.nonVolatileUsed;
  --file.variableBudget;
  return reg;
}

Reg TakeForVariable(RegisterFile& file) {
  return gRegisters.useVirtualRegisters ? file.nextVirtual++ : TakeFromTop(file, RegVariable);
}

void Record(ObjectRecord* object, uint8_t regClass, Reg reg, Reg regHi = kAnyReg) {
  // Without an object nothing is recorded, but the register that the caller took stays taken.
  if (!object) return;
  VarInfo* info = Registers_GetVarInfo(object);
  info->regClass = regClass;
  info->reg = reg;
  info->regHi = regHi;
}

std::span<RegState> VolatileStates(RegisterFile& file) {
  return {&file.state[file.firstScratch], &file.state[file.firstNonVolatile]};
}

}  // namespace

Reg RegisterFile::Alloc() {
  if (gRegisters.useVirtualRegisters) return nextVirtual++;
  // The range runs on into the non-volatile registers, but FindFree accepts RegFree and not
  // RegUnused. One that was taken and released is thus reused here, while opening a fresh one is
  // left to AllocCallSafe.
  Reg reg = FindFree(*this, nextScratch, HighestScratch(*this));
  if (!reg) reg = FindFree(*this, firstScratch, nextScratch - 1);
  if (!reg) return AllocCallSafe();
  state[reg] = RegHeld;
  nextScratch = reg + 1;
  return reg;
}

Reg RegisterFile::AllocCallSafe() {
  if (gRegisters.useVirtualRegisters) return nextVirtual++;
  for (Reg reg = HighestScratch(*this); reg >= firstNonVolatile; --reg) {
    if (!IsAvailable(state[reg])) continue;
    // A register that was released is RegFree and already counted; a first use gives the prologue
    // one more to save.
    if (state[reg] == RegUnused) ++nonVolatileUsed;
    state[reg] = RegHeld;
    return reg;
  }
  CError_OutOfRegisters();
}

Reg RegisterFile::Destination(Reg hint, Reg a, Reg b) {
  if (hint) {
    // Hold changes a free physical register and nothing else, so a hint that names a variable or a
    // virtual register comes back with its state untouched.
    Hold(hint);
    return hint;
  }
  if (IsTemporary(a)) return a;
  return IsTemporary(b) ? b : Alloc();
}

int RegisterFile::CountFreeNonVolatile() const {
  return static_cast<int>(std::count_if(&state[firstNonVolatile], state.end(), IsAvailable));
}

bool RegisterFile::IsTemporary(Reg reg) const {
  // The mode is tested first because a virtual number, 32 or more, would index past the states. An
  // absent operand, kAnyReg, answers no since register 0 is reserved.
  return !gRegisters.useVirtualRegisters && state[reg] == RegHeld;
}

void Registers_Setup() {
  gRegisters = {
      .gpr = NewFile(kFirstArgumentGpr, kFirstNonVolatileGpr, kGprVariableBudget),
      .fpr = NewFile(kFirstArgumentFpr, kFirstNonVolatileFpr, kFprVariableBudget),
      .crState = {RegFree, RegFree, RegUnused, RegUnused, RegUnused, RegReserved, RegFree, RegFree},
      .useVirtualRegisters = gOptions.global_optimizer && !gFunction.noOptimization,
      .frameBase = kStackPointer,
  };
  // This must follow the assignment, which resets the file. Being the first register taken, it is
  // r31, in virtual mode too, and it uses up one of the sixteen in the budget.
  if (gFunction.hasDynamicFrame) gRegisters.frameBase = TakeFromTop(gRegisters.gpr, RegReserved);
}

Reg Registers_AllocCrField() {
  // Registers_Setup marks fields 0, 1, 6 and 7 as free, so they are given out in that order. The
  // others are not RegFree and are passed over.
  const auto field = std::ranges::find(gRegisters.crState, RegFree);
  CError_Assert(field != gRegisters.crState.end());
  *field = RegHeld;
  return static_cast<Reg>(field - gRegisters.crState.begin());
}

bool Registers_AreScarce() {
  // A sum over the whole array, with no early exit, is a few vector instructions; kept in a byte,
  // which holds the count of 32 registers, it needs no widening.
  auto isScarce = [](const RegisterFile& file) {
    uint8_t available = 0;
    for (RegState state : file.state) available += IsAvailable(state);
    return available < kPlentyOfRegisters;
  };
  return !gRegisters.useVirtualRegisters && (isScarce(gRegisters.gpr) || isScarce(gRegisters.fpr));
}

void Registers_AssignGprVariable(ObjectRecord* object) {
  Record(object, kGprClass, TakeForVariable(gRegisters.gpr));
}

void Registers_AssignGprPairVariable(ObjectRecord* object) {
  // A separate statement fixes the order: in physical mode, with no variable placed yet, the low
  // word gets r31 and the high word r30.
  const Reg low = TakeForVariable(gRegisters.gpr);
  Record(object, kGprClass, low, TakeForVariable(gRegisters.gpr));
}

void Registers_AssignFprVariable(ObjectRecord* object) {
  Record(object, kFprClass, TakeForVariable(gRegisters.fpr));
}

void Registers_ReserveGprParameter(ObjectRecord* object, Reg reg) {
  // The state is set outright in either mode, even for a null object, which keeps the register out
  // of the scratch search. RegVariable does not count as held in Registers_CheckFreed.
  gRegisters.gpr.state[reg] = RegVariable;
  Record(object, kGprClass, reg);
}

void Registers_ReserveGprPairParameter(ObjectRecord* object, Reg low, Reg high) {
  gRegisters.gpr.state[low] = gRegisters.gpr.state[high] = RegVariable;
  Record(object, kGprClass, low, high);
}

void Registers_ReserveFprParameter(ObjectRecord* object, Reg reg) {
  gRegisters.fpr.state[reg] = RegVariable;
  Record(object, kFprClass, reg);
}

void Registers_CheckFreed() {
  // This runs after every statement: a few word operations, rather than a test of each state.
  CError_Assert(!HoldsVolatile(gRegisters.gpr) && !HoldsVolatile(gRegisters.fpr));
}

void Registers_FreeVolatiles() {
  // Held, locked and variable states in the range are all overwritten, so a value that must
  // outlive the call has to be elsewhere by now.
  std::ranges::fill(VolatileStates(gRegisters.gpr), RegFree);
  std::ranges::fill(VolatileStates(gRegisters.fpr), RegFree);
}

VarInfo* Registers_MakeVarInfo(ObjectRecord* object) {
  const bool isData = object->dataKind == DataKind::Data || object->dataKind == DataKind::TocData;
  // Data and TOC objects can get a record on demand; an object of another kind must have its own
  // before the first lookup.
  CError_Assert(isData && !object->varInfo);
  return object->varInfo = permanentPool.New<VarInfo>();
}
