// An asm function has the frame and the homes of an ordinary one, so its entry and exit code is
// made as PCode. With a frame it counts as a function that makes calls; without, as a leaf whose
// `register` parameters stay where they arrive.

#include "compiler/ppc/assembler/AsmFrame.h"

#include <algorithm>
#include <vector>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/selection/Operands.h"

namespace {

// Gives the variables of an asm function registers or stack slots and emits the code that enters
// and leaves it. InlineAssembler_LayOutFrame runs first: it sets gFunction.isLeaf, which HasFrame
// reads from then on, binds parameters and then locals, and lays out the frame. Binding appends to
// boundVariables, which InlineAssembler_FindVariableRegister searches by name, so the list has to
// be cleared between functions. The prologue and epilogue use the frame size and the non-volatile
// register counts, and so come after the layout.
struct BoundVariable {
  const NameEntry* name;
  AsmRegisterName registers;
};
std::vector<BoundVariable> boundVariables;

bool HasFrame() { return !gFunction.isLeaf; }

// Marks the variable as the assembler's, and tells whether it asks for a register.
bool WantsRegister(ObjectRecord* variable) {
  // Both flags are set before the storage class is tested, so a variable that lives on the stack
  // is marked too.
  variable->varInfo->namedInAssembly = variable->varInfo->used = true;
  return variable->storage == StorageClass::Register;
}

void Bind(ObjectRecord* variable) {
  const VarInfo* info = variable->varInfo;
  // Zero stands for no register. One word is enough, so a 64-bit parameter with only its high word
  // in a register is still bound. A variable with neither is reported and stays out of the list.
  if (!info->reg && !info->regHi)
    return CError_Error(ErrorCode::NoRegisterForVariable, variable->name);
  const AsmRegisterKind kind =
      info->regClass == kFprClass ? AsmRegisterKind::Fpr : AsmRegisterKind::Gpr;
  boundVariables.push_back({variable->name, {kind, info->reg, info->regHi}});
}

void AssignNonVolatile(ObjectRecord* variable) {
  // Without a frame the prologue saves no registers, so a non-volatile one can't be handed out and
  // the variable stays without.
  if (HasFrame() && FitsRegisters(variable->type)) CodeGen_AssignIfAffordable(variable);
}

void InlineAssembler_BindParameter(ObjectRecord* parameter, Reg incoming) {
  if (!WantsRegister(parameter)) return;
  // In a leaf this is reached only by a parameter that arrived in no register. AssignNonVolatile
  // then does nothing, and Bind reports the error.
  if (HasFrame() || !incoming)
    AssignNonVolatile(parameter);
  else if (IsFloating(parameter->type))
    Registers_ReserveFprParameter(parameter, incoming);
  else if (!Is64Bit(parameter->type))
    Registers_ReserveGprParameter(parameter, incoming);
  else if (incoming < kLastArgumentGpr)
    Registers_ReserveGprPairParameter(parameter, incoming + 1, incoming);
  else
    parameter->varInfo->regHi = incoming;
  Bind(parameter);
}

// The slot depends on the register and not on the storage class, so a `register` local that got
// none is reported by Bind and still receives a slot.
void InlineAssembler_BindLocals() {
  for (VariableList* cell = gBody.locals; cell; cell = cell->next) {
    ObjectRecord* local = cell->object;
    if (WantsRegister(local)) {
      AssignNonVolatile(local);
      Bind(local);
    }
    if (!local->varInfo->reg) StackFrame_AllocateLocal(local);
  }
}

// In a leaf a `register` parameter was bound to the register it arrived in, so there is nothing to
// move.
void InlineAssembler_HomeParameter(ObjectRecord* parameter, Reg incoming) {
  if (HasFrame() || parameter->storage != StorageClass::Register)
    CodeGen_HomeParameter(parameter, incoming);
}

// The author may call anything, so the saving is done in line and the same way every time.
void TransferRegisters(bool save) {
  // The non-volatile registers in use are the highest ones. With 32 registers and 3 in use,
  // firstFpr is 29 and the loop handles 31, 30 and 29; with none in use it doesn't run.
  const Reg firstFpr = kPhysicalRegCount - gRegisters.fpr.nonVolatileUsed;
  for (Reg reg = kPhysicalRegCount; reg-- > firstFpr;) {
    (save ? PCode_EmitStoreFpr : PCode_EmitLoadFpr)(save ? Opcode::Stfd : Opcode::Lfd, reg,
                                                    kStackPointer, nullptr,
                                                    StackFrame_FprSaveOffset(reg));
  }
  const Reg firstGpr = kPhysicalRegCount - gRegisters.gpr.nonVolatileUsed;
  // Stmw and Lmw move all registers from firstGpr to the last in one instruction, at least one, so
  // the case of none has to leave here.
  if (firstGpr == kPhysicalRegCount) return;
  (save ? PCode_EmitStoreGpr : PCode_EmitLoadGpr)(save ? Opcode::Stmw : Opcode::Lmw, firstGpr,
                                                  kStackPointer, nullptr,
                                                  StackFrame_GprSaveOffset(firstGpr));
}

}  // namespace

void InlineAssembler_LayOutFrame(bool hasFrame, int32_t localsSize) {
  // Set before any binding, because HasFrame decides there between non-volatile registers and the
  // arriving ones.
  gFunction.isLeaf = !hasFrame;
  gFunction.noOptimization = true;
  StackFrame_Setup();
  Registers_Setup();
  CodeGen_SetupParameters();
  CodeGen_ForEachParameterRegister(InlineAssembler_BindParameter);
  InlineAssembler_BindLocals();
  // The larger size wins and they aren't added: 20 bytes of slots with 32 asked for give 32. It
  // has to be raised before the layout is made.
  gFrame.localsSize = std::max<int64_t>(gFrame.localsSize, localsSize);
  StackFrame_Layout();
  // A leaf never moves the stack pointer, so it can't have a frame of any size.
  if (!hasFrame && gFrame.size) CError_Error(ErrorCode::LocalDataExceedsRedZone);
}

void InlineAssembler_UnbindVariables() { boundVariables.clear(); }

const AsmRegisterName* InlineAssembler_FindVariableRegister(const NameEntry* name) {
  // Names are compared by the address of their entry. The result points into the vector, so a
  // later binding or InlineAssembler_UnbindVariables makes it invalid.
  const auto found = std::ranges::find(boundVariables, name, &BoundVariable::name);
  return found == boundVariables.end() ? nullptr : &found->registers;
}

PCodeBlock* InlineAssembler_Prologue() {
  PCodeBlock* block = PCode_NewBlock();
  if (HasFrame()) {
    PCode_Emit(Opcode::Mflr, {GprArg(0, kDefined)});
    // The registers and the link register are stored while the stack pointer still has the
    // caller's value, so their offsets count from there. Stwu then stores the old pointer and
    // moves it in one instruction.
    TransferRegisters(true);
    PCode_EmitStoreGpr(Opcode::Stw, 0, kStackPointer, nullptr, kLinkRegisterOffset);
    PCode_EmitStoreGpr(Opcode::Stwu, kStackPointer, kStackPointer, nullptr, -gFrame.size);
  }
  CodeGen_ForEachParameterRegister(InlineAssembler_HomeParameter);
  return block;
}

// Call this only for a function with a frame: it doesn't ask HasFrame, and it reloads a link
// register that the prologue stores only when there is one.
PCodeBlock* InlineAssembler_Epilogue() {
  PCodeBlock* block = PCode_NewBlock();
  // The pointer is still lowered here, so the frame size is added. With a size of 64 and an offset
  // of 8, the word is at 72, the same one the prologue wrote at 8.
  PCode_EmitLoadGpr(Opcode::Lwz, 0, kStackPointer, nullptr, gFrame.size + kLinkRegisterOffset);
  PCode_EmitAddAddress(kStackPointer, kStackPointer, nullptr, gFrame.size);
  PCode_Emit(Opcode::Mtlr, {GprArg(0, kUsed)});
  // Comes after the stack pointer is back at the caller's value, since the save offsets are the
  // ones the prologue used.
  TransferRegisters(false);
  return block;
}
