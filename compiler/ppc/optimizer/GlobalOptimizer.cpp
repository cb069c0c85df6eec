// The global optimizer: the passes of each level, in their order.

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/Passes.h"
#include "compiler/ppc/optimizer/Loops.h"
#include "compiler/ppc/optimizer/Optimizations.h"

namespace {

constexpr bool kBasicMode = false;
constexpr bool kFullMode = true;

void Report(bool changed, std::string_view title) {
  if (changed) CodeGen_ListFunction(title);
}

// A pass that has changed something may have left copies behind.
void CleanUp(bool changed, std::string_view title) {
  if (changed) CopyPropagation_Run();
  Report(changed, title);
}

void RemoveRedundancy(bool fullMode) {
  Report(ValueNumbering_Run(fullMode), "AFTER VALUE NUMBERING");
  Report(CopyPropagation_Run(), "AFTER COPY PROPAGATION");
}

void GlobalOptimizer_RunLevel2() { RemoveRedundancy(kFullMode); }

void GlobalOptimizer_RunLevel3() {
  // Sharing constants and compares now would hide which loops are counted.
  RemoveRedundancy(kBasicMode);
  if (LoopTree loops = LoopDetection_FindLoops(); !loops.Empty()) {
    LoopInfo_SummarizeAll(loops);
    Report(CodeMotion_Run(loops), "AFTER CODE MOTION");
    LoopInfo_RecognizeCountedLoops(loops);
    CleanUp(StrengthReduction_Run(loops), "AFTER STRENGTH REDUCTION");
    CleanUp(LoopOptimization_Run(loops), "AFTER LOOP TRANSFORMATIONS");
  }
  Report(ConstantPropagation_Run(), "AFTER CONSTANT PROPAGATION");
  CleanUp(ValueNumbering_Run(kFullMode), "AFTER VALUE NUMBERING 2");
}

void GlobalOptimizer_RunLevel4() {
  GlobalOptimizer_RunLevel3();
  if (LoopTree loops = LoopDetection_FindLoops(); !loops.Empty()) {
    LoopInfo_SummarizeAll(loops);
    Report(CodeMotion_Run(loops), "AFTER CODE MOTION 2");
  }
  CleanUp(ValueNumbering_Run(kFullMode), "AFTER VALUE NUMBERING 3");
}

}  // namespace

void GlobalOptimizer_Optimize(ObjectRecord* function) {
  const bool schedules = gOptions.scheduling != SchedulingModel::Off;
  // Of the passes, only these read the predecessors, so selection leaves them to be found here.
  PCode_BuildPredecessors();
  PCode_RemoveUnreachableBlocks();
  CodeGen_ListFunction("BEFORE GLOBAL OPTIMIZATION");
  switch (gOptions.optimizationLevel) {
    case 2: GlobalOptimizer_RunLevel2(); break;
    case 3: GlobalOptimizer_RunLevel3(); break;
    case 4: GlobalOptimizer_RunLevel4(); break;
  }
  if (schedules) Scheduler_Function();
  Report(schedules, "AFTER INSTRUCTION SCHEDULING");
  Coloring_ColorRegisters();
  if (gOptions.peephole) Peephole_Function(function);
  if (schedules) Scheduler_Function();
  CodeGen_ListFunction("AFTER REGISTER COLORING");
}
