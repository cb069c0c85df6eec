/* Conversions between all arithmetic types, at run time against the compiler's folding. */
#include "check.h"

/* Converts a value at run time, from a static variable and from a local copy, and compares both
   results with the same casts applied to the constant. The TO_ macros repeat this for a row of
   target types, and the From functions choose source values with high bits set or fractions.
   KnownValues adds answers written out by hand, which do not depend on the compiler's own folding. */
#define CONVERT(From, To, value)                                  \
  {                                                               \
    static From source = (From)(value);                           \
    From local = source;                                          \
    To stored = (To)local;                                        \
    CHECK(stored == (To)(From)(value) && (To)source == stored);   \
  }

/* Negative floating sources use this list alone, because C does not define converting -1 or less
   from floating to unsigned. */
#define TO_SIGNED(From, v)                                                      \
  CONVERT(From, signed char, v) CONVERT(From, short, v) CONVERT(From, int, v)   \
  CONVERT(From, long long, v) CONVERT(From, float, v) CONVERT(From, double, v)
#define TO_ALL(From, v)                                                         \
  TO_SIGNED(From, v) CONVERT(From, unsigned char, v) CONVERT(From, unsigned short, v) \
  CONVERT(From, unsigned, v) CONVERT(From, unsigned long long, v)

static void FromNarrow(void) {
  TO_ALL(signed char, -100) TO_ALL(unsigned char, 200)
  TO_ALL(short, -30000) TO_ALL(unsigned short, 60000)
}

static void FromWide(void) {
  TO_ALL(int, -0x1234567F) TO_ALL(unsigned, 0xFEDCBA98)
  TO_ALL(long long, -0x123456789ABLL) TO_ALL(unsigned long long, 0xFEDCBA9876548280ULL)
}

static void FromFloating(void) {
  TO_ALL(float, 100.75) TO_SIGNED(float, -100.75) TO_ALL(double, 99.99) TO_SIGNED(double, -0.5)
  CONVERT(double, unsigned, 4e9) CONVERT(float, unsigned, 3e9) CONVERT(double, long long, -1e18)
  CONVERT(double, unsigned long long, 1.8e19) CONVERT(double, float, 0.1)
}

static unsigned char Narrow(int value) { return value; }
/* The argument is cut at the call: 0x1F0 becomes 0xF0, which is -16 as a signed char. */
static int Widen(signed char value) { return value; }

static void KnownValues(void) {
  /* 16777217 is 2 to the power 24 plus 1, one bit too long for a float, and the tie rounds to the
     even 16777216. */
  static int odd = 16777217, big = 0x1F0;
  /* Lies 1 above the midpoint of two floats, so it must round up. Going through double would drop
     that 1 and round the tie down. */
  static unsigned long long aboveTie = 0x8000008000000001ULL;
  static double tenth = 0.1;
  static char *high = (char *)0x80000000;
  enum Small { kOne = 1, kLarge = 200 } small = kLarge;
  CHECK((int)(float)odd == 16777216 && (float)tenth != tenth);
  CHECK((float)aboveTie == 9223373136366403584.0);
  CHECK(Narrow(big) == 0xF0 && Widen(big) == -16 && (short)(big << 7) == -2048);
  CHECK((unsigned long)high >> 31 == 1 && small + 0LL == 200);
}

int main(void) {
  FromNarrow();
  FromWide();
  FromFloating();
  KnownValues();
  return FAILURES;
}
