// Generates one function: its statements are lowered and optimized, selected into instructions,
// given registers and a frame, improved, and assembled into the object.

#include "compiler/x86/codegen/NewCG.h"

#include <algorithm>
#include <vector>

#include "common/host/CLMain.h"
#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/IrOptimizer.h"
#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/codegen/StackFrame.h"
#include "compiler/x86/object/CodeView.h"
#include "compiler/x86/object/ExceptX86.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/object/SymRecords.h"
#include "compiler/x86/passes/NewRegAll.h"
#include "compiler/x86/passes/Passes.h"
#include "compiler/x86/selection/Int64Lowering.h"
#include "compiler/x86/selection/Selection.h"

NewCGFunction gNewCG;

namespace {

using enum X86Opcode;

// The exception-state object of a try statement.
constexpr int32_t kCaughtObject = 0, kCaughtDestructor = 8, kSavedStackPointer = 20;
// Asks a destructor for the complete object.
constexpr int32_t kCompleteObjectFlag = -1;

// An epilogue of up to this many bytes is no longer than a jump to it.
constexpr int kShortEpilogue = 4;

// Before selection

// The unwinder needs these variables and labels even when no statement names them.
void PrepareActions(ExceptionAction* actions, const ExceptionAction* prepared) {
  for (; actions && actions != prepared; actions = actions->next) {
    if (actions->handler) NewCG_LabelOperand(actions->handler);
    for (ObjectRecord** variable : actions->Variables()) {
      if (*variable) NewCG_NoteUse(*variable, false);
    }
  }
}

// A run of labels shares one number, so that a switch sees that their cases are alike. `run` is the
// label that leads the run that the statement may continue.
void NumberLabel(Statement* statement, const CodeLabel*& run) {
  if (statement->kind != StatementKind::Label) {
    run = nullptr;
  } else if (run) {
    statement->label->backEndBlock = run->backEndBlock;
    statement->kind = StatementKind::Nop;
  } else {
    NewCG_LabelOperand(statement->label);
    run = statement->label;
  }
}

// The handlers' labels are numbered after all the statements' ones.
void PrepareAllActions(const Statement* head) {
  const ExceptionAction* prepared = nullptr;
  for (const Statement* statement = head; statement; statement = statement->next) {
    PrepareActions(statement->actions, prepared);
    prepared = statement->actions;
  }
}

// The statements' trees, as the walk that numbers the labels finds them.
std::vector<ExprNode*> treesToPrepare;

// At -O0 the optimizer has had each tree prepared as it took the statement over, while the tree was
// in the cache, and only the labels are left. Otherwise they are numbered in the order of the
// statements, and only a function with actions takes a second walk. Preparing a tree sets flags of
// its nodes and of variables, whatever the order, and the optimizer has just walked the trees from
// the first statement to the last, so they are prepared from the last, whose nodes are still in the
// cache; selection then begins with the trees that were touched last.
Statement* PrepareStatements(Statement* head) {
  CIRTransform_LowerFunction(head);
  head = IrOptimizer_OptimizeFunction(gNewCG.object, head);
  const bool treesPrepared = gNewCG.preparingTakenTrees;
  NewCG_WeighTakenLocals();
  const CodeLabel* run = nullptr;
  bool hasActions = false;
  treesToPrepare.clear();
  for (Statement* statement = head; statement; statement = statement->next) {
    NumberLabel(statement, run);
    if (!treesPrepared && statement->HasExpression()) treesToPrepare.push_back(statement->expr);
    hasActions |= statement->actions != nullptr;
  }
  for (auto tree = treesToPrepare.rbegin(); tree != treesToPrepare.rend(); ++tree)
    NewCG_PrepareExpression(*tree);
  if (hasActions) PrepareAllActions(head);
  return head;
}

void HomeEcxParameter() {
  ObjectRecord* self = gNewCG.ecxParameter;
  if (!self->varInfo->reg) self->varInfo->frameOffset = NewCG_AllocateFrameSlot(kWordBytes);
  NewCG_Move(NewCG_ObjectOperand(self), kOperandEcx);
}

// Statements

// The result registers are named once more, which keeps them alive up to the exit.
void LoadWordResult(const X86Operand& value, X86SizeCode size) {
  NewCG_Move(kOperandEax, value, size);
  InstrList_Append1(Noop, kOperandEax, Dword);
}

void LoadResult(ExprNode* value, TypeRecord* declared) {
  // A constructor or destructor returns `this`, whatever it is declared to return.
  TypeRecord* type = IsVoid(declared) ? value->type : declared;
  switch (NewCG_ValueClass(IsVoid(value->type) ? value->type : type)) {
    case ValueClass::Scalar:
      NewCG_NarrowExpression(type, value);
      return LoadWordResult(NewCG_GenInteger(value, NewCG_TypeSizeCode(type)),
                            NewCG_TypeSizeCode(type));
    case ValueClass::Pair:
      NewCG_MoveHalves({kOperandEax, kOperandEdx}, NewCG_GenHalves(value));
      InstrList_Append2(Noop, kOperandEax, kOperandEdx, Dword);
      return;
    case ValueClass::Floating: return NewCG_GenFloatValue(value);
    default: return NewCG_Discard(value);
  }
}

void GenReturnValue(ExprNode* value) {
  if (!gNewCG.object) return;
  const FunctionType* type = gNewCG.object->Function();
  if (gNewCG.usesMmx && IsFloating(type->returnType)) InstrList_Append0(Emms);
  if (CMachine_IsStructReturn(type)) {
    if (value) NewCG_Discard(value);
    LoadWordResult(Oper_MakeFrameSlot(gBody.arguments->object->varInfo->frameOffset), Dword);
  } else if (value) {
    LoadResult(value, type->returnType);
  }
}

void DestroyCaughtObject(const X86Operand& state) {
  const X86Operand destructor = state.Displaced(kCaughtDestructor), done = NewCG_NewLabel();
  NewCG_Emit(Cmp, destructor, kZero, Dword);
  NewCG_Jump(Je, done);
  InstrList_Append1(Push, Oper_MakeImmediate(kCompleteObjectFlag), Dword);
  NewCG_Move(kOperandEcx, state.Displaced(kCaughtObject));
  InstrList_Append1(Call, destructor, Dword)->operands[2] = kOperandEcx;
  NewCG_NoteCall();
  NewCG_DefineLabel(done);
}

// A handler runs on the thrower's stack, and its end goes back to the try statement's.
void GenCatchStatement(const Statement* statement) {
  const X86Operand state = NewCG_GenMemory(statement->expr);
  const X86Operand savedEsp = state.Displaced(kSavedStackPointer);
  if (statement->kind == StatementKind::TryEntry) return NewCG_Move(savedEsp, kOperandEsp);
  if (statement->kind == StatementKind::EndHandlerDestroy) DestroyCaughtObject(state);
  NewCG_Move(kOperandEsp, savedEsp);
}

// Returns whether it jumps to the exit label.
bool TranslateStatement(const Statement* statement) {
  using Kind = StatementKind;
  switch (statement->kind) {
    case Kind::Label: NewCG_DefineLabel(NewCG_LabelOperand(statement->label)); break;
    case Kind::Goto: NewCG_Jump(Jmp, NewCG_LabelOperand(statement->label)); break;
    case Kind::Expression: NewCG_Discard(statement->expr); break;
    case Kind::Switch: NewCG_GenSwitch(statement); break;
    case Kind::IfGoto:
    case Kind::IfNotGoto:
      NewCG_GenBranch(statement->expr, NewCG_LabelOperand(statement->label),
                      statement->kind == Kind::IfGoto);
      break;
    case Kind::Return:
      GenReturnValue(statement->expr);
      if (statement->next) NewCG_Jump(Jmp, Oper_MakeLabel(kExitLabel));
      return statement->next;
    case Kind::TryEntry:
    case Kind::EndHandler:
    case Kind::EndHandlerDestroy: GenCatchStatement(statement); break;
    case Kind::Nop:
    case Kind::Asm: break;
  }
  return false;
}

bool TranslateStatements(const Statement* head) {
  bool jumpsToExit = false;
  int32_t lastOffset = -1;
  for (const Statement* statement = head->next; statement; statement = statement->next) {
    gNewCG.actions = statement->actions;
    gInstrList.loopDepth = std::min<uint16_t>(statement->weight, kMaxLoopDepth);
    if (gOptions.sym && statement->sourceOffset && statement->sourceOffset != lastOffset)
      InstrList_Append1(Line, Oper_MakeImmediate(lastOffset = statement->sourceOffset), Byte);
    jumpsToExit |= TranslateStatement(statement);
  }
  return jumpsToExit;
}

// After selection

void AllocateRegisters() {
  // The unwinder walks the chain of frame pointers.
  gNewCG.useFramePointer |=
      gOptions.sym || gNewCG.usesAlloca || (gOptions.exceptions && !gNewCG.noCallSeen);
  if (gOptions.registerColoring)
    NewRegAll_ColourAllocate();
  else
    NewRegAll_SimpleAllocate();
}

void AddFrame() {
  NewCG_GenPrologue();
  NewCG_DefineLabel(Oper_MakeLabel(kExitLabel));
  NewCG_GenEpilogue();
  if (NewCG_PrefersSpeed() || NewCG_EpilogueSize() <= kShortEpilogue) NewCG_ReplicateEpilogue();
}

void BeginCode(ObjectRecord* function) {
  gNewCG = {.object = function};
  InstrList_Reset();
  ObjX86_BeginFunctionSection(function);
}

void Assemble() {
  ObjectRecord* function = gNewCG.object;
  Asm_AssembleFunction(gNewCG.labelCount, function ? ObjX86_ObjectRef(function) : kNoReference);
}

}  // namespace

void BackEnd_GenerateFunction(Statement* head, ObjectRecord* function, bool, bool) {
  if (gContext.precompiling) CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  if (function && !ObjX86_WantsBody(function)) return;
  if (function) CLMain_ShowFunctionName(function->name->name);
  const bool isNaked = function && (function->qualifiers & kQualAsm);

  BeginCode(function);
  ExceptX86_ClearRanges();
  head = PrepareStatements(head);
  if (function) NewCG_LayoutParameters();
  Sym_FunctionStart(function);
  NewRegAll_AssignVariableRegisters();
  gNewCG.firstTemporary = gNewCG.registerCount;
  if (gNewCG.ecxParameter && !isNaked) HomeEcxParameter();

  const bool jumpsToExit = TranslateStatements(head);
  AllocateRegisters();
  if (!isNaked)
    AddFrame();
  else if (jumpsToExit)
    NewCG_DefineLabel(Oper_MakeLabel(kExitLabel));
  if (gOptions.peephole) Oper_OptimizeInstructions();
  Schedule_Function();

  Assemble();
  Sym_FunctionEnd();
  if (gOptions.exceptions) ExceptX86_WriteTables();
  CodeView_EndFunction(function);
}

void BackEnd_GenerateThunk(ObjectRecord* thunk, ObjectRecord* target,
                           const ThunkAdjustment& adjustment) {
  const auto [delta, vptrOffset, wordOffset] = adjustment;
  BeginCode(thunk);
  const bool isOnStack = target->Function()->flags & kFuncStdcall;
  const X86Operand self = isOnStack ? Oper_MakeRegisterMemory(kEsp, kWordBytes) : kOperandEcx;
  if (wordOffset != ThunkAdjustment::kNone) {
    NewCG_Move(kOperandEax, self);
    if (vptrOffset != ThunkAdjustment::kNone)
      NewCG_Move(kOperandEax, Oper_MakeRegisterMemory(kEax, vptrOffset));
    NewCG_Move(kOperandEax, Oper_MakeRegisterMemory(kEax, wordOffset));
    NewCG_Emit(Add, self, kOperandEax, Dword);
  }
  if (delta) NewCG_Emit(Add, self, Oper_MakeImmediate(delta), Dword);
  const X86Operand address = NewCG_ObjectAddress(target);
  InstrList_Append1(Jmp, address, address.IsMemory() ? Dword : Near);
  Assemble();
}

void BackEnd_GenerateSOMStub(ObjectRecord*, ObjectRecord*, ObjectRecord*, int32_t) {}

// Intrinsics are known by name at the call, and run-time routines get their objects on first use.
void BackEnd_InitRuntimeObjects() {}
bool BackEnd_NameRuntimeObjects(bool) { return true; }
bool BackEnd_IsIntrinsic(const ObjectRecord*) { return false; }
