/* 64-bit arithmetic, floating comparisons, and the conversions between the two. */
#include "check.h"

/* Checks 64-bit operations with operands passed in from main, so the expected constants belong to
   those particular arguments. The relation functions pack the outcome of several comparisons into
   one number, and Divisions tests an identity over many operand pairs instead of listing
   quotients. Other checks look at carries between the halves of a value, rounding, and the sign of
   zero. */
typedef long long Wide;
typedef unsigned long long UWide;

static void Arithmetic(Wide a, Wide b, UWide u, int n) {
  CHECK(a + b == 0xFFFFFFFELL && a - b == 0x300000000LL && -a == -0x1FFFFFFFFLL);
  CHECK(a * b == -0xFFFFFFFFLL && a / b == -1 && a % b == 0xFFFFFFFELL && u / a == 0x40000000);
  CHECK((a & b) == 0xFFFFFFFFLL && (a | b) == -1 && (a ^ b) == -0x100000000LL && ~b == 0x100000000LL);
  CHECK(a << n == 0x1FFFFFFFF0LL && b >> n == -0x10000001LL && u >> 60 == 8);
  CHECK(a++ == 0x1FFFFFFFFLL && a == 0x200000000LL && --a == 0x1FFFFFFFFLL);
  a <<= n;
  b /= n;
  /* The sum is computed in 64 bits and cut to an int: 0x1FFFFFFFF0 + 4 keeps 0xFFFFFFF4, which is
     -12. */
  n += a;
  CHECK(a == 0x1FFFFFFFF0LL && b == -0x40000000LL && n == -12);
}

/* Gives each relation its own bit. For -1 and 0 the bits 1, 2 and 8 make 11; the 64 is missing
   because -1 is the largest value when unsigned. */
static int Relations(Wide a, Wide b) {
  return (a < b) | (a <= b) << 1 | (a == b) << 2 | (a != b) << 3 | (a >= b) << 4 | (a > b) << 5 |
         ((UWide)a < (UWide)b ? 64 : 0) | (!a) << 7;
}

static int FloatRelations(double a, double b) {
  /* The negated >= differs from < when an operand is a NaN: only != and the negation hold, giving
     8 + 64 = 72. */
  return (a < b) | (a <= b) << 1 | (a == b) << 2 | (a != b) << 3 | (a >= b) << 4 | (a > b) << 5 |
         (!(a >= b) ? 64 : 0);
}

static void Conversions(int i, unsigned u, signed char c, double d, Wide w) {
  /* A float can't hold 4294967295, so the conversion rounds up to 4294967296, while a double keeps
     it exactly. */
  CHECK((double)i == -7 && (double)u == 4294967295.0 && (float)u == 4294967296.0f && c * 0.5 == -1.5);
  CHECK((int)-d == -3 && (unsigned)(d * 1e9) == 3750000000u && (unsigned char)(d * 60) == 225);
  CHECK((Wide)i == -7 && (Wide)u == 0xFFFFFFFFLL && (UWide)c == 0xFFFFFFFFFFFFFFFDULL);
  /* The low word of w is 2, and adding 65535 leaves 1 in the low 16 bits. */
  CHECK((int)w == 2 && (short)(w + 65535) == 1 && (double)w == -4294967294.0);
  CHECK((Wide)(d * -1e10) == -37500000000LL && (float)(UWide)w == 18446744073709551616.0f);
  CHECK((char)(i + c * 100) == (char)-307 && (unsigned short)-c + 1 == 4 && d / 4 == 0.9375);
}

/* Dividends and divisors of every length, with the runs of ones that make a guessed digit too large. */
static void Divisions(void) {
  static const UWide patterns[] = {0xFFFFFFFFFFFFFFFFULL, 0x8000FFFF00000001ULL, 0x8000FFFEFFFF0000ULL,
                                   0x9E3779B97F4A7C15ULL};
  int i, shift, wrong = 0;
  for (i = 0; i < 16; ++i) {
    for (shift = 0; shift < 64 * 3; ++shift) {
      /* i picks one of 16 pattern pairs, and shift moves a by 0, 16 or 32 bits and b by 0 to 63.
         The patterns have their top bit set, so b never becomes zero. */
      UWide a = patterns[i / 4] >> shift / 64 * 16, b = patterns[i % 4] >> shift % 64;
      /* The quotient and remainder must rebuild a, and the remainder must be below b; a failure
         adds 1. */
      wrong += a / b * b + a % b != a || a % b >= b;
    }
  }
  CHECK(wrong == 0);
}

/* Equal values differ by +0, also when one of them is a product. */
static void SignsOfZero(double six, double two, double three) {
  /* Dividing 1 by a zero exposes its sign as an infinity: +0 gives a positive one, and the negated
     difference a negative one. */
  CHECK(1 / (six - two * three) > 0 && 1 / (two * three - six) > 0 && 1 / -(two * three - six) < 0);
  six -= two * three;
  CHECK(1 / six > 0 && two == 2);
}

/* A type declared while long long is allowed keeps its width, and its arithmetic, after it is not. */
#pragma longlong off
static void DeclaredEarlier(Wide a, UWide u, int n) {
  CHECK(a * a == (Wide)0x40004 * 0x10000 + 1 && -a < 0 && !(a < 0) && (a ? 1 : 0));
  CHECK((unsigned)(u >> n) == 0x7FFFFFFF && (int)(u << (n - 32)) == -2 && (double)a == 131073.0);
  CHECK(a++ == 131073 && a == 131074 && (Wide)(a * 65536.0 * 65536.0) / a == (Wide)65536 * 65536);
}
#pragma longlong on

int main(void) {
  static double zero;
  Wide inMemory[2] = {0xFFFFFFFFLL, 0};
  int i = 0;
  Arithmetic(0x1FFFFFFFFLL, -0x100000001LL, 0x8000000000000000ULL, 4);
  /* The increment carries into the high half, and the decrement of 0 borrows through both halves. */
  CHECK(inMemory[i]++ == 0xFFFFFFFFLL && inMemory[0] == 0x100000000LL && --inMemory[i + 1] == -1);
  /* The index has a side effect, so the compound assignment must evaluate it once. */
  CHECK((inMemory[i++] += 5) == 0x100000005LL && i == 1);

  CHECK(Relations(-1, 0) == 11 && Relations(0, 0) == 150 && Relations(0x100000000LL, 1) == 56);
  CHECK(Relations(1, 0x80000000LL) == 75);
  CHECK(FloatRelations(1, 2) == 75 && FloatRelations(2, 2) == 22);
  CHECK(FloatRelations(zero / zero, 2) == 72);
  Conversions(-7, 0xFFFFFFFF, -3, 3.75, -0xFFFFFFFELL);
  Divisions();
  SignsOfZero(6, 2, 3);
  DeclaredEarlier(0x20001, 0xFFFFFFFFFFFFFFFFULL, 33);
  return FAILURES;
}
