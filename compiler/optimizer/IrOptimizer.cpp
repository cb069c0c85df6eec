// The driver: a function's statements become linear code, and are rebuilt from it.

#include "compiler/optimizer/IrOptimizer.h"

#include "common/support/MemPool.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroVars.h"

Statement* IrOptimizer_OptimizeFunction(ObjectRecord* function, Statement* head) {
  gIro = {.object = function};
  IroDump_StartFunction();
  IrOptimizer_SplitStatements(head);
  IrOptimizer_LinearizeFunction(head);
  IroFlowgraph_Build();
  IroDump_FlowGraph();
  IroUtil_CollectVars();
  IroDump_Variables();
  IroVars_FindUninitialized();
  IrOptimizer_WeightLocalUses();
  head = IrOptimizer_RebuildStatements();
  MemPool_ResetOptimizerPool();
  return head;
}
