// The tokenizer: from the reader's characters to one token. A name is a macro before it is a
// keyword, and a '#' that begins a line is a directive; neither gives a token, so scanning goes on.
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"

#include <array>
#include <bit>
#include <string_view>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Keywords.h"
#include "compiler/frontend/preprocessor/Reader.h"

namespace {

// What a step of the scan gives when it has consumed something that is not a token.
constexpr TokenCode kNoToken = Token::Illegal;

// The text of an expansion is already fully expanded.
bool MayExpand() { return gReader.expandMacros && gReader.expansionDepth == 0; }

TokenCode ScanQuoted(TokenRecord& token, bool isWide) {
  return *gReader.pos == '"' ? CPrep_ScanString(token, isWide)
                             : CPrep_ScanCharacterConstant(token, isWide);
}

bool IsWidePrefix(const char* p) { return *p == 'L' && IsOfClass(CharAt(p + 1).c, kQuote); }

// Out of line, so that a step that reads a name ends in a jump to it.
[[gnu::noinline]] TokenCode ScanWord(TokenRecord& token) {
  if (IsWidePrefix(gReader.pos)) [[unlikely]] {
    Reader_MoveTo(CharAt(gReader.pos + 1).Start());
    return ScanQuoted(token, true);
  }
  NameEntry* name = Reader_ScanName();
  if (name->binding && MayExpand() && CPrep_TryExpandMacro(name)) return kNoToken;
  token.name = name;
  return CPrep_WordCode(name);
}

// After '@': a word of Objective-C, or a label of the assembler.
TokenCode ScanAtWord(TokenRecord& token) {
  if (!gOptions.objective_c && !gErrors.inAssemblerBody) return '@';
  const char* afterAt = gReader.pos--;
  const int32_t line = gReader.line;
  token.name = Reader_ScanIrregularName('@');
  if (token.name->tag && gOptions.objective_c) return CPrep_KeywordCode(token.name);
  if (gErrors.inAssemblerBody) return Token::Identifier;
  gReader.pos = afterAt;
  gReader.line = line;
  return '@';
}

TokenCode OrWithEquals(TokenCode plain, TokenCode withEquals) {
  return Reader_Accept('=') ? withEquals : plain;
}

// An operator that can be doubled, or be followed by '='.
TokenCode OrDoubled(char plain, TokenCode doubled, TokenCode withEquals) {
  return Reader_Accept(plain) ? doubled : OrWithEquals(plain, withEquals);
}

bool AcceptInCpp(char c) { return gOptions.cplusplus && Reader_Accept(c); }

TokenCode ScanDot(TokenRecord& token) {
  if (IsOfClass(*gReader.pos, kDigit)) {
    --gReader.pos;
    return CPrep_ScanNumber(token);
  }
  if (AcceptInCpp('*')) return Token::DotStar;
  const SourceChar second = Reader_Peek();
  if (second.c != '.' || CharAt(second.next).c != '.') return '.';
  Reader_MoveTo(CharAt(second.next).next);
  return Token::Ellipsis;
}

// The characters that are a token by themselves, whatever follows; most punctuators are.
constexpr auto kLoneCharacters = [] {
  std::array<bool, 256> lone{};
  for (char c : std::string_view("()[]{},;?~$`\\")) lone[uint8_t(c)] = true;
  return lone;
}();

// Whether the character is a token by itself: ';' is none where it begins an assembler's comment.
bool IsLoneToken(char c) {
  if (!kLoneCharacters[uint8_t(c)]) return false;
  return c != ';' || !gTokenizerMode.semicolonStartsComment || gReader.inDirective;
}

// The characters that begin an operator which the character after them can make longer, and the
// operators that a second of the same character and a '=' make; zero where there is none.
struct OperatorRow {
  char first;
  TokenCode doubled;
  TokenCode withEquals;
};
constexpr OperatorRow kOperatorRows[] = {
    {'=', 0, Token::Equal},
    {'!', 0, Token::NotEqual},
    {'*', 0, Token::MulAssign},
    {'/', 0, Token::DivAssign},
    {'%', 0, Token::ModAssign},
    {'^', 0, Token::XorAssign},
    {'&', Token::LogicalAnd, Token::AndAssign},
    {'|', Token::LogicalOr, Token::OrAssign},
    {'+', Token::Increment, Token::AddAssign},
    {'-', Token::Decrement, Token::SubAssign},
    {'<', Token::ShiftLeft, Token::LessEqual},
    {'>', Token::ShiftRight, Token::GreaterEqual},
    {':', 0, 0},
};
constexpr size_t kOperatorCount = std::size(kOperatorRows);

// Each character's row in kOperatorRows; any other is kOtherCharacter, and one that may begin a
// splice or a trigraph kRespelledCharacter.
constexpr uint8_t kOtherCharacter = kOperatorCount;
constexpr uint8_t kRespelledCharacter = kOperatorCount + 1;
constexpr auto kOperatorIndex = [] {
  std::array<uint8_t, 256> index{};
  index.fill(kOtherCharacter);
  for (size_t i = 0; i < kOperatorCount; ++i) index[uint8_t(kOperatorRows[i].first)] = i;
  index['\\'] = index['?'] = kRespelledCharacter;
  return index;
}();

bool IsOperatorCharacter(char c) { return kOperatorIndex[uint8_t(c)] < kOperatorCount; }

// The operator that two characters begin, in C and in C++. Where a third character may count, or
// a splice or a trigraph may come between, the entry is Illegal and the general read decides. A
// row has room for every index, and a power of two of them.
constexpr size_t kOperatorRowSize = std::bit_ceil(kRespelledCharacter + 1u);
constexpr auto kOperatorCodes = [] {
  std::array<std::array<std::array<TokenCode, 2>, kOperatorRowSize>, kOperatorCount> codes{};
  for (int cplusplus = 0; cplusplus < 2; ++cplusplus) {
    for (size_t i = 0; i < kOperatorCount; ++i) {
      const OperatorRow& row = kOperatorRows[i];
      for (size_t j = 0; j <= kRespelledCharacter; ++j) {
        const char next = j < kOperatorCount ? kOperatorRows[j].first : 0;
        TokenCode& code = codes[i][j][cplusplus];
        code = row.first;
        if (j == kRespelledCharacter) {
          code = Token::Illegal;
        } else if (row.first == '-' && next == '>') {
          code = cplusplus ? TokenCode{Token::Illegal} : TokenCode{Token::Arrow};  // "->*"
        } else if (row.first == ':' && next == ':') {
          if (cplusplus) code = Token::ColonColon;
        } else if (next == row.first && (next == '<' || next == '>')) {
          code = Token::Illegal;  // "<<="
        } else if (next == row.first && row.doubled) {
          code = row.doubled;
        } else if (next == '=' && row.withEquals) {
          code = row.withEquals;
        }
      }
    }
  }
  return codes;
}();

TokenCode ScanPunctuator(char c, TokenRecord& token);

// The operator that begins with `c`, which has been consumed: one look in a table, with no branch
// on the characters, since no guess of them would be right for long.
TokenCode ScanOperator(char c, TokenRecord& token) {
  const uint8_t first = kOperatorIndex[uint8_t(c)];
  const uint8_t second = kOperatorIndex[uint8_t(*gReader.pos)];
  const TokenCode code = kOperatorCodes[first][second][gOptions.cplusplus];
  if (code == Token::Illegal) [[unlikely]]
    return ScanPunctuator(c, token);
  gReader.pos += code != c;
  return code;
}

// The token that begins with `c`, which has been consumed and is no token by itself. Out of line,
// so that the common read keeps no registers for the characters it looks ahead at.
[[gnu::noinline]] TokenCode ScanPunctuator(char c, TokenRecord& token) {
  switch (c) {
    case ';': CPrep_SkipAssemblyComment(); return kNoToken;
    case '=': return OrWithEquals(c, Token::Equal);
    case '!': return OrWithEquals(c, Token::NotEqual);
    case '*': return OrWithEquals(c, Token::MulAssign);
    case '/': return OrWithEquals(c, Token::DivAssign);
    case '%': return OrWithEquals(c, Token::ModAssign);
    case '^': return OrWithEquals(c, Token::XorAssign);
    case '&': return OrDoubled(c, Token::LogicalAnd, Token::AndAssign);
    case '|': return OrDoubled(c, Token::LogicalOr, Token::OrAssign);
    case '+': return OrDoubled(c, Token::Increment, Token::AddAssign);
    case '-':
      if (Reader_Accept('>')) return AcceptInCpp('*') ? Token::ArrowStar : Token::Arrow;
      return OrDoubled(c, Token::Decrement, Token::SubAssign);
    case '<':
      if (Reader_Accept(c)) return OrWithEquals(Token::ShiftLeft, Token::ShiftLeftAssign);
      return OrWithEquals(c, Token::LessEqual);
    case '>':
      if (Reader_Accept(c)) return OrWithEquals(Token::ShiftRight, Token::ShiftRightAssign);
      return OrWithEquals(c, Token::GreaterEqual);
    case ':':
      if (AcceptInCpp(c)) return Token::ColonColon;
      return c;
    case '.': return ScanDot(token);
    case '@': return ScanAtWord(token);
    case '#':
      if (!gReader.atLineStart || gReader.expansionDepth > 0 || gReader.inDirective) return c;
      CPrep_DoDirective();
      return kNoToken;
    default: CPrep_Error(ErrorCode::IllegalToken); return kNoToken;
  }
}

TokenCode ScanLineEnd() {
  if (!gReader.inDirective) {
    Reader_EndLine();
    gReader.atLineStart = true;
  }
  if (gTokenizerMode.lineMode) return Token::EndOfLine;
  return gReader.inDirective ? TokenCode{Token::EndOfInput} : kNoToken;
}

bool MayBeginOtherSpace(char c) {
  return IsOfClass(c, kSlash | kControl | kRespelled) || c == kEndOfFileChar;
}

// A character of the text, where it lies, and its classes.
struct ClassedChar {
  const char* p;
  char c;
  uint8_t classes;

  bool Is(unsigned someClasses) const { return classes & someClasses; }
};

// The first character after the blanks at `p`, where the reader moves. Tokens are mostly apart by
// one space or by none, which is taken without a branch, as no guess would be right for long, and
// told by the character itself rather than by its classes, which would be one more load for every
// token to wait for; any other blanks take the loop. The character is read before the reader's
// state is written: the compiler can't tell that a store leaves the text as it was, and would
// read the character and its classes again after it.
[[gnu::always_inline]] inline ClassedChar SkipBlanks(const char* p) {
  bool blankSeen = *p == ' ';
  p += blankSeen;
  if (IsOfClass(*p, kBlank)) [[unlikely]] {
    p = SkipWhile(p + 1, kBlank);
    blankSeen = true;
  }
  const ClassedChar next{p, *p, kCharClasses[uint8_t(*p)]};
  gReader.blankSeen |= blankSeen;
  gReader.pos = p;
  return next;
}

// Blanks are by far the most common space, so they are skipped without a call, and so are the
// markers between the tokens of an expansion, which come next.
SourceChar SkipToToken() {
  ClassedChar next = SkipBlanks(gReader.pos);
  if (!MayBeginOtherSpace(next.c)) return {next.p + 1, next.c, 1};
  while (IsMarker(next.c) && gReader.expansionDepth > 0) {
    gReader.pos = next.p + 1;
    gReader.edgeSeen = true;
    next = SkipBlanks(next.p + 1);
  }
  return MayBeginOtherSpace(next.c) ? Reader_SkipSpace() : SourceChar{next.p + 1, next.c, 1};
}

// Where the token at the read position begins, for its position and for messages.
void BeginToken(TokenRecord& token) {
  gReader.tokenStart = gReader.pos;
  token.offset = Reader_FileOffset();
}

// Any step of the scan. A line end that gives no token is passed over here: nearly every line has
// one, and the step after it is the next token's.
[[gnu::noinline]] TokenCode ScanAnyStep(TokenRecord& token) {
  for (;;) {
    const SourceChar ch = SkipToToken();
    BeginToken(token);
    if (IsOfClass(ch.c, kLetter)) return ScanWord(token);
    if (IsLoneToken(ch.c)) {
      Reader_Consume(ch);
      return ch.c;
    }
    if (IsOfClass(ch.c, kDigit | kQuote | kEndsLine)) {
      if (ch.c == '\r') {
        const TokenCode code = ScanLineEnd();
        if (code == kNoToken) continue;
        return code;
      }
      if (IsOfClass(ch.c, kDigit)) return CPrep_ScanNumber(token);
      if (ch.c != '\0') return ScanQuoted(token, false);
      if (Reader_AtTextEnd()) return Reader_LeaveText() ? kNoToken : TokenCode{Token::EndOfInput};
    }
    Reader_Consume(ch);
    if (IsOperatorCharacter(ch.c)) return ScanOperator(ch.c, token);
    return ScanPunctuator(ch.c, token);
  }
}

// Most tokens are a name, a lone character, an operator or a number after a blank or none, and most
// lines end in a CR that gives no token. This step reads those, ending in a jump to whatever reads
// the rest of the token, so that it keeps next to nothing in registers; anything else is left to
// the general step.
[[gnu::always_inline]] inline TokenCode ScanStep(TokenRecord& token) {
  for (;;) {
    const ClassedChar next = SkipBlanks(gReader.pos);
    const char c = next.c;
    if (next.Is(kLetter)) {
      BeginToken(token);
      return ScanWord(token);
    }
    // Comments, the markers of an expansion, splices and trigraphs.
    if (next.Is(kSlash | kControl | kRespelled)) [[unlikely]]
      return ScanAnyStep(token);
    if (IsLoneToken(c)) {
      BeginToken(token);
      gReader.pos = next.p + 1;
      return c;
    }
    if (IsOperatorCharacter(c)) {
      BeginToken(token);
      gReader.pos = next.p + 1;
      return ScanOperator(c, token);
    }
    if (next.Is(kDigit)) {
      BeginToken(token);
      return CPrep_ScanNumber(token);
    }
    if (c != '\r') return ScanAnyStep(token);
    BeginToken(token);
    const TokenCode code = ScanLineEnd();
    if (code != kNoToken) return code;
  }
}

}  // namespace

bool CPrep_ScanTokenStep(TokenRecord& token) {
  const TokenCode code = ScanStep(token);
  if (code == kNoToken) return false;
  token.code = code;
  token.file = gReader.file;
  if (code != Token::EndOfLine) gReader.atLineStart = false;
  return true;
}

TokenCode CPrep_DirectiveToken() {
  TokenRecord token{};
  CPrep_ScanToken(token);
  CPrep_LoadTokenValue(token);
  return token.code;
}

TokenCode CPrep_DirectiveTokenNoExpand() {
  const SourceChar ch = Reader_SkipSpaceOnLine();
  if (Reader_AtLineEnd(ch)) return Token::EndOfInput;
  if (IsOfClass(ch.c, kLetter)) {
    gToken.name = Reader_ScanName();
    return Token::Identifier;
  }
  Reader_Consume(ch);
  return ch.c > 0 ? ch.c : TokenCode{Token::Illegal};
}

void CPrep_SkipAssemblyComment() {
  while (gReader.expansionDepth > 0) CPrep_PopExpansion();
  for (SourceChar ch = Reader_Peek(); !Reader_AtLineEnd(ch); ch = Reader_Peek()) Reader_Consume(ch);
}

bool CPrep_LineHasMore() {
  for (;;) {
    const SourceChar ch = Reader_SkipSpaceOnLine();
    if (Reader_AtLineEnd(ch)) return false;
    if (!IsOfClass(ch.c, kLetter) || !MayExpand() || IsWidePrefix(gReader.pos)) return true;
    gReader.tokenStart = gReader.pos;
    const int32_t line = gReader.line;
    if (CPrep_TryExpandMacro(Reader_ScanName())) continue;
    gReader.pos = ch.Start();
    gReader.line = line;
    return true;
  }
}

void CPrep_ExpectLineEnd() {
  if (!CPrep_LineHasMore()) return;
  CPrep_Error(ErrorCode::EndOfLineExpected);
  CPrep_SkipRestOfLine();
}
