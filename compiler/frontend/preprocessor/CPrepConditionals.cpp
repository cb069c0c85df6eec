// Conditional groups and the skipping of those that are false. A group is not bound to a file: it
// may be closed, and skipping may go on, in the including one.
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"

namespace {

constexpr int kMaxConditionalDepth = 64;

enum class Group : uint8_t {
  Taking,
  Waiting,  // no branch has been taken yet
  TakingElse,
  Done,  // a branch has been taken, or the whole group lies in skipped text
  SkippingElse,
};

struct ConditionalState {
  int depth = 0;
  Group current = Group::Taking;
  Group enclosing[kMaxConditionalDepth] = {};
};
ConditionalState state;

bool IsSkipping() { return state.current != Group::Taking && state.current != Group::TakingElse; }

void OpenGroup(bool (*condition)()) {
  if (state.depth == kMaxConditionalDepth) CPrep_Fatal(ErrorCode::IfNestingOverflow);
  const Group group = IsSkipping() ? Group::Done : condition() ? Group::Taking : Group::Waiting;
  state.enclosing[state.depth++] = std::exchange(state.current, group);
}

template <bool kWanted>
bool TestMacroName() {
  const NameEntry* name = CPrep_ExpectDirectiveName();
  CPrep_ExpectLineEnd();
  return name && (CPrep_FindMacro(name) != nullptr) == kWanted;
}

bool CanBranch() {
  if (state.depth > 0 && state.current != Group::TakingElse &&
      state.current != Group::SkippingElse) {
    return true;
  }
  CPrep_Error(ErrorCode::PrecedingIfMissing);
  return false;
}

void DoElif() {
  if (!CanBranch()) return;
  if (state.current != Group::Waiting) {
    state.current = Group::Done;
  } else if (CPrep_EvalIfExpression()) {
    state.current = Group::Taking;
  }
}

void CheckForLabel() {
  if (gOptions.ANSI_strict) CPrep_ExpectLineEnd();
}

void DoElse() {
  if (!CanBranch()) return;
  state.current = state.current == Group::Waiting ? Group::TakingElse : Group::SkippingElse;
  CheckForLabel();
}

void DoEndif() {
  if (state.depth == 0) return CPrep_Error(ErrorCode::PrecedingIfMissing);
  state.current = state.enclosing[--state.depth];
  CheckForLabel();
}

constexpr struct {
  std::string_view name;
  void (*handle)();
} kConditionals[] = {
    {"if", [] { OpenGroup(CPrep_EvalIfExpression); }},
    {"ifdef", [] { OpenGroup(TestMacroName<true>); }},
    {"ifndef", [] { OpenGroup(TestMacroName<false>); }},
    {"elif", DoElif},
    {"else", DoElse},
    {"endif", DoEndif},
};

// Moves to the start of the next line; false at the end of the main file.
bool NextLine() {
  if (!Reader_AtTextEnd()) {
    Reader_EndLine();
    return true;
  }
  ScopedValue acrossFiles(gReader.inDirective, false);
  return Reader_LeaveText();
}

bool TryConditionalLine() {
  gReader.pos = SkipWhile(gReader.pos, kBlank);
  if (*gReader.pos != '#' && !IsOfClass(*gReader.pos, kSlash | kRespelled)) return false;
  Reader_SkipSpace();
  return Reader_Accept('#') && CPrep_DirectiveTokenNoExpand() == Token::Identifier &&
         CPrep_DoConditional(gToken.name);
}

}  // namespace

void CPrep_InitConditionals() { state = {}; }

bool CPrep_InConditional() { return state.depth > 0; }

bool CPrep_DoConditional(const NameEntry* name) {
  for (const auto& conditional : kConditionals) {
    if (conditional.name != name->Text()) continue;
    conditional.handle();
    CPrep_SkipRestOfLine();
    return true;
  }
  return false;
}

void CPrep_SkipFalseBlock() {
  while (IsSkipping()) {
    if (!NextLine()) {
      CPrep_Error(ErrorCode::UnexpectedEndOfFile);
      state = {};
    } else if (!TryConditionalLine()) {
      CPrep_SkipRestOfLine();
    }
  }
}
