// #define and #undef. A body is stored in the form that expansion needs: comments and runs of space
// are one blank, parameters are numbered, and the operands of "##" stand side by side.
#include "compiler/frontend/preprocessor/CPrepMacros.h"

#include <algorithm>
#include <optional>
#include <span>

#include "common/support/ByteBuffer.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/symbolics/CBrowse.h"

namespace {

// Turns the rest of a #define line into a macro record bound to its name, and lets #undef clear
// that binding. CPrep_DefineMacro reads the name and any parameter list, then BodyEncoder writes
// the encoded body into this shared buffer. The encoded text is checked for size and compared with
// a visible earlier definition before anything is bound. The buffer is reused by the next #define,
// so a body that is kept must first be copied to the permanent pool.
ByteBuffer body;

struct ParameterList {
  NameEntry* names[kMaxMacroParameters];
  int count = 0;

  std::span<NameEntry* const> Names() const { return {names, size_t(count)}; }
};

// Returns false so that a caller can report and fail in one expression.
bool RejectParameters(TokenCode found) {
  CPrep_RejectLine(found, ErrorCode::IllegalArgumentList);
  return false;
}

// parameters: '(' [identifier {',' identifier}] ')'
bool ReadParameters(ParameterList& parameters) {
  // Read without expansion, because a parameter may have the same name as an existing macro.
  TokenCode code = CPrep_DirectiveTokenNoExpand();
  // An empty list leaves the count at 0, so only isFunctionLike tells "f()" from an object-like
  // macro.
  if (code == ')') return true;
  for (;; code = CPrep_DirectiveTokenNoExpand()) {
    // This also runs after a comma, so "(a,)" is rejected at the ')'.
    if (code != Token::Identifier) return RejectParameters(code);
    // Tested before the store: 64 names fill the array and a 65th is refused.
    if (parameters.count == kMaxMacroParameters) {
      CPrep_RejectLine(code, ErrorCode::TooManyMacroArguments);
      return false;
    }
    parameters.names[parameters.count++] = gToken.name;
    code = CPrep_DirectiveTokenNoExpand();
    if (code != ',') return code == ')' || RejectParameters(code);
  }
}

// Writes the rest of the line into `body`.
class BodyEncoder {
 public:
  // The span refers to the caller's list, which must outlive the encoder.
  explicit BodyEncoder(const ParameterList& parameters) : parameters_(parameters.Names()) {}

  // Returns whether the body holds names.
  bool Encode() {
    body.Clear();
    for (;;) {
      // Cleared before each skip, so that the flag speaks only of blanks in front of the coming
      // element.
      gReader.blankSeen = false;
      const SourceChar ch = Reader_SkipSpace();
      if (Reader_AtLineEnd(ch)) break;
      const Element element = EncodeElement(ch);
      // previous_ still describes the element before this one; EncodeElement relies on that too,
      // so it is updated last.
      if (previous_ == Element::Hash && element != Element::Stringized) RejectLoneHash();
      previous_ = element;
    }
    // A '#' or "##" that ends the line has no next element to expose it, so both are checked again
    // here.
    if (previous_ == Element::Hash) RejectLoneHash();
    if (previous_ == Element::Paste) CPrep_Error(ErrorCode::PreprocessorSyntaxError);
    if (previous_ != Element::None && Reader_AtTextEnd())
      CPrep_Error(ErrorCode::UnexpectedEndOfFile);
    return hasNames_;
  }

 private:
  enum class Element { None, Text, Parameter, Stringized, Hash, Paste };

  // A parameter's bytes: its operation, its number and a separator.
  static constexpr int kParameterSize = 3;

  // Outside strict ANSI mode a '#' without a parameter is accepted and stays in the body as
  // ordinary text.
  static void RejectLoneHash() {
    if (gOptions.ANSI_strict) CPrep_Error(ErrorCode::PreprocessorSyntaxError);
  }

  Element EncodeElement(SourceChar ch) {
    // Tested before the blank is written, so blanks in front of "##" vanish; the test on previous_
    // below drops those behind it.
    if (ch.c == '#' && CharAt(ch.next).c == '#') return EncodePaste(ch);
    if (gReader.blankSeen && previous_ != Element::None && previous_ != Element::Paste) {
      ByteBuffer_AppendByte(body, ' ');
    }
    if (IsOfClass(ch.c, kLetter)) return EncodeName(Reader_ScanName());
    if (IsOfClass(ch.c, kDigit)) {
      // Taken whole, so that a parameter named x is not replaced inside 0x1F.
      CopyNumber();
    } else if (IsOfClass(ch.c, kQuote)) {
      // Copied as a unit: parameter names and runs of blanks inside a literal stay as written.
      Reader_CopyLiteral(body);
    } else if (IsOfClass(ch.c, kControl) || ch.c == '\0') {
      Reader_Consume(ch);
      CPrep_Error(ErrorCode::IllegalToken);
    } else {
      Reader_Consume(ch);
      ByteBuffer_AppendByte(body, ch.c);
    }
    return ch.c == '#' ? Element::Hash : Element::Text;
  }

  Element EncodePaste(SourceChar first) {
    Reader_MoveTo(CharAt(first.next).next);
    if (previous_ == Element::None) CPrep_Error(ErrorCode::PreprocessorSyntaxError);
    if (previous_ == Element::Parameter) {
      // The parameter was written as an expanded one before "##" was seen. Its operation byte is
      // three from the end; it is changed and the final separator dropped. With a and b as
      // parameters 1 and 2, "a ## b" becomes separator, 2, 1, 2, 2, separator.
      body.data[body.size - kParameterSize] = kPastedArgument;
      ByteBuffer_Shrink(body, 1);
    }
    return Element::Paste;
  }

  Element EncodeName(const NameEntry* name) {
    hasNames_ = true;
    const auto parameter = std::ranges::find(parameters_, name);
    // An L directly before a quote belongs to the literal, even when a parameter is called L.
    const bool isWidePrefix = name->Text() == "L" && IsOfClass(Reader_Peek().c, kQuote);
    if (parameter == parameters_.end() || isWidePrefix) {
      ByteBuffer_AppendText(body, name->Text());
      return Element::Text;
    }
    const char number = char(parameter - parameters_.begin() + 1);
    if (previous_ == Element::Hash) {
      // Cuts off the '#' and a blank that may follow it, so "# x" and "#x" are stored alike.
      body.size = uint32_t(body.Text().rfind('#'));
      Append({kStringizedArgument, number});
      return Element::Stringized;
    }
    // No separator goes in front here, since one would part the operand from the text it is pasted
    // to.
    if (previous_ == Element::Paste) {
      Append({kPastedArgument, number, kMarkSeparator});
    } else {
      Append({kMarkSeparator, kExpandedArgument, number, kMarkSeparator});
    }
    return Element::Parameter;
  }

  // The letters in a number are not names.
  static void CopyNumber() {
    for (SourceChar ch; ch = Reader_Peek(), IsOfClass(ch.c, kLetter | kDigit) || ch.c == '.';) {
      Reader_Consume(ch);
      ByteBuffer_AppendByte(body, ch.c);
    }
  }

  static void Append(std::initializer_list<char> bytes) {
    ByteBuffer_Append(body, bytes.begin(), bytes.size());
  }

  std::span<NameEntry* const> parameters_;
  Element previous_ = Element::None;
  bool hasNames_ = false;
};

// Works on encoded bodies, so "f(a) a+1" and "f(b) b+1" have equal ones; their parameter names
// matter only without cpp_extensions. A predefined macro never counts as the same.
bool IsSameDefinition(const MacroRecord& old, bool isFunctionLike,
                      const ParameterList& parameters) {
  if (old.predefined || old.isFunctionLike != isFunctionLike) return false;
  if (old.parameterCount != parameters.count || old.Body() != body.Text()) return false;
  return gOptions.cpp_extensions ||
         std::equal(old.parameters, old.parameters + old.parameterCount, parameters.names);
}

void ReportRedefinition(const NameEntry* name) {
  if (gOptions.cpp_extensions) {
    CPrep_Warning(ErrorCode::MacroRedefined, name->Text());
  } else {
    CPrep_ErrorName(ErrorCode::MacroRedefined, name->Text());
  }
}

}  // namespace

MacroRecord* CPrep_NewMacro(NameEntry* name) {
  MacroRecord* macro = permanentPool.New<MacroRecord>();
  macro->name = name;
  macro->body = "";
  name->binding = macro;
  return macro;
}

// define: identifier [parameters] body
void CPrep_DefineMacro(int32_t directiveOffset) {
  NameEntry* name = CPrep_ExpectDirectiveName();
  if (!name) return;
  ParameterList parameters;
  const bool isFunctionLike = Reader_Accept('(');
  if (isFunctionLike && !ReadParameters(parameters)) return;
  const bool hasNames = BodyEncoder(parameters).Encode();
  // Leaves an earlier definition bound, and ensures that the length fits the 16-bit bodyLength.
  if (body.size > kMaxMacroTextSize) return CPrep_Error(ErrorCode::MacroTooComplex);

  // A predefined macro that is not visible is not found here, so it is replaced without a message.
  if (const MacroRecord* old = CPrep_FindMacro(name)) {
    if (IsSameDefinition(*old, isFunctionLike, parameters)) return;
    ReportRedefinition(name);
  }
  MacroRecord* macro = CPrep_NewMacro(name);
  macro->body = permanentPool.CopyText(body.Text());
  macro->bodyLength = uint16_t(body.size);
  macro->hasNames = hasNames;
  macro->isFunctionLike = isFunctionLike;
  macro->parameterCount = uint8_t(parameters.count);
  if (parameters.count > 0) {
    // The list read above is a local of this function, so the record needs its own copy.
    macro->parameters = permanentPool.NewArray<NameEntry*>(parameters.count);
    std::ranges::copy(parameters.Names(), macro->parameters);
  }
  if (CPrep_IsBrowsed(gReader.file)) {
    CBrowse_NewMacro(macro, gReader.file, directiveOffset, Reader_FileOffset() + 1);
  }
}

void CPrep_UndefineMacro() {
  NameEntry* name = CPrep_ExpectDirectiveName();
  if (!name) return;
  // Tests the binding itself, so predefined macros are unbound too, visible or not. The record
  // stays in its pool.
  if (std::exchange(name->binding, nullptr)) {
    CPrep_SkipRestOfLine();
  } else {
    CPrep_ExpectLineEnd();
  }
}
