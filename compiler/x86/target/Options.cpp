// The options that the x86 code generation panel sets, and the extensions that start on.
#include "common/host/plugin/PluginHost.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/x86/driver/X86Panels.h"

void BackEnd_SetupOptions() {
  X86CodeGenPanel panel;
  PluginHost_GetPanel(*gContext.host, panel);
  gOptions.cpp_extensions = true;
  gOptions.dollar_identifiers = true;
  gOptions.peephole = panel.peephole;
  gOptions.machineCodeListing = panel.machineCodeListing;
  gOptions.alignMode = AlignMode(int(AlignMode::Cap1) + panel.structAlignment);
  gOptions.symRecords = panel.symSymbolics;
  gOptions.codeViewRecords = panel.codeViewSymbolics;
  gOptions.registerColoring = panel.registerColoring;
  gOptions.intrinsics = panel.intrinsics;
}
