// Macro expansion. An invocation's replacement is pushed on the reader's stack and rescanned; each
// invocation found in it pushes its own replacement in turn, and takes its arguments from the
// enclosing texts when its own text ends first. What is left over is the expansion.
//
// All stages write to the end of one buffer and take their part off again, so an expansion that is
// under way needs no allocation but a copy in the scratch pool.
#include <algorithm>

#include "common/support/ByteBuffer.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"

namespace {

// Macros that throw their arguments away can do work without end while every text stays small.
constexpr size_t kMaxWork = 64 << 20;
constexpr size_t kWorkPerInvocation = 16;

ByteBuffer out;
size_t work;         // for the outermost invocation, in bytes
uint32_t namesLeft;  // macro names that rescanning has left as they stand, not being invoked

// Thrown once an error is reported; the outermost invocation then expands to nothing.
struct ExpansionFailed {};

[[noreturn]] void Fail(ErrorCode code) {
  CPrep_Error(code);
  throw ExpansionFailed();
}

// The part of the buffer that one stage has written.
class Stage {
 public:
  uint32_t Start() const { return start_; }
  uint32_t Size() const { return out.size - start_; }

  void CheckSize() const {
    if (Size() > kMaxMacroTextSize) Fail(ErrorCode::MacroTooComplex);
  }

  // Moves the text to the scratch pool.
  std::string_view Finish() const {
    CheckSize();
    const std::string_view text = out.Text().substr(start_);
    work += text.size();
    out.size = start_;
    return {scratchPool.CopyText(text), text.size()};
  }

 private:
  uint32_t start_ = out.size;
};

void Write(char c) { ByteBuffer_AppendByte(out, c); }
void Write(const char* start, const char* end) { ByteBuffer_Append(out, start, end - start); }

// Keeps the next token apart from the last one of this stage.
void Separate(const Stage& stage) {
  if (stage.Size() == 0) return;
  const char last = out.Text().back();
  if (last != ' ' && last != kMarkSeparator) Write(kMarkSeparator);
}

// These find the end of a token in one of the preprocessor's own texts, which have no splices.

const char* LiteralEnd(const char* p) {
  const char quote = *p++;
  for (; *p && *p != quote; ++p) {
    if (*p == '\\' && p[1]) ++p;
  }
  return *p ? p + 1 : p;
}

const char* WordEnd(const char* p, char extraLetter) {
  for (;; ++p) {
    p = SkipWhile(p, kLetter | kDigit);
    if (*p != extraLetter) return p;
  }
}

const char* NameEnd(const char* p) { return WordEnd(p, gOptions.dollar_identifiers ? '$' : '_'); }

// --- Arguments

struct Argument {
  std::string_view written;
  bool isExpanded;
  bool holdsMacroNames;    // the expansion names a macro that another rescan could expand
  uint32_t expandedStart;  // in the buffer
  uint32_t expandedSize;
};

// Goes on after the end of a line or a text inside an invocation.
void CrossLineEnd() {
  if (Reader_AtTextEnd()) {
    if (Reader_LeaveText()) return;
    Fail(ErrorCode::UnexpectedEndOfFile);
  }
  if (gReader.inDirective) Fail(ErrorCode::UnexpectedEndOfLine);
  Reader_EndLine();
}

void ExpectInInvocation(char c, ErrorCode otherwise) {
  // Mostly the character is next, and none of space, splices or line ends comes first.
  if (*gReader.pos == c) [[likely]] {
    ++gReader.pos;
    return;
  }
  while (Reader_AtLineEnd(Reader_SkipSpace())) CrossLineEnd();
  if (!Reader_Accept(c)) Fail(otherwise);
}

// Skips what lies between two tokens of an argument; returns the byte that stands for it, or 0.
char SkipGap() {
  for (char gap = 0;;) {
    const SourceChar ch = Reader_Peek();
    if (!IsOfClass(ch.c, kBlank | kSlash | kEndsLine | kControl)) return gap;
    if (IsOfClass(ch.c, kBlank)) {
      gReader.pos = SkipWhile(ch.next, kBlank);
      gap = ' ';
    } else if (ch.c == '/') {
      if (!Reader_SkipComment(ch)) return gap;
      gap = ' ';
    } else if (Reader_AtLineEnd(ch)) {
      CrossLineEnd();
      if (gap != ' ') gap = ch.c == '\r' ? ' ' : kMarkSeparator;
    } else if (gReader.expansionDepth == 0) {
      Reader_Consume(ch);
      CPrep_Error(ErrorCode::IllegalToken);
    } else if (ch.c == kMarkSeparator) {
      Reader_Consume(ch);
      if (!gap) gap = kMarkSeparator;
    } else {
      return gap;
    }
  }
}

// Reads up to the next ',' or ')' outside parentheses, without the space at either end.
std::string_view ReadArgument() {
  const Stage stage;
  for (int depth = 0;; stage.CheckSize()) {
    const char gap = SkipGap();
    const SourceChar ch = Reader_Peek();
    if (depth == 0 && (ch.c == ',' || ch.c == ')')) return stage.Finish();
    if (gap && stage.Size() > 0) Write(gap);
    if (IsOfClass(ch.c, kQuote)) {
      Reader_CopyLiteral(out);
    } else if (IsOfClass(ch.c, kLetter | kDigit)) {
      gReader.pos = SkipWhile(ch.next, kLetter | kDigit);
      Write(ch.Start(), gReader.pos);
    } else {
      depth += (ch.c == '(') - (ch.c == ')');
      Reader_Consume(ch);
      Write(ch.c);
    }
  }
}

// arguments: '(' [argument {',' argument}] ')'
Argument* ReadArguments(int count) {
  Argument* arguments = scratchPool.NewArray<Argument>(count);
  work += count * sizeof(Argument);
  ExpectInInvocation('(', ErrorCode::LeftParenExpected);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !Reader_Accept(',')) Fail(ErrorCode::CommaExpected);
    arguments[i].written = ReadArgument();
  }
  ExpectInInvocation(')', ErrorCode::RightParenExpected);
  return arguments;
}

// --- Substitution

void Rescan(int baseDepth);

// Writes the argument's expansion; true when it names a macro that another rescan could expand.
bool WriteExpanded(Argument& argument) {
  if (argument.isExpanded) {
    if (argument.expandedSize == 0) return argument.holdsMacroNames;
    uint8_t* copy = ByteBuffer_Extend(out, argument.expandedSize);
    std::memcpy(copy, out.data + argument.expandedStart, argument.expandedSize);
    return argument.holdsMacroNames;
  }
  const Stage stage;
  const uint32_t namesBefore = namesLeft;
  CPrep_PushExpansion(argument.written, nullptr, true);
  Rescan(gReader.expansionDepth - 1);
  argument = {argument.written, true, namesLeft != namesBefore, stage.Start(), stage.Size()};
  return argument.holdsMacroNames;
}

// Whether a stretch of a body holds a name, outside its numbers and literals.
bool HoldsName(const char* p, const char* end) {
  while (p != end) {
    if (IsOfClass(*p, kLetter)) return true;
    p = IsOfClass(*p, kDigit) ? WordEnd(p, '.') : IsOfClass(*p, kQuote) ? LiteralEnd(p) : p + 1;
  }
  return false;
}

// A pasted name is a new name, so it may be expanded again.
void WritePasted(std::string_view text) {
  for (const char* p = text.begin(); p != text.end();) {
    const char* next = IsOfClass(*p, kQuote) ? LiteralEnd(p) : p + 1;
    if (*p != kMarkNoExpand) Write(p, next);
    p = next;
  }
}

void WriteStringized(std::string_view text) {
  Write('"');
  for (const char* p = text.begin(); p != text.end();) {
    if (!IsOfClass(*p, kQuote)) {
      if (!IsOfClass(*p, kControl)) Write(*p);
      ++p;
      continue;
    }
    for (const char* end = LiteralEnd(p); p != end; ++p) {
      if (*p == '"' || *p == '\\') Write('\\');
      Write(*p);
    }
  }
  Write('"');
}

// The body with the arguments in place. Where it is asked, `holdsMacroNames` becomes false when
// nothing in the text could be expanded: the body names nothing but its parameters, nothing is
// pasted, and the expansions of the arguments name no macro.
std::string_view Substitute(const MacroRecord& macro, Argument* arguments, bool* holdsMacroNames) {
  const Stage stage;
  bool holdsNames = !holdsMacroNames;
  for (const char* p = macro.body;; stage.CheckSize()) {
    const char* plain = p;
    while (IsOfClass(*(p = SkipUntil(p, kControl | kQuote | kEndsLine)), kQuote)) p = LiteralEnd(p);
    Write(plain, p);
    if (!holdsNames) holdsNames = HoldsName(plain, p);
    switch (*p++) {
      case kMarkSeparator: Separate(stage); break;
      case kExpandedArgument: holdsNames |= WriteExpanded(arguments[*p++ - 1]); break;
      case kPastedArgument:
        WritePasted(arguments[*p++ - 1].written);
        holdsNames = true;
        break;
      case kStringizedArgument: WriteStringized(arguments[*p++ - 1].written); break;
      default:
        if (holdsMacroNames) *holdsMacroNames = holdsNames;
        return stage.Finish();
    }
  }
}

// Reads the rest of an invocation and gives the text that replaces it. Where it is asked,
// `holdsMacroNames` stays true unless the arguments went into a text that nothing in could expand.
std::string_view Replacement(const MacroRecord& macro, bool* holdsMacroNames = nullptr) {
  if (holdsMacroNames) *holdsMacroNames = true;
  work += kWorkPerInvocation + macro.bodyLength;
  if (work > kMaxWork) Fail(ErrorCode::MacroTooComplex);
  if (macro.predefined) return CPrep_PredefinedMacroText(&macro);
  if (!macro.isFunctionLike) return macro.Body();
  Argument* arguments = ReadArguments(macro.parameterCount);
  return macro.parameterCount > 0 ? Substitute(macro, arguments, holdsMacroNames) : macro.Body();
}

// --- Rescanning

// Mostly the '(' of an invocation follows the name directly.
bool IsInvoked(const MacroRecord& macro) {
  return !macro.isFunctionLike || *gReader.pos == '(' || CPrep_NextCharIs('(');
}

struct MacroName {
  const char* start;  // the end of the text when there is no macro
  const char* end;
  MacroRecord* macro;
};

// The next name of a macro that is not marked as unexpandable.
MacroName FindMacroName(const char* p) {
  for (;;) {
    const char* start = SkipUntil(p, kLetter | kDigit | kQuote | kControl | kEndsLine);
    if (IsOfClass(*start, kLetter)) {
      p = NameEnd(start);
      if (*start == 'L' && p == start + 1 && IsOfClass(*p, kQuote)) continue;
      const NameEntry* name = unitNames.Find({start, std::min<size_t>(p - start, kMaxNameLength)});
      if (MacroRecord* macro = name ? CPrep_FindMacro(name) : nullptr) return {start, p, macro};
    } else if (IsOfClass(*start, kDigit)) {
      p = WordEnd(start, '.');
    } else if (IsOfClass(*start, kQuote)) {
      p = LiteralEnd(start);
    } else if (*start == '\0') {
      return {start, start, nullptr};
    } else {
      p = *start == kMarkNoExpand ? NameEnd(start + 1) : start + 1;
    }
  }
}

// Copies the texts above `baseDepth` to the buffer, with the invocations in them replaced.
void Rescan(int baseDepth) {
  for (const Stage stage; gReader.expansionDepth > baseDepth; stage.CheckSize()) {
    const auto [start, end, macro] = FindMacroName(gReader.pos);
    Write(gReader.pos, start);
    gReader.pos = end;
    if (!macro) {
      CPrep_PopExpansion();
      Separate(stage);
    } else if (macro->isBeingExpanded) {
      Write(kMarkNoExpand);
      Write(start, end);
    } else if (IsInvoked(*macro)) {
      Separate(stage);
      CPrep_PushExpansion(Replacement(*macro), macro);
    } else {
      ++namesLeft;
      Write(start, end);
    }
  }
}

// What rescanning a text that names no macro gives: the same text, kept apart from what follows.
std::string_view CopyAsRescanned(std::string_view text) {
  const Stage stage;
  Write(text.begin(), text.end());
  Separate(stage);
  return stage.Finish();
}

std::string_view Expand(MacroRecord& macro) {
  bool holdsMacroNames;
  const std::string_view replacement = Replacement(macro, &holdsMacroNames);
  if (!macro.hasNames) return replacement;
  if (!holdsMacroNames) return CopyAsRescanned(replacement);
  const Stage stage;
  CPrep_PushExpansion(replacement, &macro);
  Rescan(0);
  return stage.Finish();
}

}  // namespace

bool CPrep_TryExpandMacro(const NameEntry* name) {
  MacroRecord* macro = CPrep_FindMacro(name);
  if (!macro || !IsInvoked(*macro)) return false;

  // No expansion is open, so the texts of the last one are no longer needed.
  if (std::exchange(work, 0) > 0) scratchPool.Reset();
  out.Clear();
  gReader.invocationOffset = int32_t(gReader.tokenStart - gReader.file->text);
  const bool blankSeen = gReader.blankSeen;
  try {
    CPrep_PushExpansion(Expand(*macro), nullptr);
  } catch (const ExpansionFailed&) {
    while (gReader.expansionDepth > 0) CPrep_PopExpansion();
  }
  gReader.blankSeen = blankSeen;
  return true;
}
