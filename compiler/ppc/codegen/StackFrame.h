// The stack frame of a function, from the caller's stack pointer downwards:
//
//   the saved FPRs, f31 first, padded to 16 bytes
//   the saved GPRs, r31 first
//   padding to a multiple of 16
//   locals and temporaries
//   the parameter area of the calls that the function makes
//   the linkage area, whose first word is the caller's stack pointer      <- r1
//
// A small leaf keeps all of this below r1 and never moves it.
#pragma once

#include "compiler/ppc/pcode/PCode.h"

struct ByteBuffer;
struct TypeRecord;

inline constexpr int32_t kLinkageAreaSize = 24;
inline constexpr int32_t kLinkRegisterOffset = 8;  // in the caller's linkage area
inline constexpr int32_t kLargestFrame = 0x7FFF;

struct StackFrame {
  int32_t linkageSize = 0;  // for a frame below r1, minus its size
  int32_t parameterSize = 0;
  int64_t localsSize = 0;
  int32_t size = 0;               // by which the prologue lowers r1
  ObjectRecord* dummy = nullptr;  // of a dynamic frame: the first local, where allocations end up
};
extern StackFrame gFrame;

// Starts an empty frame. gFunction must say whether the function is a leaf, and the frame dynamic.
void StackFrame_Setup();
// Gives a local its slot.
void StackFrame_AllocateLocal(ObjectRecord* object);
// Makes the parameter area at least this large.
void StackFrame_ReserveParameterArea(int32_t size);
// Computes the size, once all slots and registers are known.
void StackFrame_Layout();

// The displacement of a local or a parameter from the frame base, after the layout.
int32_t StackFrame_AddressOf(const ObjectRecord* object);
// Where a non-volatile register is saved, from the caller's stack pointer.
int32_t StackFrame_GprSaveOffset(Reg reg);
int32_t StackFrame_FprSaveOffset(Reg reg);

// Appends the code that builds the frame.
void StackFrame_GeneratePrologue(PCodeBlock* block, bool isVariadic);
// Appends the code that removes the frame and returns.
void StackFrame_GenerateEpilogue(PCodeBlock* block);
// Takes memory from the stack and puts its address into `result`. Unless the size is constant,
// `result` already holds it, rounded and negated.
void StackFrame_EmitAlloca(bool isConstant, Reg result, uint32_t size);
// Appends the traceback table to the function's code.
void StackFrame_BuildTraceback(ByteBuffer& code, ObjectRecord* function);

// The natural alignment of a type, whatever the alignment mode.
int32_t StackFrame_TypeAlignment(const TypeRecord* type);
