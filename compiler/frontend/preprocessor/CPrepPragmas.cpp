// #pragma. Most pragmas change the option block; the rest mark objects or belong to another module.
// A pragma that is not understood is skipped, with a warning if the user has asked for those.
#include <algorithm>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/BooleanPragmas.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepFiles.h"
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

constexpr int kMaxOptimizationLevel = 4;
constexpr int kMaxInlineDepth = 1024;
constexpr size_t kMaxSegmentNameLength = 254;

struct PragmaState {
  // What "reset" falls back on when an option has no recorded change left.
  CompilerOptions initial = {};
  std::vector<CompilerOptions> pushed;
  const char* precompileTarget = nullptr;

  // The values that pragmas replaced, oldest first. Every option with a history is one byte.
  struct Replaced {
    // The address of the member within gOptions, which identifies the option. It stays valid over
    // push and pop, since they assign to the same global block.
    const void* option;
    uint8_t value;
  };
  std::vector<Replaced> history;
};
PragmaState state;

template <class Value>
void SetOption(Value CompilerOptions::*option, Value value) {
  // The old value is recorded before it is overwritten, even if the new one is equal, so each "on"
  // or "off" is matched by one "reset".
  state.history.push_back({&(gOptions.*option), uint8_t(gOptions.*option)});
  gOptions.*option = value;
  BackEnd_OptionsChanged();
}

template <class Value>
void ResetOption(Value CompilerOptions::*option) {
  // Searches from the newest entry, so a reset undoes one change of this option. Starting from
  // off, "on" and "off" record off and on; the first reset then gives on, the second off, and a
  // third finds nothing and takes the initial value.
  const auto last = std::ranges::find(state.history.rbegin(), state.history.rend(),
                                      &(gOptions.*option), &PragmaState::Replaced::option);
  if (last == state.history.rend()) {
    gOptions.*option = state.initial.*option;
  } else {
    gOptions.*option = Value(last->value);
    // base() of a reverse iterator points one element further on, so the iterator is advanced
    // first to erase the entry found. Entries of other options keep their order.
    state.history.erase(std::next(last).base());
  }
  BackEnd_OptionsChanged();
}

// --- Reading the line

void Ignore() {
  // Skipping the rest, here and in the two functions below, keeps CPrep_DoPragma from also
  // complaining about what is left on the line.
  CPrep_WarnIllegalPragma();
  CPrep_SkipRestOfLine();
}

// Warns whether or not the user has asked for it.
void IgnoreLoudly(ErrorCode code = ErrorCode::IllegalPragma) {
  CPrep_Warning(code);
  CPrep_SkipRestOfLine();
}

void Reject(ErrorCode code) {
  CPrep_Error(code);
  CPrep_SkipRestOfLine();
}

// The text of the token just read when it is an identifier, else nothing.
std::string_view WordOf(TokenCode code) {
  // The empty result equals none of the words that handlers compare with, so they need no separate
  // test for other tokens.
  return code == Token::Identifier ? gToken.name->Text() : std::string_view();
}

std::string_view NextWord() { return WordOf(CPrep_DirectiveToken()); }

// Compares as unsigned, so a value with its top bit set is too large rather than negative. Both
// ends belong to the range.
bool IsIntegerBetween(uint64_t low, uint64_t high) {
  return gToken.intValue.Unsigned() >= low && gToken.intValue.Unsigned() <= high;
}

// --- Options

// "optimization_level" integer
void PragmaOptimizationLevel() {
  if (CPrep_DirectiveToken() != Token::IntConstant) return Ignore();
  if (!IsIntegerBetween(1, kMaxOptimizationLevel)) return Reject(ErrorCode::NumberOutOfRange);
  gOptions.optimizationLevel = uint8_t(gToken.intValue.Low());
}

// "scheduling" ("on" | "off" | "reset" | 601 | 603 | 604)
void PragmaScheduling() {
  using enum SchedulingModel;
  constexpr auto kOption = &CompilerOptions::scheduling;
  const TokenCode code = CPrep_DirectiveToken();
  if (code != Token::Identifier && code != Token::IntConstant) return Ignore();
  const std::string_view word = WordOf(code);
  // A word leaves this at 0, which matches no processor below, just as a number leaves the word
  // empty.
  const CInt64 processor = code == Token::IntConstant ? gToken.intValue : 0;
  if (word == "reset") return ResetOption(kOption);
  if (word == "off") return SetOption(kOption, Off);
  if (word == "on" || processor == 601) return SetOption(kOption, Ppc601);
  if (processor == 603) return SetOption(kOption, Ppc603);
  if (processor == 604) return SetOption(kOption, Ppc604);
  // An unknown word or number is an error, whereas a token of another kind was only ignored above.
  Reject(ErrorCode::IllegalPragma);
}

// "inline_depth" '(' ("smart" | integer) ')'
void PragmaInlineDepth() {
  if (CPrep_DirectiveToken() != '(') return Ignore();
  const TokenCode code = CPrep_DirectiveToken();
  if (WordOf(code) == "smart") {
    gOptions.inlineDepth = kInlineDepthSmart;
  } else if (code == Token::IntConstant && IsIntegerBetween(0, kMaxInlineDepth)) {
    // A depth of 0 is stored as its own constant, not as the number.
    gOptions.inlineDepth =
        gToken.intValue.IsZero() ? kInlineDepthNone : int16_t(gToken.intValue.Low());
  } else {
    return IgnoreLoudly();
  }
  // The depth is already set by now, so a missing ')' draws a warning but does not undo it.
  if (CPrep_DirectiveToken() != ')') return IgnoreLoudly(ErrorCode::RightParenExpected);
  if (CPrep_LineHasMore()) IgnoreLoudly(ErrorCode::EndOfLineExpected);
}

// "options" "align" '=' (mode | "reset")
void PragmaOptions() {
  // "native" depends on the target, so the table is built from kTarget instead of being a
  // constant.
  const std::pair<std::string_view, AlignMode> modes[] = {
      {"native", kTarget.nativeAlignMode},     {"mac68k", AlignMode::Mac68k},
      {"mac68k4byte", AlignMode::Mac68k4Byte}, {"power", AlignMode::Power},
      {"packed", AlignMode::Packed},
  };
  // The second token is read only if the first was "align".
  if (NextWord() != "align" || CPrep_DirectiveToken() != '=') return Ignore();
  const std::string_view word = NextWord();
  if (word == "reset") return ResetOption(&CompilerOptions::alignMode);
  for (auto [name, mode] : modes) {
    if (word == name) return SetOption(&CompilerOptions::alignMode, mode);
  }
  Ignore();
}

// Copies the whole option block. The history is not part of it, so a pop leaves the entries for
// "reset" as they are.
void PragmaPush() { state.pushed.push_back(gOptions); }

void PragmaPop() {
  if (state.pushed.empty()) return CPrep_Error(ErrorCode::PrecedingPushMissing);
  gOptions = state.pushed.back();
  state.pushed.pop_back();
  BackEnd_OptionsChanged();
}

// "once" ["on" | "off"]
void PragmaOnce() {
  if (!CPrep_LineHasMore()) return CPrep_ReadCurrentFileOnce();
  const std::string_view word = NextWord();
  if (word != "on" && word != "off") return Ignore();
  CPrep_ReadEveryFileOnce(word == "on");
}

// "segment" characters
void PragmaSegment() {
  if (!CPrep_LineHasMore()) return Ignore();
  std::string name;
  // Takes raw characters up to a blank or control character, so a segment name need not be an
  // identifier. The cast keeps characters above 127 from comparing as negative.
  for (SourceChar ch; uint8_t((ch = Reader_Peek()).c) > ' '; Reader_Consume(ch)) name += ch.c;
  if (name.empty() || name.size() > kMaxSegmentNameLength) return IgnoreLoudly();
  // The local string ends with this function, so the option refers to the interned name instead.
  gOptions.currentSegment = NameTable_Intern(name);
  BackEnd_SetSegment(gOptions.currentSegment);
}

// "precompile_target" string
void PragmaPrecompileTarget() {
  const TokenCode code = CPrep_DirectiveToken();
  if (code != Token::String) return CPrep_RejectLine(code, ErrorCode::PreprocessorSyntaxError);
  if (gToken.isPascalString) return Reject(ErrorCode::IllegalStringConstant);
  // Keeps the pointer and not a copy, so the characters must last until CPrep_GetPrecompileTarget
  // is used.
  state.precompileTarget = gToken.string.data;
}

// --- Objects

ObjectRecord* FindLocalVariable(const NameEntry* name) {
  // Searches outward from the current scope. A name bound to something other than a local variable
  // does not end the search.
  for (NameSpace* scope = gScope.nameSpace; scope; scope = scope->enclosing) {
    const ObjectList* bound = CScope_FindObjectList(scope, name);
    ObjectRecord* object = bound ? bound->object->TryAs<ObjectRecord>() : nullptr;
    if (object && object->dataKind == DataKind::Local) return object;
  }
  return nullptr;
}

// "unused" '(' identifier {',' identifier} ')'
void PragmaUnused() {
  if (gContext.preprocessOnly) return CPrep_SkipRestOfLine();
  if (!gScope.function || CPrep_DirectiveToken() != '(') return Ignore();
  TokenCode code;
  do {
    // A token that is not an identifier gives null without a lookup, as gToken.name would not
    // belong to it.
    ObjectRecord* variable = NextWord().empty() ? nullptr : FindLocalVariable(gToken.name);
    if (!variable) return Ignore();
    // Takes effect at once: in "unused(a, 5)" a is marked before the 5 causes the rest to be
    // ignored.
    variable->useFlags |= kUseReferenced;
  } while ((code = CPrep_DirectiveToken()) == ',');
  if (code != ')') Ignore();
}

// "overload" declaration ';'
void PragmaOverload() {
  if (gContext.preprocessOnly) return CPrep_SkipRestOfLine();
  // The parser starts from the current token, so the first one of the declaration must be read
  // before it is called.
  if (CPrep_NextToken() == Token::EndOfInput) return CPrep_Error(ErrorCode::UnexpectedEndOfLine);
  if (ObjectRecord* object = CParser_PragmaOverloadFunction()) {
    if (object->storage != StorageClass::None && object->storage != StorageClass::Extern) {
      CError_Error(ErrorCode::IllegalStorageClass);
    }
    object->qualifiers |= kQualOverload;
  } else {
    CError_Error(ErrorCode::IllegalPragma);
  }
  // Looks at the token on which the parser stopped and does not read another.
  if (gToken.code != ';') CPrep_RejectLine(gToken.code, ErrorCode::SemicolonExpected);
}

// Goes through everything bound to the name, such as a set of overloads. Entries that are not
// objects are passed over; an object that is neither data nor a function ends the walk, with those
// before it already marked.
bool MarkGlobalObjects(const ObjectList* bound, UseFlags flags) {
  for (; bound; bound = bound->next) {
    ObjectRecord* object = bound->object->TryAs<ObjectRecord>();
    if (!object) continue;
    if (object->dataKind != DataKind::Data && object->dataKind != DataKind::Function) return false;
    object->useFlags |= flags;
  }
  return true;
}

// "list" identifier {',' identifier}
void PragmaAttributeList(UseFlags flags) {
  if (gContext.preprocessOnly) return CPrep_SkipRestOfLine();
  // Set here because only the "list" form lets its names come from macros.
  gReader.expandMacros = true;
  TokenCode code;
  do {
    const ObjectList* bound =
        NextWord().empty() ? nullptr : CScope_FindObject(gGlobalNameSpace, gToken.name);
    if (!bound) return Ignore();
    if (!MarkGlobalObjects(bound, flags)) return IgnoreLoudly();
  } while ((code = CPrep_DirectiveToken()) == ',');
  if (code != Token::EndOfInput) Ignore();
}

// option ("on" | "off" | "reset" | list)
void PragmaOnOff(const BooleanPragma& pragma) {
  const std::string_view word = NextWord();
  if (word == "on" || word == "off") return SetOption(pragma.option, word == "on");
  if (word == "reset") return ResetOption(pragma.option);
  if (word == "list" && pragma.listFlags) return PragmaAttributeList(pragma.listFlags);
  Ignore();
}

// --- Dispatch

enum PragmaTrait : uint8_t { kExpands = 1, kTuning = 2 };

constexpr struct {
  std::string_view name;
  void (*handle)();
  uint8_t traits = 0;
} kPragmas[] = {
    {"optimization_level", PragmaOptimizationLevel, kTuning},
    {"scheduling", PragmaScheduling, kTuning},
    {"once", PragmaOnce},
    {"unused", PragmaUnused},
    {"inline_depth", PragmaInlineDepth},
    {"options", PragmaOptions},
    {"segment", PragmaSegment},
    {"push", PragmaPush},
    {"pop", PragmaPop},
    {"parameter", CMachine_PragmaParameter, kExpands},
    {"overload", PragmaOverload, kExpands},
    {"mark", CPrep_SkipRestOfLine},
    {"precompile_target", PragmaPrecompileTarget},
    {"exception_terminate", CException_HandlePragmaTerminate},
    {"exception_arrayinit", CException_HandlePragmaArrayInit},
    {"exception_magic", CException_HandlePragmaMagic},
    {"SOMReleaseOrder", CSOM_HandlePragmaReleaseOrder, kExpands},
    {"SOMClassVersion", CSOM_HandlePragmaClassVersion, kExpands},
    {"SOMMetaClass", CSOM_HandlePragmaMetaClass, kExpands},
    {"SOMCallStyle", CSOM_HandlePragmaCallStyle},
};

void Dispatch(NameEntry* name) {
  for (const auto& pragma : kPragmas) {
    if (pragma.name != name->Text() || (pragma.traits & kTuning && !kTarget.hasTuningPragmas))
      continue;
    gReader.expandMacros = pragma.traits & kExpands;
    return pragma.handle();
  }
  const BooleanPragma* boolean = CPrep_FindBooleanPragma(name->Text());
  // A read-only option cannot be set from source, so its name goes on to the back end like an
  // unknown one.
  if (boolean && !boolean->IsReadOnly()) return PragmaOnOff(*boolean);
  // Covers both calls below and is restored when the function returns.
  ScopedValue lineMode(gTokenizerMode.lineMode, true);
  BackEnd_DoPragma(name);
  CPrep_SkipRestOfLine();
}

}  // namespace

// gOptions must already hold the settings for the unit, because they are copied here as the target
// of "reset". The clearing comes first, or it would wipe that copy.
void CPrep_InitPragmas() {
  state = {};
  state.initial = gOptions;
}

void CPrep_DoPragma() {
  TokenBufferSuspension ownTokens;
  const TokenCode code = CPrep_DirectiveTokenNoExpand();
  if (code == Token::EndOfInput) return;
  if (code != Token::Identifier) return Ignore();
  Dispatch(gToken.name);
  CPrep_ExpectLineEnd();
}

// For handlers in other modules. At the end of the line it returns EndOfInput without reading on,
// and reports an error unless the operand is optional.
TokenCode CPrep_PragmaNextToken(bool optional) {
  if (CPrep_LineHasMore()) return CPrep_DirectiveToken();
  if (!optional) CPrep_Error(ErrorCode::UnexpectedEndOfLine);
  return Token::EndOfInput;
}

void CPrep_WarnIllegalPragma() {
  if (gOptions.warn_illpragma) CPrep_Warning(ErrorCode::IllegalPragma);
}

const char* CPrep_GetPrecompileTarget() { return state.precompileTarget; }
