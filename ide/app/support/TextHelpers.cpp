#include "ide/app/support/TextHelpers.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

uint8_t Byte(const char* at) { return uint8_t(*at); }

bool IsLetter(const char* at) { return std::isalpha(Byte(at)); }
bool IsUpper(const char* at) { return std::isupper(Byte(at)); }
bool IsLower(const char* at) { return std::islower(Byte(at)); }

// The collating values of CompareStringsOrdered: 0 for control characters and the upper half, the
// upper-case letter for a letter, and the base capital for the old Mac character set's accented
// letters (0x80-0x9F).
constexpr std::array<uint8_t, 256> kCollatingValues = [] {
  std::array<uint8_t, 256> values{};
  for (int byte = 0x20; byte < 0x7F; ++byte) values[byte] = uint8_t(byte);
  for (int byte = 'a'; byte <= 'z'; ++byte) values[byte] = uint8_t(byte - 'a' + 'A');
  constexpr char kAccented[] = "AACENOUAAAAAACEEEEIIIINOOOOOUUUU";
  static_assert(sizeof kAccented == 32 + 1);
  for (int i = 0; i < 32; ++i) values[0x80 + i] = uint8_t(kAccented[i]);
  return values;
}();

}  // namespace

int32_t CompareStrings(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return Byte(a) - Byte(b);
}

int32_t CompareStringsNoCase(const char* a, const char* b) {
  for (; *a && std::toupper(Byte(a)) == std::toupper(Byte(b)); ++a, ++b) {
  }
  return std::toupper(Byte(a)) - std::toupper(Byte(b));
}

int32_t CompareNoCaseN(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int left = std::tolower(Byte(a + i));
    int right = std::tolower(Byte(b + i));
    if (left != right) return left < right ? -1 : 1;
    if (left == 0) break;
  }
  return 0;
}

int32_t CompareStringsOrdered(const char* a, const char* b) {
  for (; *a && *b && kCollatingValues[Byte(a)] == kCollatingValues[Byte(b)]; ++a, ++b) {
  }
  return kCollatingValues[Byte(a)] - kCollatingValues[Byte(b)];
}

int32_t CompareStringItems(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

bool MatchKeyword(const char* keyword, const char* text) {
  size_t length = std::strlen(keyword);
  if (std::strncmp(keyword, text, length) != 0) return false;
  uint8_t next = Byte(text + length);
  return !std::isalnum(next) && next != '_';
}

bool IsIdentifierChar(int32_t c) {
  auto byte = uint8_t(c);
  return std::isalnum(byte) || byte == '_' || byte == '#' || byte == '$' || byte == '~';
}

const char* FindLineEnd(const char* text, uint32_t length) {
  const char* end = text + length;
  for (; text < end; ++text) {
    if (*text == '\0' || *text == '\n' || *text == '\r') return text;
  }
  return end;
}

const char* FindLineStart(const char* pos, const char* limit) {
  while (pos > limit && pos[-1] != '\n') --pos;
  return pos;
}

const char* NextLineStart(const char* pos, const char* limit) {
  while (pos < limit && *pos != '\0' && *pos != '\n') ++pos;
  return pos < limit && *pos == '\n' ? pos + 1 : pos;
}

const char* PreviousWordBoundary(const char* pos, const char* limit) {
  while (pos > limit && !IsIdentifierChar(Byte(pos - 1))) --pos;
  if (pos == limit) return limit;
  const char* cur = pos - 1;
  while (cur > limit) {
    const char* prev = cur - 1;
    if (IsLetter(prev) != IsLetter(cur) || (IsLower(prev) && IsUpper(cur))) return cur;
    // A capital before small letters starts their sub-word.
    bool capitalStarts = IsUpper(prev) && IsLower(cur);
    cur = prev;
    if (capitalStarts) return cur;
  }
  return cur;
}

const char* NextWordBoundary(const char* pos, const char* limit) {
  while (pos < limit && !IsIdentifierChar(Byte(pos))) ++pos;
  if (pos >= limit - 1) return pos;
  // After two capitals in a row, a capital before a small letter starts the next sub-word, as
  // the P of XMLParser does.
  bool seenCaps = false;
  while (pos < limit - 1 && *pos != '\0') {
    const char* cur = pos;
    const char* next = pos + 1;
    if (IsUpper(cur) && IsLower(next) && seenCaps) break;
    pos = next;
    bool stop = IsLetter(cur) != IsLetter(next) || (IsLower(cur) && IsUpper(next)) ||
                !(IsLetter(next) || std::isdigit(Byte(next)) || *next == '_');
    seenCaps = seenCaps || (IsUpper(cur) && IsUpper(next));
    if (stop) break;
  }
  return pos;
}
