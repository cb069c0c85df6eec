// Integer constants from and to text.
#include "compiler/frontend/model/CInt64.h"

#include <charconv>

namespace {

// Not below any base up to 16, so it ends every scan.
constexpr unsigned kNotADigit = 16;

constexpr unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return kNotADigit;
}

// Stops at the first character that is no digit of the base: in octal, "129" gives 10 with `end`
// at the '9'. An empty run gives 0.
template <unsigned kBase>
ScannedInteger ScanDigits(const char* text) {
  uint64_t value = 0;
  bool overflow = false;
  for (unsigned digit; (digit = DigitValue(*text)) < kBase; ++text) {
    // Once set, `overflow` stays set, while the value goes on wrapping.
    overflow |= __builtin_mul_overflow(value, kBase, &value);
    overflow |= __builtin_add_overflow(value, digit, &value);
  }
  return {value, text, overflow};
}

}  // namespace

ScannedInteger CInt64_ScanOct(const char* text) { return ScanDigits<8>(text); }
ScannedInteger CInt64_ScanDec(const char* text) { return ScanDigits<10>(text); }
ScannedInteger CInt64_ScanHex(const char* text) { return ScanDigits<16>(text); }

// The buffer needs kCInt64TextSize bytes: the longest text, -9223372036854775808, takes 20, plus
// the NUL.
int CInt64_PrintDec(char* buffer, CInt64 a) {
  char* end = std::to_chars(buffer, buffer + kCInt64TextSize - 1, a.Signed()).ptr;
  *end = '\0';
  return static_cast<int>(end - buffer);
}
