/* Dense, sparse and 64-bit switches against chains of comparisons. */
#include "check.h"

/* Expands one list of value and result pairs into both a switch and a chain of ifs, then checks
   that the two functions agree. The lists take a macro as their parameter, and DEFINE passes them
   CASE or TEST. main feeds the generated checks numbers around chosen centres, while Runs has its
   expected results written out. */
#define CASE(value, result) \
  case value: return result;
#define TEST(value, result) \
  if (x == value) return result;

/* The checking function takes a long long, and both calls convert it to type in the same way.
   FromOne given 65537 therefore tests 1 in both. */
#define DEFINE(name, type, CASES)                                            \
  static int name##BySwitch(type x) {                                        \
    switch (x) { CASES(CASE) }                                               \
    return 0;                                                                \
  }                                                                          \
  static int name##ByTests(type x) { CASES(TEST) return 0; }                 \
  static void name(long long x) { CHECK(name##BySwitch(x) == name##ByTests(x)); }

/* The missing 8 leaves a hole inside the range, which must return 0. */
#define FROM_ONE(X) X(1, 1) X(2, 2) X(3, 3) X(4, 4) X(5, 5) X(6, 6) X(7, 7) X(9, 9) X(10, 10) X(11, 11)
#define AROUND_ZERO(X) X(-5, 1) X(-4, 2) X(-3, 3) X(-1, 4) X(0, 5) X(1, 6) X(2, 7) X(4, 8) X(5, 9)
#define HIGH(X) \
  X(65536, 1) X(65537, 2) X(65538, 3) X(65539, 4) X(65540, 5) X(65541, 6) X(65542, 7) X(65543, 8)
#define SPARSE(X) \
  X(-0x7FFFFFFF - 1, 1) X(-40000, 2) X(-1, 3) X(3, 4) X(4, 5) X(65536, 6) X(0x7FFFFFFF, 7)
#define UNSIGNED(X) X(0, 1) X(0x7FFFFFFFu, 2) X(0x80000000u, 3) X(0xFFFFFFFFu, 4)
#define WIDE(X) X(-0x100000000LL, 1) X(-1, 2) X(5, 3) X(6, 4) X(0x80000000LL, 5) X(0x100000000LL, 6)
#define UNSIGNED_WIDE(X) \
  X(1, 1) X(0x7FFFFFFFFFFFFFFFULL, 2) X(0x8000000000000000ULL, 3) X(0xFFFFFFFFFFFFFFFFULL, 4)

DEFINE(FromOne, unsigned char, FROM_ONE)
DEFINE(AroundZero, short, AROUND_ZERO)
DEFINE(High, int, HIGH)
DEFINE(Sparse, int, SPARSE)
DEFINE(Unsigned, unsigned, UNSIGNED)
DEFINE(Wide, long long, WIDE)
DEFINE(UnsignedWide, unsigned long long, UNSIGNED_WIDE)

static int Runs(int x) {
  /* The first group adds 100 and falls into case 4, so 3 gives 103 but 4 stays 4. The default
     returns, so it doesn't reach the labels after it. */
  switch (x) {
    case 1: case 2: case 3: case 7: x += 100;
    case 4: return x;
    default: return -1;
    case 8: case 9: break;
  }
  return 0;
}

/* Negative centres wrap in the unsigned type and get their sign back on conversion to long long. */
static unsigned long long centres[] = {0, 65536, -40000LL, 0x80000000LL, -0x80000000LL, 0x100000000LL,
                                       -0x100000000LL, 0x8000000000000000ULL};

int main(void) {
  int i, offset;
  for (i = 0; i < COUNT(centres); i++) {
    /* Thirteen steps each way take in the whole of a compact list, such as 65536 to 65543, and
       values beyond both its ends. */
    for (offset = -13; offset <= 13; offset++) {
      long long x = centres[i] + offset;
      FromOne(x), AroundZero(x), High(x), Sparse(x), Unsigned(x), Wide(x), UnsignedWide(x);
    }
  }
  CHECK(Runs(0) == -1 && Runs(3) == 103 && Runs(4) == 4 && Runs(6) == -1 && Runs(9) == 0);
  return FAILURES;
}
