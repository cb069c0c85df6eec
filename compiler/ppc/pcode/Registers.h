// The state of every register while one function is selected.
//
// In physical mode real registers are handed out and given back as the trees are walked. In
// virtual mode every request gets a new number from 32 up, which the global optimizer colours
// later; physical registers then appear only around calls and returns.
#pragma once

#include <array>

#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/pcode/PCode.h"

struct VarInfo;

// As a hint or a target, register 0 means that any will do; neither r0 nor f0 is handed out.
inline constexpr Reg kAnyReg = 0;
inline constexpr Reg kStackPointer = 1;
inline constexpr Reg kTocPointer = 2;
inline constexpr Reg kFirstArgumentGpr = 3;
inline constexpr Reg kLastArgumentGpr = 10;
inline constexpr Reg kGlueGpr = 12;  // carries the target of an indirect call
inline constexpr Reg kFirstNonVolatileGpr = 13;
inline constexpr Reg kFramePointer = 31;
inline constexpr Reg kResultGpr = 3;  // of a 64-bit result, the high word
inline constexpr Reg kResultLowGpr = 4;
inline constexpr Reg kFirstArgumentFpr = 1;
inline constexpr Reg kLastArgumentFpr = 13;
inline constexpr Reg kFirstNonVolatileFpr = 14;
inline constexpr Reg kResultFpr = 1;
inline constexpr Reg kPhysicalRegCount = 32;
inline constexpr Reg kCrFieldCount = 8;

// VarInfo::regClass.
inline constexpr uint8_t kGprClass = 0;
inline constexpr uint8_t kFprClass = 1;

enum class RegState : uint8_t {
  RegUnused,    // non-volatile and not written yet; taking it makes the prologue save it
  RegHeld,      // a temporary that an operand names
  RegLocked,    // such a temporary that must be neither released nor overwritten
  RegVariable,  // holds a variable
  RegFree,
  RegReserved,
};
using enum RegState;

// The words of eight states that hold every register a call destroys, of either file.
inline constexpr Reg kVolatileReach =
    kFirstNonVolatileGpr > kFirstNonVolatileFpr ? kFirstNonVolatileGpr : kFirstNonVolatileFpr;
inline constexpr size_t kVolatileStateWords = (kVolatileReach + 7) / 8;

// The general or the floating-point registers.
struct RegisterFile {
  std::array<RegState, kPhysicalRegCount> state;
  Reg firstScratch;
  Reg firstNonVolatile;
  Reg nextVirtual;
  Reg nextScratch;          // where the round-robin search starts
  int32_t variableCount;    // taken for variables, from register 31 down
  int32_t variableBudget;   // how many more may be
  int32_t nonVolatileUsed;  // to be saved by the prologue, from register 31 down
  // The leading states in eight-byte words, as far as they reach a register that a call destroys,
  // with the lowest bit of each byte set where it does.
  std::array<uint64_t, kVolatileStateWords> volatileBytes;

  // A scratch register, held.
  Reg Alloc();
  // A held register that calls preserve.
  Reg AllocCallSafe();
  // The register for a result: the hint, else an operand's temporary, else a new one. It is held.
  Reg Destination(Reg hint, Reg a = kAnyReg, Reg b = kAnyReg);
  // How many registers AllocCallSafe could still give in physical mode.
  int CountFreeNonVolatile() const;

  // Whether a call destroys the register.
  bool IsVolatile(Reg reg) const { return reg >= firstScratch && reg < firstNonVolatile; }
  // Whether an instruction that reads the register may overwrite it.
  bool IsTemporary(Reg reg) const;

  // Moves a physical register from one state to another; in any other state it stays.
  void Change(Reg reg, RegState from, RegState to) {
    // Selection changes states all the time, and whether a state matches is hard to predict: the
    // state is stored either way, which needs no branch.
    if (reg >= kPhysicalRegCount) return;
    RegState& current = state[reg];
    current = current == from ? to : current;
  }
  void Hold(Reg reg) { Change(reg, RegFree, RegHeld); }
  void Release(Reg reg) { Change(reg, RegHeld, RegFree); }
};

struct Registers {
  RegisterFile gpr;
  RegisterFile fpr;
  std::array<RegState, kCrFieldCount> crState;
  bool useVirtualRegisters;
  Reg frameBase;  // the register from which locals are addressed
};
extern Registers gRegisters;

// Starts a function, in the mode and with the frame base that gFunction calls for.
void Registers_Setup();

// Scratch registers, and registers that calls preserve. All are held.
inline Reg Registers_AllocGpr() { return gRegisters.gpr.Alloc(); }
inline Reg Registers_AllocFpr() { return gRegisters.fpr.Alloc(); }
inline Reg Registers_AllocCallSafeGpr() { return gRegisters.gpr.AllocCallSafe(); }
inline Reg Registers_AllocCallSafeFpr() { return gRegisters.fpr.AllocCallSafe(); }
// The first free field of the condition register, held.
Reg Registers_AllocCrField();

// How many call-safe registers are left.
inline int Registers_CountFreeNonVolatileGprs() { return gRegisters.gpr.CountFreeNonVolatile(); }
inline int Registers_CountFreeNonVolatileFprs() { return gRegisters.fpr.CountFreeNonVolatile(); }

// Whether few physical registers of one class are left.
bool Registers_AreScarce();

// Give a variable a register, or a pair, for the whole function.
void Registers_AssignGprVariable(ObjectRecord* object);
void Registers_AssignGprPairVariable(ObjectRecord* object);
void Registers_AssignFprVariable(ObjectRecord* object);

// Keep a parameter, which may be null, in the registers in which it arrives.
void Registers_ReserveGprParameter(ObjectRecord* object, Reg reg);
void Registers_ReserveGprPairParameter(ObjectRecord* object, Reg low, Reg high);
void Registers_ReserveFprParameter(ObjectRecord* object, Reg reg);

// An internal error if a volatile register is still held.
void Registers_CheckFreed();
// Frees every volatile register, after a call.
void Registers_FreeVolatiles();

// The record of a local, a TOC entry or a data object; the last gets one on demand. Selection
// asks for it at every variable, so the answer from a record that is there is inline.
VarInfo* Registers_MakeVarInfo(ObjectRecord* object);
inline VarInfo* Registers_GetVarInfo(ObjectRecord* object) {
  if (VarInfo* info = object->varInfo) [[likely]]
    return info;
  return Registers_MakeVarInfo(object);
}
