// Numbers, character constants and strings: their values, their types, and the joining of adjacent
// strings.
#include <algorithm>
#include <array>
#include <cstddef>

#include "common/support/ByteBuffer.h"
#include "common/support/MemPool.h"
#include "common/support/Text.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

constexpr int kWideCharSize = 2;
// In bytes, so a constant holds up to four narrow characters or two wide ones.
constexpr int kMaxCharacterConstantSize = 4;
constexpr uint32_t kMaxPascalLength = 255;

// Holds the string being scanned. CPrep_ScanString clears it for each one, so nothing may be left
// here while another token is read.
ByteBuffer stringBuffer;

// --- Numbers

bool AcceptSuffix(char lowerCase) {
  const SourceChar ch = Reader_Peek();
  if (Text_ToLower(ch.c) != lowerCase) return false;
  Reader_Consume(ch);
  return true;
}

// floating-suffix: ['F' | 'L']
TokenCode ScanFloat(TokenRecord& token) {
  double value;
  bool overflow = false;
  // Starts again at the first character of the number; what was scanned as an integer is not used.
  gReader.pos = CMachine_ScanFloatLiteral(gReader.pos, value, overflow);
  if (overflow) CPrep_Error(ErrorCode::NumberOutOfRange);
  const BasicType* type = AcceptSuffix('f')   ? &TypeFloat
                          : AcceptSuffix('l') ? &TypeLongDouble
                                              : &TypeDouble;
  token.constantKind = type->integralKind;
  // The value is scanned as a double and then rounded to the type that the suffix chose.
  token.floatValue = CMachine_RoundFloatConst(type, value);
  return Token::FloatConstant;
}

// integer-suffix: ['U'] ['L' | "LL"] | "LU"
IntegralKind ScanIntegerKind(CInt64 value) {
  using enum IntegralKind;
  // Most constants have no suffix, and then no letter follows them.
  const bool mayHaveSuffix = IsOfClass(*gReader.pos, kLetter | kRespelled);
  bool isUnsigned = mayHaveSuffix && AcceptSuffix('u');
  const bool isLong = mayHaveSuffix && AcceptSuffix('l');
  const bool isLongLong = isLong && gOptions.longlong && AcceptSuffix('l');
  if (isLong && !isLongLong && !isUnsigned) isUnsigned = AcceptSuffix('u');

  // The value can raise the type that the suffix asks for. 4294967296 needs more than 32 bits and
  // becomes LongLong; 3000000000 fits in 32 bits but has the top one set, so it becomes UInt.
  if (isLongLong || value.High() != 0)
    return isUnsigned || value.IsNegative() ? ULongLong : LongLong;
  isUnsigned |= value.SignedLow() < 0;
  if (isLong) return isUnsigned ? ULong : Long;
  return isUnsigned ? UInt : Int;
}

TokenCode FinishInteger(TokenRecord& token, ScannedInteger digits) {
  // The reader has to stand after the digits before the suffix is read.
  gReader.pos = digits.end;
  if (digits.overflow || (digits.value.High() != 0 && !gOptions.longlong)) {
    CPrep_Error(ErrorCode::NumberOutOfRange);
    // A number out of range goes on as 0, so its type comes from the suffix alone.
    digits.value = 0;
  }
  token.intValue = digits.value;
  token.constantKind = ScanIntegerKind(digits.value);
  return Token::IntConstant;
}

constexpr uint8_t kNoHexDigit = 16;

// The value of each hexadecimal digit, and kNoHexDigit for every other byte.
constexpr auto kHexDigits = [] {
  std::array<uint8_t, 256> values{};
  values.fill(kNoHexDigit);
  for (uint8_t digit = 0; digit < 10; ++digit) values['0' + digit] = digit;
  for (uint8_t digit = 0; digit < 6; ++digit)
    values['a' + digit] = values['A' + digit] = 10 + digit;
  return values;
}();

// The digits of a hexadecimal constant, a table look-up each. One of more digits than can't
// overflow is read again in full.
ScannedInteger ScanHexDigits(const char* digits) {
  constexpr ptrdiff_t kMaxSafeDigits = 15;
  uint64_t value = 0;
  const char* p = digits;
  for (uint8_t digit; (digit = kHexDigits[uint8_t(*p)]) != kNoHexDigit; ++p) {
    // Fifteen digits are 60 bits and always fit. A sixteenth, leading zeros included, sends the
    // whole constant to CInt64_ScanHex, which can report overflow.
    if (p - digits == kMaxSafeDigits) return CInt64_ScanHex(digits);
    value = value << 4 | digit;
  }
  return {value, p, false};
}

TokenCode ScanNumberAndSuffix(TokenRecord& token) {
  const char* p = gReader.pos;
  if (p[0] == '0' && Text_ToLower(p[1]) == 'x') return FinishInteger(token, ScanHexDigits(p + 2));
  // The decimal scan comes first even after a leading 0, because 09.5 is a valid floating
  // constant. Only when no '.' or 'e' follows are the digits read again as octal.
  const ScannedInteger decimal = CInt64_ScanDec(p);
  if (*decimal.end == '.' || Text_ToLower(*decimal.end) == 'e') return ScanFloat(token);
  return FinishInteger(token, p[0] == '0' ? CInt64_ScanOct(p) : decimal);
}

// Most numbers are a few decimal digits that nothing after them continues: an int on every target,
// read here in one pass. Others, and those that a splice may continue, go the whole way.
constexpr int kMaxPlainDigits = 9;

// Leaves the reader where it was when it returns false, so that the full scan can start from the
// same place.
bool ScanPlainInteger(TokenRecord& token) {
  const char* p = gReader.pos;
  const char* end = p;
  int32_t value = 0;
  while (IsOfClass(*end, kDigit) && end - p < kMaxPlainDigits) value = value * 10 + (*end++ - '0');
  // A lone 0 is plain; 012 is octal and is not read here.
  const bool isOctal = p[0] == '0' && end - p > 1;
  // The digit test also turns away numbers of ten digits or more, since the loop stops after nine.
  // The largest value read here is 999999999.
  if (end == p || isOctal || IsOfClass(*end, kLetter | kDigit | kRespelled) || *end == '.')
    return false;
  gReader.pos = end;
  token.intValue = value;
  token.constantKind = IntegralKind::Int;
  return true;
}

// --- Characters

// Reads up to `maxDigits` digits of a numeric escape; false when there is none.
bool ScanEscapeDigits(size_t base, int maxDigits, uint32_t& value) {
  constexpr uint32_t kTooWide = 0x10000;
  int count = 0;
  for (value = 0; count < maxDigits; ++count) {
    const SourceChar ch = Reader_Peek();
    const size_t digit = std::string_view("0123456789abcdef").find(Text_ToLower(ch.c));
    // A character that is no digit at all gives npos, which is also not below the base.
    if (digit >= base) break;
    Reader_Consume(ch);
    value = value * base + digit;
    // Keeps the low 16 bits and a mark that the value was too wide, so no number of digits can
    // overflow it. For \x123456 the value goes from 0x12345 to 0x13456, which is still above
    // either limit.
    if (value >= kTooWide) value = value % kTooWide + kTooWide;
  }
  return count > 0;
}

uint32_t SimpleEscapeValue(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 't': return '\t';
    case 'v': return '\v';
    // With mpwc_newline, \n and \r trade values.
    case 'n': return gOptions.mpwc_newline ? '\r' : '\n';
    case 'r': return gOptions.mpwc_newline ? '\n' : '\r';
    // Quotes and the backslash stand for themselves, and so does a character with no special
    // meaning: \q is q.
    default: return uint8_t(c);
  }
}

// escape: '\' (octal-digit{1,3} | 'x' hex-digit+ | character)
uint32_t ScanEscape(bool isWide) {
  const uint32_t limit = isWide ? UINT16_MAX : UINT8_MAX;
  uint32_t value;
  // A hexadecimal escape takes every digit that follows; an octal one stops after three, so \1234
  // is \123 and then the character 4.
  if (Reader_Accept('x')) {
    if (!ScanEscapeDigits(16, INT32_MAX, value)) {
      CPrep_Error(ErrorCode::IllegalCharacterConstant);
      return ' ';
    }
  } else if (!ScanEscapeDigits(8, 3, value)) {
    const SourceChar ch = Reader_Peek();
    if (IsOfClass(ch.c, kEndsLine)) return '\\';  // the caller reports the open literal
    Reader_Consume(ch);
    return SimpleEscapeValue(ch.c);
  }
  if (value > limit) CPrep_Error(ErrorCode::IllegalCharacterConstant);
  // Only the bits that fit are kept: a narrow \x141 is reported and becomes 0x41.
  return value & limit;
}

// The unsigned value of the character or escape that begins with `ch`.
uint32_t ScanCharacter(SourceChar ch, bool isWide) {
  Reader_Consume(ch);
  // The cast keeps a byte above 127 from being sign-extended, which would spoil the bytes that a
  // character constant has already gathered.
  return ch.c == '\\' ? ScanEscape(isWide) : uint8_t(ch.c);
}

IntegralKind CharacterConstantKind(int size, bool isWide) {
  using enum IntegralKind;
  if (isWide) return gOptions.cplusplus && gOptions.wchar_type ? WChar : UShort;
  if (size <= 1) return gOptions.cplusplus ? Char : Int;
  // Two characters make a UInt, three or four a ULong.
  return size == 2 ? UInt : ULong;
}

// --- Strings

void AppendCharacter(ByteBuffer& buffer, uint32_t value, bool isWide) {
  if (isWide) {
    CMachine_WriteIntConst(&TypeUShort, value, ByteBuffer_Extend(buffer, kWideCharSize));
  } else {
    ByteBuffer_AppendByte(buffer, uint8_t(value));
  }
}

void ScanStringCharacters(bool isWide) {
  for (;;) {
    if (!isWide) {
      // Runs of ordinary characters are copied as a block. Wide strings can't use this, as each
      // character has to be widened.
      const char* plainEnd = SkipUntil(gReader.pos, kQuote | kEndsLine | kRespelled);
      ByteBuffer_AppendText(stringBuffer, {gReader.pos, plainEnd});
      gReader.pos = plainEnd;
    }
    if (Reader_Accept('"')) return;
    const SourceChar ch = Reader_Peek();
    // The line end is left unread, so the line is still finished in the usual way.
    if (IsOfClass(ch.c, kEndsLine)) break;
    AppendCharacter(stringBuffer, ScanCharacter(ch, isWide), isWide);
  }
  CPrep_Error(Reader_AtTextEnd() ? ErrorCode::UnexpectedEndOfFile
                                 : ErrorCode::IllegalStringConstant);
}

bool AcceptPascalPrefix() {
  const SourceChar first = Reader_Peek();
  // Looks at both characters before taking either, so another escape at the start of a string is
  // left for ScanCharacter.
  if (first.c != '\\' || CharAt(first.next).c != 'p') return false;
  Reader_MoveTo(CharAt(first.next).next);
  return true;
}

// Gives a token the characters, with the length byte or the terminator that its kind asks for.
void StoreString(TokenRecord& token, std::string_view characters) {
  if (token.isPascalString && characters.size() > kMaxPascalLength) {
    CPrep_Error(ErrorCode::StringTooLong);
    // Cut to what the single length byte can count.
    characters = characters.substr(0, kMaxPascalLength);
  }
  const size_t size = characters.size() + (token.code == Token::WideString ? kWideCharSize : 1);
  // The zeroed memory supplies the terminator; only the characters and the length byte are
  // written.
  char* bytes = static_cast<char*>(permanentPool.AllocZeroed(size));
  if (token.isPascalString) bytes[0] = char(characters.size());
  characters.copy(bytes + token.isPascalString, characters.size());
  token.string = {bytes, int32_t(size)};
}

void AppendPiece(ByteBuffer& joined, const TokenRecord& piece, bool isWide) {
  const std::string_view characters = CPrep_StringContents(piece);
  // Pieces of the same width are joined as bytes, and narrow ones are widened into a wide string.
  // A wide piece in a narrow string is reported and left out.
  if (isWide == (piece.code == Token::WideString)) {
    ByteBuffer_AppendText(joined, characters);
  } else if (isWide) {
    for (char c : characters) AppendCharacter(joined, uint8_t(c), true);
  } else {
    CPrep_Error(ErrorCode::IllegalStringConstant);
  }
}

}  // namespace

TokenCode CPrep_ScanNumber(TokenRecord& token) {
  if (ScanPlainInteger(token)) return Token::IntConstant;
  const TokenCode code = ScanNumberAndSuffix(token);
  // A number must not run straight into a letter or digit, so 12ab is an error rather than two
  // tokens.
  if (IsOfClass(Reader_Peek().c, kLetter | kDigit)) CPrep_Error(ErrorCode::IllegalToken);
  return code;
}

TokenCode CPrep_ScanCharacterConstant(TokenRecord& token, bool isWide) {
  const int characterSize = isWide ? kWideCharSize : 1;
  uint32_t value = 0;
  int size = 0;
  // Steps over the opening quote; the reader must stand on it, after any prefix.
  ++gReader.pos;
  for (; !Reader_Accept('\''); size += characterSize) {
    const SourceChar ch = Reader_Peek();
    if (size == kMaxCharacterConstantSize || IsOfClass(ch.c, kEndsLine)) {
      CPrep_Error(ErrorCode::IllegalCharacterConstant);
      break;
    }
    // Earlier characters move up, so the first ends in the highest byte: 'ab' is 0x6162.
    value = value << 8 * characterSize | ScanCharacter(ch, isWide);
  }
  if (size == 0) CPrep_Error(ErrorCode::IllegalCharacterConstant);
  // Only a single narrow character is sign-extended: '\xFF' is -1 when char is signed and 255 with
  // unsigned_char.
  token.intValue = size == 1 && !gOptions.unsigned_char ? CInt64_Extend8(value) : value;
  token.constantKind = CharacterConstantKind(size, isWide);
  return Token::IntConstant;
}

TokenCode CPrep_ScanString(TokenRecord& token, bool isWide) {
  ++gReader.pos;
  // Set before the characters are stored, because StoreString reads both fields.
  token.code = isWide ? Token::WideString : Token::String;
  token.isPascalString = !isWide && AcceptPascalPrefix();
  stringBuffer.Clear();
  ScanStringCharacters(isWide);
  StoreString(token, stringBuffer.Text());
  return token.code;
}

// Undoes the layout of StoreString: the length byte or the terminator is left out. The view points
// into the token's own storage.
std::string_view CPrep_StringContents(const TokenRecord& token) {
  const size_t overhead = token.code == Token::WideString ? kWideCharSize : 1;
  return {token.string.data + token.isPascalString, token.string.size - overhead};
}

// Has to read one token too many to know that the strings have ended, so it returns that token and
// the caller must use it next. When no string follows, `first` is left as it was.
TokenRecord CPrep_JoinAdjacentStrings(TokenRecord& first) {
  TokenRecord next{};
  CPrep_ScanToken(next);
  if (!IsStringToken(next)) return next;
  // A separate buffer, because scanning each further piece overwrites stringBuffer.
  ByteBuffer joined;
  ByteBuffer_AppendText(joined, CPrep_StringContents(first));
  for (; IsStringToken(next); CPrep_ScanToken(next)) {
    // The first string decides the width of the whole: L"a" "b" is wide, while "a" L"b" is an
    // error.
    AppendPiece(joined, next, first.code == Token::WideString);
  }
  // Stored anew, so a Pascal string gets the length of the whole: "\pab" "cd" has length 4, and
  // the limit of 255 applies to the sum.
  StoreString(first, joined.Text());
  return next;
}
