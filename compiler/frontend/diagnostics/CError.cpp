// Fills in the texts of messages and decides which are shown. Only the first error of a source line
// is, since the others mostly follow from it. The host prints them and counts the errors.
#include "compiler/frontend/diagnostics/CError.h"

#include <span>
#include <string>
#include <utility>

#include "common/host/plugin/PluginHost.h"
#include "common/support/CDemangle.h"
#include "common/support/Text.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/Spelling.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrepPositions.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/templates/CTemplate.h"

// Turns a message code and its arguments into text and passes it to the host, or throws instead.
// An ordinary parser error first springs a set trap, then Formatter fills in the text, and Report
// picks the position, counts the message and lets Show send it unless the line already had an
// error. Preprocessor messages go through ReportAtCharacter, which looks at no trap. Fatal ones
// end in Abandon, whose UnitAbandoned passes through CError_Try, since that catches only
// TrappedError. All paths share gErrors and the file's own state, which CError_Init must reset
// before each unit.
ErrorState gErrors;
const char* gStackLimit;

namespace {

// A parser that has this many messages suppressed on one line is taken to be stuck.
constexpr int kMaxRepeats = 50;

// Numbers the host gets for messages that have no ErrorCode.
constexpr int kInternalErrorNumber = 1;
constexpr int kOutOfRegistersNumber = 2;
constexpr int kLimitExceededNumber = 3;
constexpr size_t kMaxDemangledSize = 256;

// The line is the reader's lineCount when an error was last shown, and -1 stands for none.
struct ReportState {
  int32_t lastErrorLine = -1;
  int repeatCount = 0;
  TokenRecord savedPosition = {};  // unset while it has no file
};
ReportState state;

// CError_QualifierError reports in this order. With const and volatile both misplaced on one line,
// both errors are counted but only the one for const is normally shown.
constexpr std::pair<Qualifiers, const char*> kQualifierWords[] = {
    {kQualConst, "const"},
    {kQualVolatile, "volatile"},
    {kQualAsm, "asm"},
    {kQualPascal, "pascal"},
    {kQualInline, "inline"},
    {kQualReference, "& reference type"},
    {kQualExplicit, "explicit"},
    {kQualMutable, "mutable"},
    {kQualVirtual, "virtual"},
    {kQualFriend, "friend"},
    {kQualIn, "in"},
    {kQualOut, "out"},
    {kQualInOut, "inout"},
    {kQualByCopy, "bycopy"},
    {kQualByRef, "byref"},
    {kQualOneWay, "oneway"},
    {kQualThread, "__declspec(thread)"},
    {kQualCdecl, "__cdecl"},
    {kQualStdcall, "__stdcall"},
    {kQualFastcall, "__fastcall"},
    {kQualDllImport, "__declspec(dllimport)"},
    {kQualDllExport, "__declspec(dllexport)"},
};

// --- Texts

std::string_view PlainText(ErrorCode code) {
  const char* text = CError_GetMessageText(code);
  CError_Assert(text);
  return text;
}

class Formatter {
 public:
  explicit Formatter(std::span<const ErrorArgument> arguments)
      : next_(arguments.data()), end_(next_ + arguments.size()) {}

  std::string Format(ErrorCode code) {
    const std::string_view format = PlainText(code);
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] == '%') {
        // Steps over the directive letter too, so that the loop doesn't copy it as text.
        FillDirective(format[++i]);
      } else {
        text_ += format[i];
      }
    }
    // Inside a template instance the position alone doesn't tell which instance failed, so every
    // formatted message names it.
    if (const ClassType* instance = CTemplate_CurrentInstanceClass()) {
      CError_AppendType(text_ += "\n(instantiating: '", instance, 0);
      text_ += "')";
    }
    return std::move(text_);
  }

 private:
  using Kind = ErrorArgument::Kind;

  bool NextIs(Kind kind) const { return next_ != end_ && next_->kind == kind; }

  template <class Record>
  const Record* Take(Kind kind) {
    // The record is an untyped pointer, so this check of the kind is all that makes the cast
    // valid.
    CError_Assert(NextIs(kind));
    return static_cast<const Record*>(next_++->record);
  }

  std::string_view TakeText() {
    if (NextIs(Kind::Text)) {
      // The length must be read before Take moves next_ on to the following argument.
      const size_t size = next_->bits;
      return {Take<char>(Kind::Text), size};
    }
    const NameEntry* name = Take<NameEntry>(Kind::Name);
    return name ? name->Text() : "";
  }

  void FillDirective(char directive) {
    switch (directive) {
      case 'u': text_ += TakeText(); break;
      case 'o': CError_AppendObjectName(text_, Take<ObjectRecord>(Kind::Object)); break;
      case 'm': CError_AppendMethodName(text_, Take<ObjCMethod>(Kind::Method)); break;
      case 't': {
        const TypeRecord* type = Take<TypeRecord>(Kind::Type);
        // Qualifiers are taken only if they directly follow the type. Left in place, they would
        // make the next directive fail its kind check.
        CError_AppendType(text_, type, NextIs(Kind::Qualifiers) ? Qualifiers(next_++->bits) : 0);
        break;
      }
      case 'n': {
        char name[kMaxDemangledSize];
        CDemangle_Name(TakeText(), name, sizeof name);
        text_ += name;
        break;
      }
      // There is no escape for a percent sign: '%%' ends here as well.
      default: CError_InternalError();
    }
  }

  const ErrorArgument* next_;
  const ErrorArgument* end_;
  std::string text_;
};

void AppendCandidate(std::string& text, const ObjectBase* candidate) {
  if (const auto* object = candidate->TryAs<ObjectRecord>()) {
    CError_AppendObjectName(text += "\n'", object);
    text += '\'';
  }
}

void AppendCandidates(std::string& text, const ObjectList* candidates) {
  for (; candidates; candidates = candidates->next) AppendCandidate(text, candidates->object);
}

void AppendCall(std::string& text, const ObjectList* candidates, const ExprList* arguments) {
  // The name comes from the first candidate alone. If there is none, or it is not an ObjectRecord,
  // just the parenthesised argument types are written.
  if (const auto* callee = candidates ? candidates->object->TryAs<ObjectRecord>() : nullptr) {
    const auto* type = callee->type->TryAs<FunctionType>();
    CError_AppendUnqualifiedName(text, callee->nameSpace, callee->name, type);
    // The leading argument is then the flag, so it is left out: flag, int, char is shown as (int,
    // char).
    if (type && CError_TakesVirtualBaseFlag(type) && arguments) arguments = arguments->next;
  }
  text += '(';
  for (; arguments; arguments = arguments->next) {
    CError_AppendType(text, arguments->expr->type,
                      arguments->expr->flags & (kExprConst | kExprVolatile));
    if (arguments->next) text += ", ";
  }
  text += ')';
}

// --- Reporting

[[noreturn]] void Abandon() { throw UnitAbandoned(); }

// The token that the parser's next message is about; one without a file when none has been read.
TokenRecord TakeParserPosition() {
  // A saved position serves one message. Report takes it even when the message is then suppressed,
  // so it can't misplace a later one.
  const TokenRecord saved = std::exchange(state.savedPosition, {});
  return saved.file ? saved : *CPrep_CurrentToken();
}

void CountMessage(MessageLevel level) {
  // Runs before any suppression, so hidden messages count too.
  if (level == MessageLevel::Error || gOptions.warning_errors) ++gErrors.errorCount;
}

bool IsSuppressed() { return gReader.lineCount == state.lastErrorLine && !gErrors.inAssemblerBody; }

// Shows a message at a token or, when that has no file, at the current character.
void Show(int number, std::string_view text, MessageLevel level, const TokenRecord& token) {
  // Tests the level before warning_errors raises it. A warning turned into an error therefore
  // fails the unit but doesn't silence the rest of its line.
  if (level == MessageLevel::Error) {
    state.lastErrorLine = gReader.lineCount;
    state.repeatCount = 0;
  }
  if (gOptions.warning_errors) level = MessageLevel::Error;
  if (level == MessageLevel::Error) gErrors.errorsOccurred = true;
  MessagePlace place;
  if (gReader.file) place = CPrep_GetErrorPosition(token.file ? &token : nullptr);
  // Any status but Ok from the host gives up the unit.
  if (PluginHost_ReportMessage(*gContext.host, gReader.file ? &place.position : nullptr, text,
                               place.sourceLine, level, number) != PluginStatus::Ok) {
    Abandon();
  }
}

// A message of the parser. One that keeps failing at the same place is moved on by a token.
void Report(ErrorCode code, std::string_view text, MessageLevel level = MessageLevel::Error) {
  const TokenRecord position = TakeParserPosition();
  CountMessage(level);
  if (!IsSuppressed()) return Show(int(code), text, level, position);
  // Suppressed messages 1 to 50 see counts 0 to 49 and return. The 51st sees 50, resets the count
  // and steps over a token, so a parser looping on one token gets moving again.
  if (state.repeatCount++ < kMaxRepeats) return;
  state.repeatCount = 0;
  if (CPrep_NextToken() == Token::EndOfInput) CError_AbortAtEndOfFile();
}

// A message of the preprocessor. It ignores traps, since tokens that are rewound are not scanned
// again.
void ReportAtCharacter(ErrorCode code, std::string_view name, MessageLevel level) {
  CountMessage(level);
  if (gReader.lineCount == state.lastErrorLine) return;
  // Passed even if the text has no directive, as Format ignores arguments left over.
  const ErrorArgument arguments[] = {name};
  Show(int(code), Formatter(arguments).Format(code), level, {});
}

void SpringTrap() {
  if (!gErrors.trapSet) return;
  // The position was meant for the error being dropped. Kept, it would misplace the first message
  // after the rewind.
  state.savedPosition = {};
  throw TrappedError();
}

// Goes straight to Show, so neither a trap nor an earlier error on the line holds the message
// back.
[[noreturn]] void ReportAndAbandon(int number, std::string_view text) {
  Show(number, text, MessageLevel::Error, TakeParserPosition());
  Abandon();
}

}  // namespace

void CError_Init() {
  gErrors = {};
  state = {};
}

void CError_SetErrorPosition(const TokenRecord* token) {
  state.savedPosition = token ? *token : TokenRecord{};
}

void CError_ResetErrorLine() { state.lastErrorLine = -1; }

void CError_Error(ErrorCode code, ErrorArguments arguments) {
  SpringTrap();
  Report(code, Formatter(arguments).Format(code));
  // Must come last, as control may resume at the assembler's recovery point instead of returning
  // here.
  if (gErrors.inAssemblerBody) BackEnd_AsmErrorRecovery();
}

void CError_Warning(ErrorCode code, ErrorArguments arguments) {
  // Nothing is thrown, so the attempt goes on, but a position set for this warning is discarded.
  if (gErrors.trapSet) return CError_SetErrorPosition(nullptr);
  Report(code, Formatter(arguments).Format(code), MessageLevel::Warning);
}

void CError_ErrorSkip(ErrorCode code) {
  SpringTrap();
  Report(code, PlainText(code));
  // Read after Report, which may itself have stepped over a token.
  const TokenCode at = gToken.code;
  // These tokens end an enclosing construct, whose parser still needs them. In `int a[3;` the
  // missing ']' is reported and ';' stays to end the declaration.
  if (at != ';' && at != ')' && at != '}' && at != ',' && at != ']') CPrep_NextToken();
}

void CError_ErrorTerm(ErrorCode code) {
  // The line's earlier error has already set errorsOccurred, so the unit fails without a second
  // message.
  if (IsSuppressed()) Abandon();
  ReportAndAbandon(int(code), PlainText(code));
}

void CError_OverloadError(ErrorCode code, const ObjectList* candidates, const ExprList* arguments) {
  SpringTrap();
  std::string text;
  for (char c : PlainText(code)) {
    // The call replaces each '*' of the text; percent directives are not expanded here.
    if (c == '*') {
      AppendCall(text, candidates, arguments);
    } else {
      text += c;
    }
  }
  AppendCandidates(text, candidates);
  Report(code, text);
}

void CError_AmbiguousError(const ObjectRecord* object, const ObjectList* candidates) {
  SpringTrap();
  std::string text(PlainText(ErrorCode::AmbiguousOverload));
  if (object) AppendCandidate(text, object);
  AppendCandidates(text, candidates);
  Report(ErrorCode::AmbiguousOverload, text);
}

void CError_AbstractClassError(ClassType* type) {
  const ObjectRecord* function = CClass_FindPureVirtualFunction(type);
  // Callers must pass a class that has a pure virtual function; any other is an internal error.
  CError_Assert(function);
  CError_Error(ErrorCode::IllegalUseOfAbstractClass, function);
}

bool CError_QualifierError(Qualifiers qualifiers) {
  if (!qualifiers) return false;
  bool named = false;
  for (auto [bit, word] : kQualifierWords) {
    if (!(qualifiers & bit)) continue;
    CError_Error(ErrorCode::IllegalUseOf, word);
    named = true;
  }
  // Bits without a word in the table get this general message, but only if no other bit was named.
  if (qualifiers && !named) CError_Error(ErrorCode::IllegalTypeQualifiers);
  return qualifiers != 0;
}

void CError_InternalError(std::source_location where) {
  const std::string_view path = where.file_name();
  // Without a '/', rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
  std::string module(path.substr(path.rfind('/') + 1));
  // Turns CError.cpp into CError. Without a dot, min limits npos to the size, so nothing is
  // erased; erase(npos) would throw.
  module.erase(std::min(module.rfind('.'), module.size()));
  ReportAndAbandon(kInternalErrorNumber,
                   Text_Format(GeneralMessage::kInternalError, module.c_str(), int(where.line())));
}

void CError_NestingTooDeep() { CError_ErrorTerm(ErrorCode::FunctionNestingTooComplex); }

void CError_OutOfRegisters() {
  ReportAndAbandon(kOutOfRegistersNumber, GeneralMessage::kOutOfRegisters);
}

void CError_LimitExceeded(const char* text) { ReportAndAbandon(kLimitExceededNumber, text); }

void CError_OutOfMemory() {
  // No text is built here, as that could itself need memory.
  gErrors.outOfMemory = true;
  Abandon();
}

void CError_UserBreak() { Abandon(); }

void CError_CannotOpenMainFile() {
  CError_ReportGeneral(GeneralMessage::kCannotOpenMainFile);
  Abandon();
}

void CError_AbortAtEndOfFile() {
  CError_ReportGeneral(GeneralMessage::kAbortedAtEndOfFile);
  Abandon();
}

void CError_ReportGeneral(const char* text) {
  // Set by hand because Show is bypassed. The host's status is ignored, and callers that must stop
  // abandon the unit themselves.
  gErrors.errorsOccurred = true;
  PluginHost_ReportMessage(*gContext.host, nullptr, text, {}, MessageLevel::Error, 0);
}

void CPrep_Error(ErrorCode code) {
  // The end of a macro expansion, or of anything before the text's real end, is reported as an
  // illegal token instead.
  const bool inputGoesOn = gReader.expansionDepth > 0 || !Reader_AtTextEnd();
  CPrep_ErrorName(
      code == ErrorCode::UnexpectedEndOfFile && inputGoesOn ? ErrorCode::IllegalToken : code, {});
}

void CPrep_ErrorName(ErrorCode code, std::string_view name) {
  ReportAtCharacter(code, name, MessageLevel::Error);
}

void CPrep_Warning(ErrorCode code, std::string_view name) {
  ReportAtCharacter(code, name, MessageLevel::Warning);
}

void CPrep_Fatal(ErrorCode code) {
  CPrep_Error(code);
  // Abandons even when the line's earlier error kept this message from being shown.
  Abandon();
}
