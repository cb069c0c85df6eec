// The start and the end of a unit, for SOM.

#include "compiler/frontend/som/SOMUnit.h"

#include "common/support/NameTable.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/target/BackEnd.h"

// Keeps the names that SOM uses and the unit's glue list, set up at the start and turned into
// stubs at the end unless a header is being precompiled.
SOMUnit gSOMUnit;

void CSOM_Init(bool fromPrecompiledHeader) {
  // The initializer reads the old list before the assignment replaces it.
  gSOMUnit = {.initName = NameTable_Intern("somInit"),
              .uninitName = NameTable_Intern("somUninit"),
              .environmentName = NameTable_Intern("Environment"),
              .selfName = NameTable_Intern("__somself"),
              .glue = fromPrecompiledHeader ? gSOMUnit.glue : nullptr};
}

void CSOM_GenerateGlue() {
  if (gContext.precompiling) return;
  for (const SOMGlue* glue = gSOMUnit.glue; glue; glue = glue->next) {
    BackEnd_GenerateSOMStub(glue->function, glue->routine, glue->classData, glue->offset);
  }
}
