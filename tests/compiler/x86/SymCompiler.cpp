// Makes a kzccx86 whose code generation panel asks for SYM records, which no option does.
#define BackEnd_SetupOptions SetupOptionsFromPanel
#include "compiler/x86/target/Options.cpp"
#undef BackEnd_SetupOptions

void BackEnd_SetupOptions() {
  SetupOptionsFromPanel();
  gOptions.symRecords = true;
}
