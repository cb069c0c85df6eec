// The code that builds and removes a frame. It is made after register allocation, which decides
// what is saved and how large the frame is, so it names physical registers only.

#include "compiler/x86/codegen/StackFrame.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include "common/support/ByteOrder.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/passes/NewRegAll.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// In the order in which they are pushed.
constexpr int32_t kCalleeSaved[] = {kEbx, kEsi, kEdi, kEbp};
// A frame of a page or more is left to the run-time library.
constexpr int32_t kPageBytes = 4096;

int32_t CheckedSize(int64_t size) {
  if (size > kLargestFrame) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  return static_cast<int32_t>(size);
}

int32_t FrameBytes() {
  return CheckedSize(AlignUp<int64_t>(-int64_t{gNewCG.frameSize}, kWordBytes));
}

bool IsSaved(int32_t reg) {
  return (gNewCG.usedRegisters >> reg & 1) && !(reg == kEbp && gNewCG.useFramePointer);
}

void LoadRegisterParameters() {
  for (const VariableList* cell = gBody.arguments; cell; cell = cell->next) {
    const VarInfo* info = cell->object->varInfo;
    if (!info->reg || cell->object == gNewCG.ecxParameter) continue;
    const X86Operand location = NewRegAll_Location(info->reg);
    if (!Oper_IsPhysicalRegister(location)) continue;
    // Offsets count a saved EBP, whether there is one or not.
    const int32_t aboveEsp = FrameBytes() + gNewCG.calleeSavedBytes - kWordBytes;
    NewCG_Move(location, gNewCG.useFramePointer
                             ? Oper_MakeRegisterMemory(kEbp, info->frameOffset)
                             : Oper_MakeRegisterMemory(kEsp, info->frameOffset + aboveEsp));
  }
}

void AppendPrologue() {
  if (gOptions.sym) InstrList_Append1(Line, Oper_MakeImmediate(gBody.positions.startOffset), Byte);
  if (gNewCG.useFramePointer) {
    InstrList_Append1(Push, kOperandEbp, Dword);
    NewCG_Move(kOperandEbp, kOperandEsp);
  }
  for (const int32_t reg : kCalleeSaved) {
    if (IsSaved(reg)) InstrList_Append1(Push, Oper_MakeRegister(reg), Dword);
  }
  if (FrameBytes() >= kPageBytes)
    NewCG_CallStackAlloc(Oper_MakeImmediate(FrameBytes()));
  else if (FrameBytes())
    NewCG_Emit(Sub, kOperandEsp, Oper_MakeImmediate(FrameBytes()), Dword);
  if (gNewCG.object) LoadRegisterParameters();
}

// Appends what was cut off the list, from `first` to `last`, again.
void AppendRest(X86Instr* first, X86Instr* last) {
  if (!first) return;
  (gInstrList.tail ? gInstrList.tail->next : gInstrList.head) = first;
  gInstrList.tail = last;
}

bool IsJumpToExit(const X86Instr* instruction) {
  const X86Operand& target = instruction->operands[0];
  return instruction->opcode == Jmp && Oper_IsPlainLabel(target) && target.reg == kExitLabel;
}

}  // namespace

int32_t NewCG_AllocateFrameSlot(int32_t size, int32_t alignment) {
  const int64_t end = int64_t{std::max(size, 1)} - gNewCG.frameSize;
  return gNewCG.frameSize =
             -CheckedSize(AlignUp<int64_t>(end, std::clamp(alignment, 1, kWordBytes)));
}

X86Operand NewCG_VariableLocation(const ObjectRecord* variable) {
  const VarInfo* info = variable->varInfo;
  const X86Operand place =
      info->reg ? NewRegAll_Location(info->reg) : Oper_MakeFrameSlot(info->frameOffset);
  if (Oper_IsPhysicalRegister(place)) return place;
  return Oper_MakeRegisterMemory(kEbp, place.disp - (place.disp < 0 ? gNewCG.calleeSavedBytes : 0));
}

void NewCG_LayoutParameters() {
  const FunctionType* type = gNewCG.object->Function();
  const bool isStdcall = type->flags & kFuncStdcall;
  int32_t offset = kFirstParameterOffset;
  auto place = [&offset](const ObjectRecord* parameter) {
    parameter->varInfo->frameOffset = offset;
    offset = CheckedSize(offset + AlignUp<int64_t>(parameter->type->size, kWordBytes));
  };

  ObjectRecord* self = nullptr;
  if (CClass_TakesThisArgument(type)) {
    self = (CMachine_IsStructReturn(type) ? gBody.arguments->next : gBody.arguments)->object;
    if (isStdcall)
      place(self);
    else
      gNewCG.ecxParameter = self;
  }
  for (const VariableList* cell = gBody.arguments; cell; cell = cell->next) {
    if (cell->object != self) place(cell->object);
  }
  if (isStdcall) gNewCG.calleePopBytes = offset - kFirstParameterOffset;
}

void NewCG_GenPrologue() {
  X86Instr* first = std::exchange(gInstrList.head, nullptr);
  X86Instr* last = std::exchange(gInstrList.tail, nullptr);
  gInstrList.loopDepth = 0;
  AppendPrologue();
  AppendRest(first, last);
}

void NewCG_GenEpilogue() {
  // A floating result would not survive it; such a function's returns have their own.
  if (gNewCG.usesMmx && !(gNewCG.object && IsFloating(gNewCG.object->Function()->returnType)))
    InstrList_Append0(Emms);

  const int32_t saved = gNewCG.calleeSavedBytes;
  if (!gNewCG.useFramePointer && FrameBytes())
    NewCG_Emit(Add, kOperandEsp, Oper_MakeImmediate(FrameBytes()), Dword);
  else if (gNewCG.useFramePointer && saved)
    NewCG_LoadAddress(kOperandEsp, Oper_MakeRegisterMemory(kEbp, -saved));
  for (const int32_t reg : kCalleeSaved | std::views::reverse) {
    if (IsSaved(reg)) InstrList_Append1(Pop, Oper_MakeRegister(reg), Dword);
  }
  if (gNewCG.useFramePointer && saved)
    InstrList_Append1(Pop, kOperandEbp, Dword);
  else if (gNewCG.useFramePointer)
    InstrList_Append0(Leave);

  const int32_t popped = gNewCG.calleePopBytes;
  InstrList_Append1(Retn, popped ? Oper_MakeImmediate(popped) : X86Operand{}, Byte);
}

int NewCG_EpilogueSize() {
  constexpr int kShortAdjustment = 3, kLongAdjustment = 6, kPoppingReturn = 3;
  const bool framed = gNewCG.useFramePointer;
  int size = gNewCG.calleePopBytes ? kPoppingReturn : framed;
  if (!framed && FrameBytes())
    size += FrameBytes() <= INT8_MAX ? kShortAdjustment : kLongAdjustment;
  if (!gNewCG.calleeSavedBytes) return size + 1;
  return size + gNewCG.calleeSavedBytes / kWordBytes + (framed ? kShortAdjustment + 1 : 0);
}

void NewCG_ReplicateEpilogue() {
  X86Instr* instruction = std::exchange(gInstrList.head, nullptr);
  gInstrList.tail = nullptr;
  while (instruction) {
    X86Instr* next = std::exchange(instruction->next, nullptr);
    if (IsJumpToExit(instruction))
      NewCG_GenEpilogue();
    else
      AppendRest(instruction, instruction);
    instruction = next;
  }
}
