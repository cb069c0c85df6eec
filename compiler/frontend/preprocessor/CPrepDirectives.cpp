// The dispatch of directives, and those that need no file of their own.
#include "compiler/frontend/preprocessor/CPrepDirectives.h"

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepFiles.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"

namespace {

// CPrep_DoDirective sets this before it dispatches, because the handlers in the table are plain
// function pointers and take no arguments.
int32_t hashOffset;  // of the directive being read

void DoError() {
  CPrep_Error(ErrorCode::ErrorDirective);
  CError_ResetErrorLine();
  CPrep_SkipRestOfLine();
}

void DoWarning() {
  CPrep_Warning(ErrorCode::WarningDirective);
  CPrep_SkipRestOfLine();
}

bool Always() { return true; }
bool UnlessStrict() { return !gOptions.ANSI_strict; }

// A directive whose isAllowed fails is treated like an unknown name, so under ANSI_strict a
// #warning line ends as UndefinedDirective.
constexpr struct {
  std::string_view name;
  void (*handle)();
  bool (*isAllowed)() = Always;
} kDirectives[] = {
    {"define", [] { CPrep_DefineMacro(hashOffset); }},
    {"undef", CPrep_UndefineMacro},
    {"include", [] { CPrep_IncludeDirective(false); }},
    {"import", [] { CPrep_IncludeDirective(true); },
     [] { return gOptions.objective_c || UnlessStrict(); }},
    {"line", CPrep_LineDirective},
    {"pragma", CPrep_DoPragma},
    {"error", DoError},
    {"warning", DoWarning, UnlessStrict},
    {"ident", CPrep_SkipRestOfLine, UnlessStrict},
};

bool Dispatch(const NameEntry* name) {
  for (const auto& directive : kDirectives) {
    if (directive.name != name->Text() || !directive.isAllowed()) continue;
    directive.handle();
    return true;
  }
  // Conditionals are tried last. After each of them the text may be turned off, so the skipping is
  // done here once for all six.
  if (!CPrep_DoConditional(name)) return false;
  CPrep_SkipFalseBlock();
  return true;
}

}  // namespace

void CPrep_DoDirective() {
  // The parser may be anywhere, even in a tentative parse or an assembler body, and must not
  // notice.
  ScopedValue token(gToken);
  // The guards put the old values back on return, so a handler may change a guarded setting, as
  // #include and #line do with expandMacros, without restoring it.
  ScopedValue lineMode(gTokenizerMode.lineMode, false);
  ScopedValue assembler(gErrors.inAssemblerBody, false);
  ScopedValue expand(gReader.expandMacros, false);
  ScopedValue directive(gReader.inDirective, true);
  ErrorTrapSuspension untrapped;

  // Taken before the next token is read, while tokenStart still belongs to the '#'.
  hashOffset = int32_t(gReader.tokenStart - gReader.file->text);
  gReader.atLineStart = false;
  const TokenCode code = CPrep_DirectiveTokenNoExpand();
  // A '#' alone on its line is a valid directive that does nothing. It is an error only when the
  // text itself ends there.
  if (code == Token::EndOfInput) {
    if (Reader_AtTextEnd()) CPrep_Error(ErrorCode::UnexpectedEndOfFile);
  } else if (code != Token::Identifier || !Dispatch(gToken.name)) {
    CPrep_RejectLine(code, ErrorCode::UndefinedDirective);
  }
}

void CPrep_RejectLine(TokenCode found, ErrorCode code) {
  // A line that stops too soon gets its own message in place of the caller's.
  CPrep_Error(found == Token::EndOfInput ? ErrorCode::UnexpectedEndOfLine : code);
  CPrep_SkipRestOfLine();
}

NameEntry* CPrep_ExpectDirectiveName() {
  const TokenCode code = CPrep_DirectiveTokenNoExpand();
  if (code == Token::Identifier) return gToken.name;
  CPrep_RejectLine(code, ErrorCode::IdentifierExpected);
  return nullptr;
}
