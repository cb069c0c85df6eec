/*
 * Checks 64-bit arithmetic at its extreme values, mostly while compiling: a wrong result in a
 * static_assert stops the build, and the two run-time tests cover scanning and printing of text.
 */
#include "compiler/frontend/model/CInt64.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// These are constant expressions, so an overflow in the host would not even compile.
static_assert(CInt64_Div(-7, 2) == -3 && CInt64_Mod(-7, 2) == -1);
static_assert(CInt64_Div(7, -2) == -3 && CInt64_Mod(7, -2) == 1);
static_assert(CInt64_Div(INT64_MIN, -1) == INT64_MIN && CInt64_Mod(INT64_MIN, -1) == 0);
static_assert(CInt64_Shl(1, 63) == INT64_MIN && CInt64_Shl(1, 64) == 0 && CInt64_Shl(1, -1) == 0);
// The shift count is not reduced modulo 64: from 64 up, copies of the sign fill an arithmetic
// shift, and zeros a logical one.
static_assert(CInt64_Shr(-8, 100) == -1 && CInt64_Shr(8, 64) == 0 && CInt64_ShrU(-8, 64) == 0);
static_assert(CInt64_Compare(-1, 1) == -1 && CInt64_CompareU(-1, 1) == 1);
static_assert(CInt64_IsInRange(-128, 1) && !CInt64_IsInRange(128, 1) && !CInt64_IsInRange(0, 3));
static_assert(CInt64_IsInURange(UINT32_MAX, 4) && !CInt64_IsInURange(-1, 4));
// Doubles just above 2^63 lie 2048 apart, and 0x401 is 1025, just over half of that, so the value
// rounds up.
static_assert(CInt64_ToDoubleU(0x8000000000000401) == 0x1p63 + 2048);
static_assert(CInt64_FromDoubleU(1e30) == -1 && CInt64_FromDoubleU(-1.0) == 0);
static_assert(CInt64_FromDouble(-3.9) == -3 && CInt64_FromDouble(NAN) == 0);

TEST(CInt64, ScansToTheLastValueThatFits) {
  for (ScannedInteger largest :
       {CInt64_ScanDec("18446744073709551615u"), CInt64_ScanHex("ffffFFFFffffFFFFu"),
        CInt64_ScanOct("1777777777777777777777u")}) {
    EXPECT_TRUE(largest.value == -1 && !largest.overflow && *largest.end == 'u');
  }
  EXPECT_TRUE(CInt64_ScanDec("18446744073709551616").overflow);
  EXPECT_TRUE(CInt64_ScanHex("10000000000000000").overflow);
  EXPECT_TRUE(CInt64_ScanOct("2000000000000000000000").overflow);
}

TEST(CInt64, PrintsTheMostNegativeValue) {
  char text[kCInt64TextSize];
  // The count takes in the sign and 19 digits, but not the terminating null.
  EXPECT_EQ(CInt64_PrintDec(text, INT64_MIN), 20);
  EXPECT_STREQ(text, "-9223372036854775808");
}

}  // namespace
