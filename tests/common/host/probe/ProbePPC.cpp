// The probe's view of the PowerPC panel.
#include "compiler/ppc/driver/PPCPanels.h"
#include "tests/common/host/probe/Probe.h"

// The x86 probe defines the same function, so a program links one of the two.
void Probe_ShowCodeGen(PluginContext& context) {
  PPCCodeGenPanel panel;
  PluginHost_GetPanel(context, panel);
  SHOW(structAlignment), SHOW(readOnlyStrings), SHOW(tocData), SHOW(fpContract), SHOW(profile);
  SHOW(traceback), SHOW(peephole), SHOW(globalOptimizer), SHOW(optimizationLevel), SHOW(scheduling);
  // Printed without SHOW, because the label differs from the field's name.
  std::printf("smallCode=%d\n", panel.optimizeForSize);
}
