// The preprocessor's reader: one position in the text of a file or of a macro expansion, and the
// stacks of the texts that are resumed when it ends. Every text ends in a NUL, and lines end in CR.
// Texts are never changed; line splices and trigraphs are resolved as characters are read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/support/NameTable.h"
#include "compiler/frontend/preprocessor/CPrep.h"

struct ByteBuffer;
struct MacroRecord;

// Bytes that only the preprocessor's own texts contain. Both end a token and are otherwise unseen.
constexpr char kMarkNoExpand = 4;   // before a name that must never be expanded again
constexpr char kMarkSeparator = 5;  // keeps the tokens on its two sides apart

inline bool IsMarker(char c) { return c == kMarkNoExpand || c == kMarkSeparator; }

constexpr char kEndOfFileChar = 26;  // ignored as the last character of a file

constexpr int kMaxNameLength = 255;  // further characters of an identifier are dropped
constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxExpansionDepth = 128;

struct Expansion {
  std::string_view text;
  std::string_view resume;  // the rest of the enclosing text
  MacroRecord* macro;       // whose replacement this is, or null
  bool isArgument;          // an invocation inside it can't reach past its end
};

struct ReaderState {
  const char* pos = nullptr;
  const char* end = nullptr;  // the NUL that ends the current text
  const char* tokenStart = nullptr;
  PrepFileRecord* file = nullptr;
  int32_t line = 0;       // in the current file, as #line counts
  int32_t lineCount = 0;  // over all files of the unit

  bool atLineStart = false;
  bool blankSeen = false;  // set by blank space and comments, cleared by whoever wants to know
  bool edgeSeen = false;   // the same for the edge of an expansion or of a macro argument
  bool expandMacros = true;
  bool inDirective = false;  // the end of the line is the end of the input

  int expansionDepth = 0;
  int32_t invocationOffset = 0;  // of the macro name that began the outermost expansion
  int fileCount = 0;
  Expansion expansions[kMaxExpansionDepth] = {};
  PrepFileRecord* files[kMaxIncludeDepth] = {};
};
extern ReaderState gReader;

// --- Character classes

enum CharClass : uint8_t {
  kLetter = 1,  // with '_'
  kDigit = 2,
  kBlank = 4,
  kQuote = 8,
  kEndsLine = 16,   // CR and NUL
  kRespelled = 32,  // may begin a line splice or a trigraph
  kSlash = 64,
  kControl = 128,  // the bytes that macro texts reserve
};

inline constexpr auto kCharClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  for (int c = 1; c <= kMarkSeparator; ++c) classes[c] = kControl;
  for (char c : {' ', '\t', '\n', '\v', '\f'}) classes[c] = kBlank;
  classes['_'] = kLetter;
  classes['"'] = classes['\''] = kQuote;
  classes['\r'] = classes['\0'] = kEndsLine;
  classes['\\'] = classes['?'] = kRespelled;
  classes['/'] = kSlash;
  return classes;
}();

inline bool IsOfClass(char c, unsigned classes) { return kCharClasses[uint8_t(c)] & classes; }

// The first character from `p` on that is of none of the classes.
inline const char* SkipWhile(const char* p, unsigned classes) {
  while (IsOfClass(*p, classes)) ++p;
  return p;
}

// The first character from `p` on that is of one of the classes, which must include kEndsLine.
inline const char* SkipUntil(const char* p, unsigned classes) {
  while (!IsOfClass(*p, classes)) ++p;
  return p;
}

// --- Characters

// A character as the language sees it, after any line splices.
struct SourceChar {
  const char* next;
  char c;
  uint8_t width;  // 3 for a trigraph

  const char* Start() const { return next - width; }
};

// The slow half of CharAt.
SourceChar Reader_RespelledCharAt(const char* p);

inline SourceChar CharAt(const char* p) {
  if (IsOfClass(*p, kRespelled)) [[unlikely]]
    return Reader_RespelledCharAt(p);
  return {p + 1, *p, 1};
}

// Moves forward in the current text, counting the lines that are passed.
void Reader_MoveTo(const char* p);

// The next character. Line splices before it are consumed; the character is not.
inline SourceChar Reader_Peek() {
  const SourceChar ch = CharAt(gReader.pos);
  if (ch.Start() != gReader.pos) [[unlikely]]
    Reader_MoveTo(ch.Start());
  return ch;
}

// Consumes the character that Reader_Peek has just given.
inline void Reader_Consume(SourceChar ch) { gReader.pos = ch.next; }

// Consumes the next character if it is this one. A character that can't begin a splice or a
// trigraph is looked at in place.
inline bool Reader_Accept(char c) {
  const char next = *gReader.pos;
  if (!IsOfClass(next, kRespelled)) [[likely]] {
    if (next == c) ++gReader.pos;
    return next == c;
  }
  const SourceChar ch = Reader_Peek();
  if (ch.c == c) Reader_Consume(ch);
  return ch.c == c;
}

inline bool Reader_AtTextEnd() { return gReader.pos == gReader.end; }

// Whether the character that Reader_Peek has just given ends the line or the text.
inline bool Reader_AtLineEnd(SourceChar ch) { return ch.c == '\r' || Reader_AtTextEnd(); }

// Consumes the CR at the read position and counts the line.
void Reader_EndLine();

// Skips the comment that the '/' just given by Reader_Peek begins; false when it begins none.
bool Reader_SkipComment(SourceChar slash);

// Skips blanks, comments and markers in the current text and peeks at the character after them.
SourceChar Reader_SkipSpace();

// The same, going on past the ends of expansions, except those of macro arguments.
SourceChar Reader_SkipSpaceOnLine();

// Whether `c` is the next character but for space and line ends, in this text or those resumed
// after it. Nothing is consumed.
bool CPrep_NextCharIs(char c);

// Reads an identifier a character at a time; `extraLetter` may be part of it.
NameEntry* Reader_ScanIrregularName(char extraLetter = '_');

// Reads and interns the identifier that begins at the read position.
NameEntry* Reader_ScanName();

// Copies the literal whose opening quote is next, as it is written, and always closes it.
void Reader_CopyLiteral(ByteBuffer& out);

// --- Texts

// Goes on reading in `text`, which a NUL must follow. Too deep a nesting abandons the unit.
void CPrep_PushExpansion(std::string_view text, MacroRecord* macro, bool isArgument = false);

// Goes back to the text that encloses the innermost expansion.
void CPrep_PopExpansion();

// At the end of a text, resumes the enclosing one; false where the input ends.
bool Reader_LeaveText();

// The read offset in the current file; inside an expansion, where the file resumes.
inline int32_t Reader_FileOffset() {
  const char* p = gReader.expansionDepth ? gReader.expansions[0].resume.data() : gReader.pos;
  return int32_t(p - gReader.file->text);
}

// Warns at the current character.
void CPrep_Warning(ErrorCode code, std::string_view name = {});

// Reports an error at the current character and abandons the unit.
[[noreturn]] void CPrep_Fatal(ErrorCode code);
