// Reading characters: line splices, trigraphs, comments, line ends, and the ends of texts.
#include "compiler/frontend/preprocessor/Reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define READER_SCANS_NAMES_IN_CHUNKS 1
#else
#define READER_SCANS_NAMES_IN_CHUNKS 0
#endif

#include "common/support/ByteBuffer.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepFiles.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"

ReaderState gReader;
TokenizerMode gTokenizerMode;

namespace {

constexpr std::string_view kTrigraphEnds = "=(/)'<!>-";
constexpr std::string_view kTrigraphValues = "#[\\]^{|}~";
constexpr int32_t kLinesBetweenPolls = 256;

SourceChar TrigraphOrCharAt(const char* p) {
  if (p[0] == '?' && p[1] == '?' && gOptions.trigraphs) {
    const size_t index = kTrigraphEnds.find(p[2]);
    if (index != std::string_view::npos) return {p + 3, kTrigraphValues[index], 3};
  }
  return {p + 1, *p, 1};
}

const char* Find(const char* p, const char* end, char c) {
  const void* found = std::memchr(p, c, end - p);
  return found ? static_cast<const char*>(found) : end;
}

bool IsSpliced(const char* lineEnd) {
  return lineEnd[-1] == '\\' ||
         (gOptions.trigraphs && lineEnd[-1] == '/' && lineEnd[-2] == '?' && lineEnd[-3] == '?');
}

struct Comment {
  const char* end;  // a line comment ends before its CR
  bool isTerminated = true;
  bool isBlock = false;
};

// The comment that begins with the '/' before `p`.
std::optional<Comment> FindComment(const char* p, const char* end) {
  const SourceChar second = CharAt(p);
  if (second.c == '*') {
    for (p = Find(second.next, end, '*'); p != end; p = Find(p + 1, end, '*')) {
      const SourceChar after = CharAt(p + 1);
      if (after.c == '/') return Comment{.end = after.next, .isBlock = true};
    }
    return Comment{.end = end, .isTerminated = false, .isBlock = true};
  }
  if (second.c != '/' || (gOptions.ANSI_strict && !gOptions.cplusplus)) return std::nullopt;
  for (p = Find(second.next, end, '\r'); p != end && IsSpliced(p);) p = Find(p + 1, end, '\r');
  return Comment{p};
}

// The first character of the text that is not space, a comment or (outside directives) a line end.
SourceChar LookPastSpace(std::string_view text) {
  for (const char* p = text.data();;) {
    const SourceChar ch = CharAt(p);
    if (IsOfClass(ch.c, kBlank) || IsMarker(ch.c) || (ch.c == '\r' && !gReader.inDirective)) {
      p = ch.next;
    } else if (auto comment = ch.c == '/' ? FindComment(ch.next, text.end()) : std::nullopt) {
      p = comment->end;
    } else {
      return ch;
    }
  }
}

bool CanLeaveExpansion() {
  return gReader.expansionDepth > 0 && !gReader.expansions[gReader.expansionDepth - 1].isArgument;
}

// Moves past a literal whose opening quote has been read, or to the end of its line.
void SkipLiteral(char quote) {
  for (bool escaped = false;;) {
    const SourceChar ch = Reader_Peek();
    if (Reader_AtLineEnd(ch)) return;
    Reader_Consume(ch);
    if (ch.c == quote && !escaped) return;
    escaped = ch.c == '\\' && !escaped;
  }
}

// Whether the character after an identifier lets it end there: a splice or a trigraph may go on
// with it, and '$' may belong to it.
bool EndsNameInPlace(char c) { return !IsOfClass(c, kRespelled) && c != '$'; }

#if READER_SCANS_NAMES_IN_CHUNKS
constexpr size_t kChunk = sizeof(__m128i);
static_assert(kChunk <= kMaxShortName);

// One bit for each of the bytes that is a letter, a digit or '_', as kCharClasses has them.
unsigned NameCharacters(__m128i bytes) {
  auto isAtMost = [](__m128i value, char most) {
    return _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(most)), value);
  };
  const __m128i lowerCase = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letter = isAtMost(_mm_sub_epi8(lowerCase, _mm_set1_epi8('a')), 'z' - 'a');
  const __m128i digit = isAtMost(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), 9);
  const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
  return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore)));
}

// A chunk of ones and one of zeros: a chunk that starts `length` bytes before the zeros keeps that
// many bytes.
constexpr auto kKept = [] {
  std::array<uint8_t, 2 * kChunk> kept{};
  std::fill_n(kept.begin(), kChunk, 0xFF);
  return kept;
}();

// The first `length` bytes of the chunk, and zeros after them.
__m128i Prefix(__m128i bytes, size_t length) {
  const auto* mask = reinterpret_cast<const __m128i*>(&kKept[kChunk - length]);
  return _mm_and_si128(bytes, _mm_loadu_si128(mask));
}
#endif

// An identifier read a character at a time, which every identifier may be.
[[gnu::noinline]] NameEntry* ScanNameByCharacters(const char* start) {
  const char* end = SkipWhile(start, kLetter | kDigit);
  if (!EndsNameInPlace(*end) || end - start > kMaxNameLength) [[unlikely]]
    return Reader_ScanIrregularName();
  gReader.pos = end;
  return NameTable_Intern({start, end});
}

}  // namespace

// Most identifiers are shorter than a chunk and lie before the last chunk of their text: they are
// classified and loaded for the name table at once, with no loop over their characters. What else
// the read needs is out of line, so that this one keeps no registers.
NameEntry* Reader_ScanName() {
  const char* start = gReader.pos;
#if READER_SCANS_NAMES_IN_CHUNKS
  // The text's end, its NUL, can be read, so a chunk that reaches no further is in the text.
  if (gReader.end - start >= ptrdiff_t(kChunk) - 1) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
    // The mask has 16 bits, so its complement is never zero.
    const size_t length = __builtin_ctz(~NameCharacters(bytes));
    if (length < kChunk && EndsNameInPlace(start[length])) [[likely]] {
      const __m128i name = Prefix(bytes, length);
      gReader.pos = start + length;
      return unitNames.InternShort({start, length}, uint64_t(_mm_cvtsi128_si64(name)),
                                   uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name))));
    }
  }
#endif
  return ScanNameByCharacters(start);
}

SourceChar Reader_RespelledCharAt(const char* p) {
  for (;;) {
    const SourceChar ch = TrigraphOrCharAt(p);
    if (ch.c != '\\' || *ch.next != '\r') return ch;
    p = ch.next + (ch.next[1] == '\n' ? 2 : 1);
  }
}

void Reader_MoveTo(const char* target) {
  for (const char* p = gReader.pos; (p = Find(p, target, '\r')) != target; ++p) {
    ++gReader.line;
    ++gReader.lineCount;
  }
  gReader.pos = target;
}

void Reader_EndLine() {
  ++gReader.pos;
  ++gReader.line;
  gTokenizerMode.lineEndSeen = gReader.blankSeen = true;
  if (++gReader.lineCount % kLinesBetweenPolls == 0 && CPlugin_UserBrokeOff()) CError_UserBreak();
}

bool Reader_SkipComment(SourceChar slash) {
  const std::optional<Comment> comment = FindComment(slash.next, gReader.end);
  if (!comment) return false;
  const int32_t linesBefore = gReader.lineCount;
  Reader_MoveTo(comment->end);
  gReader.blankSeen = true;
  if (comment->isBlock && gReader.lineCount != linesBefore) gTokenizerMode.lineEndSeen = true;
  if (!comment->isTerminated) CPrep_Error(ErrorCode::UnterminatedComment);
  return true;
}

SourceChar Reader_SkipSpace() {
  for (;;) {
    const SourceChar ch = Reader_Peek();
    if (ch.c == kEndOfFileChar && ch.next == gReader.end) {
      Reader_Consume(ch);
    } else if (IsOfClass(ch.c, kBlank)) {
      gReader.pos = SkipWhile(ch.next, kBlank);
      gReader.blankSeen = true;
    } else if (IsMarker(ch.c)) {
      Reader_Consume(ch);
      gReader.edgeSeen = true;
      if (gReader.expansionDepth == 0) CPrep_Error(ErrorCode::IllegalToken);
    } else if (ch.c != '/' || !Reader_SkipComment(ch)) {
      return ch;
    }
  }
}

SourceChar Reader_SkipSpaceOnLine() {
  for (;; CPrep_PopExpansion()) {
    const SourceChar ch = Reader_SkipSpace();
    if (!Reader_AtTextEnd() || !CanLeaveExpansion()) return ch;
  }
}

bool CPrep_NextCharIs(char c) {
  std::string_view text(gReader.pos, gReader.end);
  for (int depth = gReader.expansionDepth, file = gReader.fileCount - 1;;) {
    const SourceChar ch = LookPastSpace(text);
    if (ch.Start() != text.end()) return ch.c == c;
    if (depth > 0) {
      const Expansion& ended = gReader.expansions[--depth];
      if (ended.isArgument) return false;
      text = ended.resume;
    } else if (file > 0 && !gReader.inDirective) {
      const PrepFileRecord* includer = gReader.files[--file];
      text = {includer->text + includer->resumeOffset, includer->text + includer->length};
    } else {
      return false;
    }
  }
}

NameEntry* Reader_ScanIrregularName(char extraLetter) {
  char name[kMaxNameLength];
  size_t length = 0;
  for (;;) {
    const SourceChar ch = Reader_Peek();
    const bool continues = IsOfClass(ch.c, kLetter | kDigit) || ch.c == extraLetter ||
                           (ch.c == '$' && gOptions.dollar_identifiers);
    if (!continues) return NameTable_Intern({name, length});
    if (length < sizeof name) name[length++] = ch.c;
    Reader_Consume(ch);
  }
}

void Reader_CopyLiteral(ByteBuffer& out) {
  const char quote = *gReader.pos++;
  ByteBuffer_AppendByte(out, quote);
  for (bool escaped = false;;) {
    const SourceChar ch = Reader_Peek();
    if (IsOfClass(ch.c, kEndsLine)) {
      CPrep_Error(ch.c == '\r'         ? ErrorCode::UnexpectedEndOfLine
                  : Reader_AtTextEnd() ? ErrorCode::UnexpectedEndOfFile
                                       : ErrorCode::IllegalCharacterConstant);
      if (escaped) ByteBuffer_Shrink(out, 1);
      break;
    }
    Reader_Consume(ch);
    if (ch.c == quote && !escaped) break;
    ByteBuffer_AppendByte(out, ch.c);
    escaped = ch.c == '\\' && !escaped;
  }
  ByteBuffer_AppendByte(out, quote);
}

void CPrep_PushExpansion(std::string_view text, MacroRecord* macro, bool isArgument) {
  if (gReader.expansionDepth == kMaxExpansionDepth) CPrep_Fatal(ErrorCode::MacroTooComplex);
  gReader.expansions[gReader.expansionDepth++] = {
      text, {gReader.pos, gReader.end}, macro, isArgument};
  if (macro) macro->isBeingExpanded = true;
  gReader.pos = text.begin();
  gReader.end = text.end();
  gReader.edgeSeen = true;
}

void CPrep_PopExpansion() {
  const Expansion& ended = gReader.expansions[--gReader.expansionDepth];
  if (ended.macro) ended.macro->isBeingExpanded = false;
  gReader.pos = ended.resume.begin();
  gReader.end = ended.resume.end();
  gReader.edgeSeen = true;
}

bool Reader_LeaveText() {
  if (CanLeaveExpansion()) {
    CPrep_PopExpansion();
    return true;
  }
  if (gReader.expansionDepth > 0 || gReader.inDirective || gReader.fileCount == 1) return false;
  CPrep_PopFile();
  return true;
}

void CPrep_SkipRestOfLine() {
  while (gReader.expansionDepth > 0) CPrep_PopExpansion();
  for (;;) {
    gReader.pos = SkipUntil(gReader.pos, kEndsLine | kQuote | kSlash | kRespelled);
    const SourceChar ch = Reader_Peek();
    if (Reader_AtLineEnd(ch)) return;
    if (ch.c == '/' && Reader_SkipComment(ch)) continue;
    Reader_Consume(ch);
    if (IsOfClass(ch.c, kQuote)) SkipLiteral(ch.c);
    if (ch.c == '\0') CPrep_Error(ErrorCode::IllegalToken);
  }
}
