// The driver: a function's statements become linear code, go through the passes that the options
// select, and are rebuilt.

#include "compiler/optimizer/IrOptimizer.h"

#include "common/support/MemPool.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/optimizer/COptimizer.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroVars.h"

namespace {

// A reference, so the passes see the option values in force when each function is optimized, not a
// copy taken at startup.
constexpr const OptimizerOptions& options = gOptions.optimizer;

void BuildLinearCode(Statement* head, bool optimizing) {
  IrOptimizer_SplitStatements(head);
  COptimizer_DumpStatements(head);
  if (optimizing) IroMath_SimplifyTrees(head);
  // Both shortcuts are for plain builds. With `optimizing` set or a log open this is false, and
  // `takesOverTrees`, which also needs a target that follows linear order, is then false too. The
  // flags have to be set before IrOptimizer_LinearizeFunction runs.
  gIro.buildsWhileLinearizing = !optimizing && !IroDump_IsOpen();
  gIro.takesOverTrees = gIro.buildsWhileLinearizing && kOptimizerTarget.followsLinearOrder;
  // The availability walk behind IRO_CommonSubs goes backwards over `pred`, so an optimized
  // function needs the predecessors.
  gIro.findsPredecessors = optimizing || IroDump_IsOpen();
  IrOptimizer_LinearizeFunction(head);
  if (optimizing) IroMath_SimplifyLinear();
  IroFlowgraph_Build();
  IroDump_FlowGraph();
  IroUtil_CollectVars();
  if (optimizing || IroDump_IsOpen()) IroUtil_UpdateAddressed();
  IroDump_Variables();
}

void UpdateVariables(const char* title) {
  IroUtil_UpdateAddressed();
  IroDump_Log("Variable Dump after %s \n", title);
  IroDump_Variables();
}

// Returns whether stores were removed. In a function too large for sets nothing is computed and
// the answer is false.
bool RemoveDeadStores(bool wantsLifetimes) {
  bool changed = false;
  if (wantsLifetimes && !IroFlowgraph_IsTooLargeForSets()) {
    IroLife_ComputeLifetimes();
    // With `lifetimes` on and `deadstore` off, the lifetimes are still computed, but && stops
    // before the removal and `changed` stays false.
    changed = options.deadstore && IRO_RemoveDeadAssignments();
  }
  IroDump_AfterPass("IRO_RemoveDeadAssignments");
  return changed;
}

void RunPasses() {
  if (options.propagation) IRO_CopyAndConstantPropagation();
  IroDump_AfterPass("IRO_CopyAndConstantPropagation");
  RemoveDeadStores(options.deadstore);
  UpdateVariables("Removing Dead Assignments");

  IRO_ScalarizeClassDataMembers();
  IroDump_AfterPass("IRO_ScalarizeClassDataMembers");
  IroEval_FoldConstants();
  IRO_EvaluateConditionals();

  const bool wantsLoops = options.loopinvariants || options.strength;
  if (wantsLoops || options.cse) IroDump_Expressions();
  if (wantsLoops) IRO_FindLoops();
  IroDump_AfterPass("IRO_FindLoops");
  IroDump_AfterPass("IRO_FindLoops1");

  if (options.cse) IRO_CommonSubs();
  // IRO_CommonSubs may have added temporaries and moved expressions, so the variable facts are
  // renewed before the second propagation.
  UpdateVariables("Updating IR flags");
  IroDump_AfterPass("IRO_CommonSubs");

  if (options.propagation) {
    IroDump_Log("\nSecond pass at constant propagation\n");
    IroDump_FlowGraph();
    IroProp_GlobalPropagation();
    IRO_EvaluateConditionals();
  }
  IroDump_AfterPass("IRO_EvaluateConditionals");
}

// Hands on the pass's own report of a change, which decides whether CleanUp goes round again.
bool RunAndDump(bool (*pass)(), const char* name) {
  const bool changed = pass();
  IroDump_AfterPass(name);
  return changed;
}

// Repeats the passes until a whole round reports no change, since one pass can open work for
// another. A pass that reported a change every time would keep this loop from ending.
void CleanUp() {
  for (bool changed = true; changed;) {
    // Its result is not counted. Code cut off by a later pass of the round is still removed,
    // because that pass reports a change and so brings another round.
    if (options.deadcode) IRO_RemoveUnreachable();
    IroDump_AfterPass("IRO_RemoveUnreachable");
    changed = RunAndDump(IRO_RemoveRedundantJumps, "IRO_RemoveRedundantJumps");
    // Unlike ||, the |= runs its right side even when `changed` is already true, so no pass of the
    // round is skipped.
    changed |= RunAndDump(IRO_RemoveLabels, "IRO_RemoveLabels");
    changed |= RunAndDump(IRO_DoJumpChaining, "IRO_DoJumpChaining");
    changed |= RemoveDeadStores(options.lifetimes || options.deadstore);
    changed |= RunAndDump(IRO_EvaluateConditionals, "IRO_EvaluateConditionals");
  }
  IroDump_Log("\nAfter optimization\n");
  IroDump_FlowGraph();
}

}  // namespace

Statement* IrOptimizer_OptimizeFunction(ObjectRecord* function, Statement* head) {
  const bool optimizing = options.size || options.speed;
  // Assigning a fresh value resets every other field, so nothing carries over from the previous
  // function. It must come before BuildLinearCode, which sets flags in gIro.
  gIro = {.object = function};
  COptimizer_DumpStatements(head);
  IroDump_StartFunction();
  BuildLinearCode(head, optimizing);
  // For example, an unoptimized build with no log, on a target that does not follow linear order,
  // begins the check here and lets the rebuild supply the uses. An optimized build takes the other
  // branch.
  if (gIro.buildsWhileLinearizing && !gIro.takesOverTrees)
    IroVars_BeginUninitializedCheck();  // the rebuild notes the uses
  else
    IroVars_FindUninitialized();  // they are listed

  // The flow graph shows neither what assembly does nor the second return of setjmp.
  if (optimizing && !gIro.hasAssembly && !gIro.callsSetjmp) {
    // A function with assembly or setjmp skips only these two calls. It has still been simplified
    // by the IroMath steps and is rebuilt below.
    RunPasses();
    CleanUp();
  }

  head = IrOptimizer_RebuildStatements();
  // Then the rebuild's walk noted the uses of locals, in the code as it was linearized.
  IroVars_FinishUninitializedCheck();
  MemPool_TrimOptimizerPool();
  COptimizer_DumpStatements(head);
  return head;
}
