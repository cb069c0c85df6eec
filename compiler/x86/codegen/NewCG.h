// The state of the function being generated, which selection, register allocation and the writers
// of tables share. A variable's virtual register and frame offset are in its VarInfo.
#pragma once

#include <cstdint>

#include "compiler/x86/instructions/X86Instr.h"

// Above the saved EBP and the return address.
constexpr int32_t kFirstParameterOffset = 8;

struct PrecomputedValue;

struct NewCGFunction {
  ObjectRecord* object = nullptr;  // null for the unit's static initializer

  int32_t labelCount = kExitLabel + 1;
  int32_t registerCount = kFirstVirtualRegister;
  int32_t firstTemporary = kFirstVirtualRegister;  // the virtual registers below it are variables

  ObjectRecord* ecxParameter = nullptr;  // `this`, when it arrives in ECX; it has no stack slot
  int32_t calleePopBytes = 0;

  // Negative. Offsets of locals are measured as if no register were saved.
  int32_t frameSize = 0;
  bool useFramePointer = false;
  bool usesAlloca = false;
  bool usesMmx = false;
  bool noCallSeen = true;
  // The optimizer prepares each tree as it takes it over, before the weights of locals are final.
  bool preparingTakenTrees = false;

  // Selection's own.
  ExceptionAction* actions = nullptr;  // of the statement being translated
  const PrecomputedValue* precomputed = nullptr;
  int waitingFloats = 0;  // on the x87 stack, below the operation being generated
  int32_t scratchOffset = 0, controlWordOffset = 0;  // 0 until the slot is needed

  // Set by register allocation.
  uint16_t usedRegisters = 0;    // bit n stands for physical register n
  int32_t calleeSavedBytes = 0;  // pushed between the frame pointer and the frame
};

extern NewCGFunction gNewCG;

// Forgets the symbols and constants that the previous unit's code shared.
void NewCG_BeginUnit();

// The next virtual register number.
inline int32_t NewRegAll_NewVirtualRegister() { return gNewCG.registerCount++; }
// Grows the frame by a slot and returns its offset. The alignment is at most 4.
int32_t NewCG_AllocateFrameSlot(int32_t size, int32_t alignment = kWordBytes);

// The label operand of a front-end label, which gets its number on first use.
X86Operand NewCG_LabelOperand(CodeLabel* label);

// Where a local or parameter is once registers are allocated: a Register, or a RegisterMemory
// relative to the frame pointer.
X86Operand NewCG_VariableLocation(const ObjectRecord* variable);
