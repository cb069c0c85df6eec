// The small hooks of the x86 code generator, and those for which it has nothing to do.
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/optimizer/COptimizer.h"
#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/object/SourceText.h"
#include "compiler/x86/object/SymRecords.h"

void BackEnd_InitUnit() { Asm_InitUnit(); }

void BackEnd_TermUnit() {
  COptimizer_Cleanup();
  SourceText_Reset();
}

void BackEnd_SetSourceFile(NameEntry* path, uint32_t modificationTime, bool) {
  COFF_SetSourceFile(path);
  Sym_SourceFile(path, modificationTime);
}

// Reports an error for whatever declspec arrives and leaves the declaration untouched.
void BackEnd_ParseDeclspec(NameEntry*, DeclInfo&) {
  CError_Error(ErrorCode::IllegalTypeQualifiers);
}

void BackEnd_DoPragma(NameEntry*) {
  CPrep_WarnIllegalPragma();
  CPrep_SkipRestOfLine();
}

void BackEnd_Cleanup() {}
void BackEnd_OptionsChanged() {}
void BackEnd_BeginDeferredFunction() {}
void BackEnd_SetSegment(NameEntry*) {}
void BackEnd_AdjustStaticStorage(ObjectRecord*) {}
