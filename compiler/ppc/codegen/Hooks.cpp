// The small hooks of the PowerPC code generator: its one pragma, its one __declspec word, and those
// for which it has nothing to do.

#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/DeclInfo.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/ppc/codegen/TOC.h"

void BackEnd_InitUnit() {}
void BackEnd_TermUnit() {}
void BackEnd_Cleanup() {}
void BackEnd_OptionsChanged() {}
void BackEnd_BeginDeferredFunction() {}

void BackEnd_ParseDeclspec(NameEntry* word, DeclInfo& declaration) {
  if (word->Text() == "__private_extern")
    declaration.linkage = kUseInternal;
  else
    CError_Error(ErrorCode::IllegalTypeQualifiers);
}

// #pragma tvectors (on | off)
void BackEnd_DoPragma(NameEntry* name) {
  if (name->Text() != "tvectors") {
    CPrep_WarnIllegalPragma();
    CPrep_SkipRestOfLine();
    return;
  }
  const bool hasWord = CPrep_PragmaNextToken(true) == Token::Identifier;
  const std::string_view word = hasWord ? gToken.name->Text() : "";
  if (word == "on" || word == "off") {
    TOC_SetTransitionVectors(word == "on");
    CPrep_ExpectLineEnd();
  } else {
    CPrep_Error(ErrorCode::IllegalPragma);
    CPrep_SkipRestOfLine();
  }
}
