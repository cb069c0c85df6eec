// The compiler's integer constant. Every literal and every folded value is 64 bits that an
// operation reads as signed or (the names that end in U) as unsigned. Nothing here overflows or
// traps: arithmetic wraps modulo 2^64.
#pragma once

#include <concepts>
#include <cstdint>

struct CInt64 {
  CInt64() = default;

  // A host integer is extended according to its own signedness.
  template <std::integral T>
  constexpr CInt64(T value) : bits(static_cast<uint64_t>(value)) {}

  static constexpr CInt64 FromWords(uint32_t high, uint32_t low) {
    return uint64_t{high} << 32 | low;
  }

  constexpr int64_t Signed() const { return static_cast<int64_t>(bits); }
  constexpr uint64_t Unsigned() const { return bits; }
  constexpr int32_t High() const { return static_cast<int32_t>(bits >> 32); }
  constexpr uint32_t Low() const { return static_cast<uint32_t>(bits); }
  constexpr int32_t SignedLow() const { return static_cast<int32_t>(bits); }
  constexpr bool IsZero() const { return bits == 0; }
  constexpr bool IsNegative() const { return Signed() < 0; }

  friend constexpr bool operator==(CInt64, CInt64) = default;

  uint64_t bits;
};

constexpr CInt64 CInt64_Not(CInt64 a) { return a.IsZero(); }
constexpr CInt64 CInt64_Inv(CInt64 a) { return ~a.bits; }
constexpr CInt64 CInt64_Neg(CInt64 a) { return -a.bits; }
constexpr CInt64 CInt64_Add(CInt64 a, CInt64 b) { return a.bits + b.bits; }
constexpr CInt64 CInt64_Sub(CInt64 a, CInt64 b) { return a.bits - b.bits; }
constexpr CInt64 CInt64_MulU(CInt64 a, CInt64 b) { return a.bits * b.bits; }
constexpr CInt64 CInt64_Mul(CInt64 a, CInt64 b) { return CInt64_MulU(a, b); }
constexpr CInt64 CInt64_And(CInt64 a, CInt64 b) { return a.bits & b.bits; }
constexpr CInt64 CInt64_Or(CInt64 a, CInt64 b) { return a.bits | b.bits; }
constexpr CInt64 CInt64_Xor(CInt64 a, CInt64 b) { return a.bits ^ b.bits; }

// Division truncates toward zero. Callers test the divisor; a zero one gives 0.
constexpr CInt64 CInt64_DivU(CInt64 a, CInt64 b) { return b.IsZero() ? 0 : a.bits / b.bits; }
constexpr CInt64 CInt64_ModU(CInt64 a, CInt64 b) { return b.IsZero() ? 0 : a.bits % b.bits; }
constexpr CInt64 CInt64_Div(CInt64 a, CInt64 b) {
  if (b == -1) return CInt64_Neg(a);  // the host would trap on the most negative value
  return b.IsZero() ? 0 : a.Signed() / b.Signed();
}
constexpr CInt64 CInt64_Mod(CInt64 a, CInt64 b) {
  return b.IsZero() || b == -1 ? 0 : a.Signed() % b.Signed();
}

// A count of 64 or more, or a negative one, shifts every bit out.
constexpr CInt64 CInt64_Shl(CInt64 a, CInt64 n) { return n.bits < 64 ? a.bits << n.bits : 0; }
constexpr CInt64 CInt64_ShrU(CInt64 a, CInt64 n) { return n.bits < 64 ? a.bits >> n.bits : 0; }
constexpr CInt64 CInt64_Shr(CInt64 a, CInt64 n) {
  return a.Signed() >> (n.bits < 64 ? n.bits : 63);
}

constexpr bool CInt64_Equal(CInt64 a, CInt64 b) { return a == b; }
constexpr bool CInt64_NotEqual(CInt64 a, CInt64 b) { return a != b; }
constexpr bool CInt64_Less(CInt64 a, CInt64 b) { return a.Signed() < b.Signed(); }
constexpr bool CInt64_Greater(CInt64 a, CInt64 b) { return a.Signed() > b.Signed(); }
constexpr bool CInt64_LessEqual(CInt64 a, CInt64 b) { return a.Signed() <= b.Signed(); }
constexpr bool CInt64_GreaterEqual(CInt64 a, CInt64 b) { return a.Signed() >= b.Signed(); }
constexpr bool CInt64_LessU(CInt64 a, CInt64 b) { return a.bits < b.bits; }
constexpr bool CInt64_GreaterU(CInt64 a, CInt64 b) { return a.bits > b.bits; }
constexpr bool CInt64_LessEqualU(CInt64 a, CInt64 b) { return a.bits <= b.bits; }
constexpr bool CInt64_GreaterEqualU(CInt64 a, CInt64 b) { return a.bits >= b.bits; }

// -1, 0 or 1.
constexpr int CInt64_Compare(CInt64 a, CInt64 b) {
  return CInt64_Greater(a, b) - CInt64_Less(a, b);
}
constexpr int CInt64_CompareU(CInt64 a, CInt64 b) { return (a.bits > b.bits) - (a.bits < b.bits); }

// The low 8, 16 or 32 bits, sign- or zero-extended.
constexpr CInt64 CInt64_Extend8(CInt64 a) { return static_cast<int8_t>(a.bits); }
constexpr CInt64 CInt64_ExtendU8(CInt64 a) { return static_cast<uint8_t>(a.bits); }
constexpr CInt64 CInt64_Extend16(CInt64 a) { return static_cast<int16_t>(a.bits); }
constexpr CInt64 CInt64_ExtendU16(CInt64 a) { return static_cast<uint16_t>(a.bits); }
constexpr CInt64 CInt64_Extend32(CInt64 a) { return a.SignedLow(); }
constexpr CInt64 CInt64_ExtendU32(CInt64 a) { return a.Low(); }

// Whether the value fits a signed integer of 1, 2, 4 or 8 bytes.
constexpr bool CInt64_IsInRange(CInt64 a, int size) {
  return size == 8 || (size == 4 && a == CInt64_Extend32(a)) ||
         (size == 2 && a == CInt64_Extend16(a)) || (size == 1 && a == CInt64_Extend8(a));
}

// Whether the value fits an unsigned integer of 1, 2, 4 or 8 bytes.
constexpr bool CInt64_IsInURange(CInt64 a, int size) {
  return size == 8 || ((size == 4 || size == 2 || size == 1) && a.bits >> 8 * size == 0);
}

// The nearest double.
constexpr double CInt64_ToDouble(CInt64 a) { return static_cast<double>(a.Signed()); }
constexpr double CInt64_ToDoubleU(CInt64 a) { return static_cast<double>(a.bits); }

// Truncates; 0 for what is not above zero (a NaN too), all ones from 2^64 on.
constexpr CInt64 CInt64_FromDoubleU(double x) {
  if (!(x > 0)) return 0;
  return x >= 0x1p64 ? UINT64_MAX : static_cast<uint64_t>(x);
}

// Truncates the magnitude as CInt64_FromDoubleU does and gives it the sign.
constexpr CInt64 CInt64_FromDouble(double x) {
  return x < 0 ? CInt64_Neg(CInt64_FromDoubleU(-x)) : CInt64_FromDoubleU(x);
}

struct ScannedInteger {
  CInt64 value;
  const char* end;  // after the last digit
  bool overflow;
};

// Read a run of octal, decimal or hexadecimal digits.
ScannedInteger CInt64_ScanOct(const char* text);
ScannedInteger CInt64_ScanDec(const char* text);
ScannedInteger CInt64_ScanHex(const char* text);

// Room for any value in decimal, with its sign and a NUL.
inline constexpr int kCInt64TextSize = 21;

// Writes the signed value in decimal with a NUL after it; returns the length.
int CInt64_PrintDec(char* buffer, CInt64 a);
