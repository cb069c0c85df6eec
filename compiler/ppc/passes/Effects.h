// What an instruction does to registers and memory: the questions that every pass asks.
#pragma once

#include "compiler/ppc/pcode/PCodeEmit.h"

// An instruction with one of these stays, even if nothing reads its results.
inline constexpr PCodeFlags kPCodeEssential =
    kPCodeBranch | kPCodeCall | kPCodeStore | kPCodeVolatile | kPCodeSideEffects;

inline bool SameRegister(const PCodeArg& a, const PCodeArg& b) {
  return a.kind == b.kind && a.reg == b.reg;
}

// How an instruction treats the register that `reg` names.
inline RegAccess Effects_AccessOf(const PCode* instr, const PCodeArg& reg) {
  RegAccess access = 0;
  for (const PCodeArg& arg : instr->Args()) {
    if (SameRegister(arg, reg)) access |= arg.access;
  }
  return access;
}

// mr or fmr, and nothing more.
inline bool Effects_IsCopy(const PCode* instr) {
  return (instr->opcode == Opcode::Mr || instr->opcode == Opcode::Fmr) &&
         !(instr->flags & kPCodeRecord);
}

// addi r, r, constant.
inline bool Effects_IsStep(const PCode* instr) {
  return instr->opcode == Opcode::Addi && instr->Arg(0).reg == instr->Arg(1).reg &&
         instr->Arg(2).kind == ArgImmediate;
}

// The object that a load or store names, or null when it goes through a pointer.
inline ObjectRecord* Effects_AccessedObject(const PCode* instr) {
  return instr->flags & kPCodeIndirect ? nullptr : instr->Object();
}

// eieio, isync or sync.
inline bool Effects_Synchronizes(const PCode* instr) {
  return instr->opcode >= Opcode::Eieio && instr->opcode <= Opcode::Sync;
}

// Whether memory that the instruction doesn't name may have changed after it.
inline bool Effects_WritesUnknownMemory(const PCode* instr) {
  if (instr->flags & kPCodeStore) return instr->flags & kPCodeIndirect;
  return (instr->flags & kPCodeCall) || instr->opcode == Opcode::Dcbz ||
         Effects_Synchronizes(instr);
}

// Whether a call, or an access through a pointer, may touch the object.
bool UseDefChains_MayAlias(const ObjectRecord* object);

// The registers of a class in which the function returns its result.
RegMask Effects_ResultRegisters(const ObjectRecord* function, PCodeArgKind kind);
