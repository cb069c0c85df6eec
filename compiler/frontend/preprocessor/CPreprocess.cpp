// Writes tokens back as text: one line break wherever the source had any between two tokens, else
// one blank wherever it had space. There are no line markers and no directives.
#include "compiler/frontend/preprocessor/CPreprocess.h"

#include <cctype>

#include "common/support/ByteBuffer.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// Writes the characters of one literal, so that no escape runs on into the character after it.
class StringWriter {
 public:
  explicit StringWriter(ByteBuffer& out) : out_(out) {}

  // `next` is the character that will follow `c`, or 0 at the end of the literal. It matters only
  // for the length of an octal escape.
  void Write(unsigned c, unsigned next) {
    // A hex escape has no length limit in C, so a hex digit right after one would be read as part
    // of it. Such digits are written as hex escapes too: 0x1234 then 'A' gives \x1234\x0041, while
    // 'g' is written plainly and ends the run.
    afterHexEscape_ = c > UINT8_MAX || (afterHexEscape_ && std::isxdigit(int(c)));
    if (afterHexEscape_) {
      ByteBuffer_AppendFormat(out_, "\\x%04X", c);
    } else if (c >= '\a' && c <= '\r') {
      ByteBuffer_AppendFormat(out_, "\\%c", "abtnvfr"[c - '\a']);
    } else if (c < ' ') {
      // An octal escape takes at most three digits. Before an octal digit all three are written,
      // so the value 1 followed by '2' becomes \0012; elsewhere \1 is enough.
      ByteBuffer_AppendFormat(out_, next >= '0' && next <= '7' ? "\\%03o" : "\\%o", c);
    } else {
      if (c == '"' || c == '\\') ByteBuffer_AppendByte(out_, '\\');
      ByteBuffer_AppendByte(out_, uint8_t(c));
    }
  }

 private:
  ByteBuffer& out_;
  bool afterHexEscape_ = false;
};

void WriteString(ByteBuffer& out, const TokenRecord& token) {
  const bool isWide = token.code == Token::WideString;
  const std::string_view bytes = CPrep_StringContents(token);
  const size_t step = isWide ? sizeof(uint16_t) : 1;
  auto characterAt = [&](size_t i) -> unsigned {
    // Only the lookahead for the last character gets here; 0 is no octal digit, so that character
    // keeps its short escape.
    if (i == bytes.size()) return 0;
    if (!isWide) return uint8_t(bytes[i]);
    return ByteOrder_Load<uint16_t>(&bytes[i], kTarget.littleEndian ? Endian::Little : Endian::Big);
  };
  ByteBuffer_AppendText(out, isWide ? "L\"" : token.isPascalString ? "\"\\p" : "\"");
  StringWriter writer(out);
  for (size_t i = 0; i < bytes.size(); i += step)
    writer.Write(characterAt(i), characterAt(i + step));
  ByteBuffer_AppendByte(out, '"');
}

// A constant stays as it was written, but for line splices and trigraphs.
void WriteConstant(ByteBuffer& out) {
  // This rereads the source between the token's start and the read position, so it must run before
  // another token is scanned.
  for (const char* p = gReader.tokenStart; p < gReader.pos;) {
    const SourceChar ch = CharAt(p);
    p = ch.next;
    // A character whose spelling ends beyond the read position belongs to what follows the
    // constant.
    if (p <= gReader.pos) ByteBuffer_AppendByte(out, ch.c);
  }
}

void WriteToken(ByteBuffer& out, const TokenRecord& token) {
  if (IsStringToken(token)) {
    WriteString(out, token);
  } else if (token.code == Token::IntConstant || token.code == Token::FloatConstant) {
    WriteConstant(out);
  } else if (token.code == Token::Identifier) {
    ByteBuffer_AppendText(out, token.name->Text());
  } else if (token.code < Token::Auto) {
    ByteBuffer_AppendByte(out, uint8_t(token.code));
  } else {
    ByteBuffer_AppendText(out, Token_Spelling(token.code));
  }
}

bool BeginsLongerOperator(std::string_view first, char next) {
  // Comment openers are not in the operator table, yet they would swallow the text after them.
  if (first == "/" && (next == '/' || next == '*')) return true;
  if (first == "?" && next == '?') return gOptions.trigraphs;
  // The operators after "..." in the table (".*", "->*" and "::") exist only in C++.
  const TokenCode last = gOptions.cplusplus ? Token::ColonColon : Token::Ellipsis;
  for (TokenCode code = Token::MulAssign; code <= last; ++code) {
    const std::string_view spelling = Token_Spelling(code);
    // "<<" with '=' matches "<<=". A spelling equal to `first` leaves an empty rest and never
    // matches.
    if (spelling.starts_with(first) && spelling.substr(first.size()).starts_with(next)) return true;
  }
  return false;
}

// Whether a token would be read differently with the character `next` straight after it.
bool WouldJoin(std::string_view first, char next) {
  const bool isNumber = IsOfClass(first.front(), kDigit) ||
                        (first.size() > 1 && first[0] == '.' && IsOfClass(first[1], kDigit));
  const bool nextIsWord = IsOfClass(next, kLetter | kDigit);
  if (isNumber) return nextIsWord || next == '.';
  if (IsOfClass(first.back(), kQuote)) return false;
  if (IsOfClass(first.front(), kLetter) || (first.front() == '@' && gOptions.objective_c)) {
    return nextIsWord || (next == '$' && gOptions.dollar_identifiers) ||
           (first == "L" && IsOfClass(next, kQuote));
  }
  return (first == "." && IsOfClass(next, kDigit)) || BeginsLongerOperator(first, next);
}

// Appending first makes room for the tail to move up one byte; the appended blank itself is
// overwritten unless the tail is empty.
void InsertBlank(ByteBuffer& out, uint32_t offset) {
  ByteBuffer_AppendByte(out, ' ');
  std::memmove(out.data + offset + 1, out.data + offset, out.size - offset - 1);
  out.data[offset] = ' ';
}

}  // namespace

void CPreprocess_Run(ByteBuffer& out) {
  TokenRecord token{};
  CPrep_ScanToken(token);
  bool meetsAtEdge = false;  // the last token and this one come from different texts
  for (uint32_t lastStart = 0; token.code != Token::EndOfInput;) {
    uint32_t start = out.size;
    WriteToken(out, token);
    // Tokens that touch within one text were already read as separate ones. At an edge they may
    // fuse: if M expands to "-", then -M must come out as "- -", not "--".
    if (meetsAtEdge &&
        WouldJoin(out.Text().substr(lastStart, start - lastStart), char(out.data[start]))) {
      // The blank goes to the old `start`, and `start` then moves on to the token, so that
      // `lastStart` doesn't include the blank.
      InsertBlank(out, start++);
    }
    lastStart = start;

    // Cleared just before the scan, these flags describe only the gap between the token just
    // written and the next.
    gTokenizerMode.lineEndSeen = gReader.blankSeen = gReader.edgeSeen = false;
    CPrep_ScanToken(token);
    const bool isSpaced = gTokenizerMode.lineEndSeen || gReader.blankSeen;
    if (isSpaced) ByteBuffer_AppendByte(out, gTokenizerMode.lineEndSeen ? '\n' : ' ');
    meetsAtEdge = !isSpaced && gReader.edgeSeen;
  }
  ByteBuffer_AppendByte(out, '\0');
}
