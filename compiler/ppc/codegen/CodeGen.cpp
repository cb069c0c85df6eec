// Generates one function: its statements are prepared, selected into PCode, improved, given a
// frame, and assembled into the object.

#include "compiler/ppc/codegen/CodeGen.h"

#include "common/host/CLMain.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/COptimizer.h"
#include "compiler/ppc/codegen/Exceptions.h"
#include "compiler/ppc/codegen/Passes.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/pcode/PCodeAssembly.h"
#include "compiler/ppc/pcode/PCodeListing.h"
#include "compiler/ppc/selection/InstrSelection.h"
#include "compiler/ppc/selection/Switch.h"

// Turns a list of statements into a finished function in the object file, one function at a time.
// The steps hand each other little by argument: they work on this state, on the blocks in gPCode
// and on the register state. CodeGen_BeginFunction resets what the last function left, and
// BackEnd_GenerateFunction then runs the steps in a fixed order. An empty first block is set aside
// at the start, and the prologue goes there only after selection and optimization, when the
// temporary slots have been allocated.
FunctionState gFunction;

namespace {

// The passes take more than linear time in the length of a block.
constexpr int32_t kLongBlock = 100;
// From this level on the global optimizer needs whole blocks more than a debugger does.
constexpr int kLoopOptimizationLevel = 3;
// Where an exception-state object keeps the stack pointer of its try statement.
constexpr int32_t kSavedStackPointerOffset = 20;

bool IsScheduling() { return gOptions.scheduling != SchedulingModel::Off; }

// Statements

void CodeGen_StatementPosition(const Statement* statement) {
  gPCode.weight = statement->weight;
  // An empty block takes the weight of the statement that opens it; later statements in the same
  // block don't change it.
  if (!gPCode.current->count) gPCode.current->weight = statement->weight;
  if (gOptions.sym) {
    const bool optimizesLoops =
        gOptions.global_optimizer && gOptions.optimizationLevel >= kLoopOptimizationLevel;
    // Gives the statement a block, and with it a source position, of its own. This is given up
    // when scheduling or loop optimization is on.
    if (gPCode.current->count && !IsScheduling() && !optimizesLoops) PCode_EndBlock();
    PCodeBlock* block = gPCode.current;
    if (block->position == kNoPosition || !block->count) block->position = statement->sourceOffset;
  }
  // Tested between statements only, so a block can exceed the limit by the code of one statement.
  if (gPCode.current->count > kLongBlock) PCode_EndBlock();
}

void CodeGen_ConditionalGoto(ExprNode* condition, CodeLabel* label, bool sense) {
  PCodeLabel* target = CodeGen_GetLabel(label);
  PCodeLabel* next = PCode_NewLabel();
  // The arguments are the targets for true and for false, then the block that follows. For
  // IfNotGoto, sense is false, so true goes to `next` and false to the target. `next` has to be
  // started right after this, as the branch may fall through to it.
  InstrSelection_GenBranch(condition, sense ? target : next, sense ? next : target, next);
  PCode_StartBlock(next);
  CodeGen_ReleaseTemporaries();
}

void CodeGen_Goto(CodeLabel* label) {
  PCode_EmitBranch(CodeGen_GetLabel(label));
  CodeGen_ReleaseTemporaries();
}

// The result registers are kept from serving as scratch, but only for this statement: in a leaf
// they may hold parameters that other paths still need.
void LoadResult(ExprNode* value) {
  const Operand result = Operands_ResultRegisters(value->type);
  RegisterFile& file = result.File();
  ScopedValue low(file.state[result.reg], RegVariable);
  // A regHi of 0 means there is no high register. The line then acts on entry 0 of the file and
  // holds it reserved until the statement is done.
  ScopedValue high(file.state[result.regHi], result.regHi ? RegVariable : RegReserved);
  Operands_Move(result, InstrSelection_GenValue(value, result.Home()));
}

// Labels and Nops emit no instructions, so a return followed only by those is still the last one.
bool IsLastStatement(const Statement* statement) {
  do {
    statement = statement->next;
  } while (statement &&
           (statement->kind == StatementKind::Nop || statement->kind == StatementKind::Label));
  return !statement;
}

void CodeGen_ReturnStatement(const Statement* statement) {
  if (ExprNode* value = statement->expr) {
    // A value that isn't returned in registers, or is marked as discarded, is still evaluated for
    // its side effects.
    if (FitsRegisters(value->type) && !value->valueDiscarded)
      LoadResult(value);
    else
      InstrSelection_Discard(value);
  }
  // The last return needs no branch, since SelectStatements starts the exit block directly after
  // it.
  if (!IsLastStatement(statement)) CodeGen_Goto(gFunction.exitLabel);
}

Operand ExceptionState(const Statement* statement) {
  const ExprNode* reference = statement->expr;
  // The state is addressed as a local object, so any other kind of expression here is an internal
  // error.
  CError_Assert(reference->kind == EOBJREF && reference->object->dataKind == DataKind::Local);
  return Operand::In(reference->object);
}

void CodeGen_BeginCatch(const Operand& state) {
  // The splits on both sides keep the store of the stack pointer apart from the code around it.
  PCode_SplitBlock();
  Operands_StoreGpr(kStackPointer, state.Displaced(kSavedStackPointerOffset), &TypeVoidPtr);
  PCode_SplitBlock();
}

// A handler runs on the thrower's stack. Its end goes back to the try statement's, and takes the
// back chain along.
void CodeGen_EndCatch(const Operand& state) {
  const Operand backChain = Operand::At(kStackPointer, 0);
  PCode_SplitBlock();
  // The order matters, because backChain is relative to the stack pointer. This reads the word at
  // the thrower's stack pointer into r0, the next line changes the register, and the store then
  // writes r0 to the word at the restored one. Restoring first would lose the thrower's back
  // chain.
  Operands_ReadGpr(0, backChain, &TypeVoidPtr);
  Operands_ReadGpr(kStackPointer, state.Displaced(kSavedStackPointerOffset), &TypeVoidPtr);
  Operands_StoreGpr(0, backChain, &TypeVoidPtr);
  PCode_SplitBlock();
}

void DestroyCaughtObject(const Operand& state) {
  Operands_LoadAddress(kFirstArgumentGpr, state);
  PCode_EmitCall(gRuntime.endCatch, true, MaskOf(kFirstArgumentGpr), 0);
}

void SelectStatement(const Statement* statement) {
  using enum StatementKind;
  // Relies on the order of the enumerators from Goto to Return. Labels and the exception markers
  // lie outside that range and set neither weight nor position.
  if (statement->kind >= Goto && statement->kind <= Return) CodeGen_StatementPosition(statement);
  switch (statement->kind) {
    case Nop: break;
    case Label:
      // Labels of one run share a PCode label. The first one places it, and the others find it
      // placed.
      if (PCodeLabel* label = CodeGen_GetLabel(statement->label); !label->placed)
        PCode_StartBlock(label);
      CodeGen_ReleaseTemporaries();
      break;
    case Goto: CodeGen_Goto(statement->label); break;
    case Expression: InstrSelection_Discard(statement->expr); break;
    case Switch: Switch_Generate(statement->expr, statement->switchInfo); break;
    case IfGoto:
    case IfNotGoto:
      CodeGen_ConditionalGoto(statement->expr, statement->label, statement->kind == IfGoto);
      break;
    case Return: CodeGen_ReturnStatement(statement); break;
    case TryEntry: CodeGen_BeginCatch(ExceptionState(statement)); break;
    // The call has to come before CodeGen_EndCatch, while the stack pointer is still the
    // thrower's.
    case EndHandlerDestroy: DestroyCaughtObject(ExceptionState(statement)); [[fallthrough]];
    case EndHandler: CodeGen_EndCatch(ExceptionState(statement)); break;
    default: CError_InternalError();
  }
  Registers_CheckFreed();
}

// A run of labels shares one PCode label, so that a switch sees that their cases are alike.
void MakeLabels(Statement* head) {
  // For the list a, b, goto, c, the labels a and b share one PCode label and c gets another. A Nop
  // between two labels also ends the run. This must precede selection, where CodeGen_GetLabel
  // would give each label without one its own.
  PCodeLabel* shared = nullptr;
  for (Statement* statement = head; statement; statement = statement->next) {
    if (statement->kind != StatementKind::Label)
      shared = nullptr;
    else
      statement->label->backEndBlock = shared = shared ? shared : PCode_NewLabel();
  }
}

void SelectStatements(Statement* head) {
  MakeLabels(head);
  for (Statement* statement = head; statement; statement = statement->next) {
    gFunction.statement = statement;
    SelectStatement(statement);
  }
  gFunction.statement = nullptr;
  // The exit block comes last, and the epilogue is generated there.
  PCode_StartBlock(CodeGen_GetLabel(gFunction.exitLabel));
}

// The function's entry

void CodeGen_EmitProfileEntry(const NameEntry* name) {
  // One more than the name, for the terminating null.
  const int32_t length = static_cast<int32_t>(name->length) + 1;
  PooledString string = {};
  if (gOptions.pool_strings)
    string = *CInit_AddPooledString(name->name, length, false);
  else
    string.object = CInit_NewStringObject(name->name, length, false);
  TOC_KeepOut(string.object);

  Operand address = Operands_GlobalAddress(string.object);
  Operands_LoadGpr(address, &TypeVoidPtr, kFirstArgumentGpr);
  // Only a pooled string can have an offset, as it lies inside a shared object. A string object of
  // its own starts at 0.
  if (string.offset) InstrSelection_GenAddImmediate(address.reg, address.reg, string.offset);
  PCode_EmitCall(RuntimeObjects_Get(RuntimeRoutine::ProfileEntry), true, MaskOf(address.reg), 0);
  Registers_FreeVolatiles();
}

void CodeGen_EmitProfileExit() {
  PCode_EmitCall(RuntimeObjects_Get(RuntimeRoutine::ProfileExit), true, 0, 0);
}

void CodeGen_LoadTocRegisters() {
  for (ObjectRecord* entry : TOC_UsedEntries()) {
    // Register 0 means that the entry was given none, so it isn't loaded here.
    if (const Reg reg = entry->varInfo->reg) Operands_ReadGpr(reg, Operand::In(entry), entry->type);
  }
}

void SelectEntry() {
  // Stays empty until AddFrame passes the first block to the prologue generator.
  PCode_NewBlock();  // for the prologue
  PCode_EndBlock();
  StackFrame_Setup();
  Registers_Setup();
  CodeGen_AssignRegisters();
  // Parameters must leave their argument registers before the profiling call, which loads the
  // first of those with the name and may destroy the others.
  CodeGen_ForEachParameterRegister(CodeGen_HomeParameter);
  if (IsScheduling()) PCode_SplitBlock();
  if (gOptions.profile) CodeGen_EmitProfileEntry(CMangler_GetLinkName(gFunction.object));
  // Comes after the profiling call, so that the call can't disturb the loaded registers.
  CodeGen_LoadTocRegisters();
}

// The steps of the driver

Statement* PrepareStatements(Statement* head, ObjectRecord* function) {
  CodeGen_SetupParameters();
  gFunction.exitLabel = CFunc_NewLabel();
  head = COptimizer_PrepareFunction(function, head, gFunction.exitLabel);
  if (gOptions.debug_listing) COptimizer_DumpStatements(head);
  TOC_PrepareFunction(head);
  if (gOptions.debug_listing) COptimizer_DumpStatements(head);
  // The profiling calls aren't in the statements, so no analysis of those would count them. It
  // must be set before SelectEntry sets up the frame.
  if (gOptions.profile) gFunction.isLeaf = false;
  return head;
}

void ImprovePCode() {
  // With virtual registers the global optimizer takes over completely, and nothing below runs.
  if (gRegisters.useVirtualRegisters) return GlobalOptimizer_Optimize(gFunction.object);
  // noOptimization holds back the peephole pass but not the scheduler.
  if (gOptions.peephole && !gFunction.noOptimization) {
    CodeGen_ListFunction("BEFORE PEEPHOLE OPTIMIZATION");
    Peephole_Function(gFunction.object);
  }
  if (IsScheduling()) {
    CodeGen_ListFunction("BEFORE INSTRUCTION SCHEDULING");
    Scheduler_Function();
  }
}

bool IsVariadic(const ObjectRecord* function) {
  const FunctionArgument* argument = function->Function()->args;
  while (IsDeclaredArgument(argument)) argument = argument->next;
  // The walk stops at the end of the list or at a marker, which is recognized by its address: true
  // for f(int, ...), false for f(int).
  return argument == &EllipsisArgument;
}

void AddFrame() {
  // Temporary slots take up room in the frame, so they are allocated before its layout is fixed.
  CodeGen_AllocateTemporarySlots();
  StackFrame_Layout();
  StackFrame_GeneratePrologue(gPCode.first, IsVariadic(gFunction.object));
  // Goes into the last block ahead of the epilogue, while the frame still exists.
  if (gOptions.profile) CodeGen_EmitProfileExit();
  StackFrame_GenerateEpilogue(gPCode.current);
  CodeGen_ListFunction("FINAL CODE");
}

void WriteFunction() {
  ObjectRecord* function = gFunction.object;
  // Comes first because the exception table needs the size of the assembled code.
  const int32_t size = PCodeAssembly_AssembleFunction(function);
  TOC_WriteJumpTables(function);
  TOC_WriteLabelConstants(function);
  // A leaf makes no calls, so no exception can pass through it and it needs no table.
  if (gOptions.exceptions && !gFunction.isLeaf) Exceptions_WriteTable(function, size);
}

}  // namespace

void CodeGen_BeginFunction(ObjectRecord* function) {
  // Replaces the whole state, so members not named here go back to their defaults. The inline
  // assembler starts its functions here too, without the later steps.
  gFunction = {.object = function};
  CodeGen_ResetTemporaries();
  Exceptions_InitFunction();
  TOC_ResetEntries();
  PCode_InitFunction(gOptions.peephole);
}

PCodeLabel* CodeGen_GetLabel(CodeLabel* label) {
  // Created on first use, so a forward branch can refer to a label whose block hasn't been
  // started.
  if (!label->backEndBlock) label->backEndBlock = PCode_NewLabel();
  return static_cast<PCodeLabel*>(label->backEndBlock);
}

bool CodeGen_IsFunctionReference(const ExprNode* node) {
  return node->kind == EOBJREF && (node->object->dataKind == DataKind::Function ||
                                   node->object->dataKind == DataKind::VirtualFunction);
}

void CodeGen_ListFunction(std::string_view title) {
  if (gOptions.debug_listing)
    PCodeListing_DumpFunction(CMangler_GetLinkName(gFunction.object)->Text(), title);
}

void BackEnd_GenerateFunction(Statement* head, ObjectRecord* function, bool, bool) {
  if (gContext.precompiling) CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  if (function) CLMain_ShowFunctionName(function->name->name);
  // A null function stands for the static initialization code, which gets an object made for it.
  // PrepareStatements is still passed the null.
  CodeGen_BeginFunction(function ? function : TOC_MakeStaticInitFunction());
  head = PrepareStatements(head, function);
  SelectEntry();
  SelectStatements(head);
  ImprovePCode();
  AddFrame();
  WriteFunction();
}
