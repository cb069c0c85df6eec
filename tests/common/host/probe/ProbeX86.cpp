// The probe's view of the x86 panel.
#include "compiler/x86/driver/X86Panels.h"
#include "tests/common/host/probe/Probe.h"

void Probe_ShowCodeGen(PluginContext& context) {
  // SHOW expects this name. The fields differ from the PowerPC panel's, so each target prints its
  // own list.
  X86CodeGenPanel panel;
  PluginHost_GetPanel(context, panel);
  SHOW(peephole), SHOW(machineCodeListing), SHOW(structAlignment), SHOW(symSymbolics);
  SHOW(codeViewSymbolics), SHOW(registerColoring), SHOW(intrinsics), SHOW(lineTrace);
}
