// The options that the PowerPC code generation panel sets.
#include "common/host/plugin/PluginHost.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/ppc/driver/PPCPanels.h"

// Copies the panel into the global options, so the host in gContext must be set before the call.
void BackEnd_SetupOptions() {
  PPCCodeGenPanel panel;
  PluginHost_GetPanel(*gContext.host, panel);
  // The panel's number is cast unchecked, so its choices must be numbered like the enumerators.
  gOptions.alignMode = AlignMode(panel.structAlignment);
  gOptions.readonly_strings = panel.readOnlyStrings;
  gOptions.toc_data = panel.tocData;
  gOptions.fp_contract = panel.fpContract;
  gOptions.profile = panel.profile;
  gOptions.traceback = panel.traceback;
  gOptions.peephole = panel.peephole;
  gOptions.global_optimizer = panel.globalOptimizer;
  // The panel counts from 0 and the options from 1, so a setting of 0 becomes level 1.
  gOptions.optimizationLevel = panel.optimizationLevel + 1;
  gOptions.scheduling = SchedulingModel(panel.scheduling);
  gOptions.optimize_for_size = panel.optimizeForSize;
}
