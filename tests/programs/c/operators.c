/* Every operator at every arithmetic type. Each case is worked out three ways: folded by the
 * compiler, from variables, and with a constant right operand, which selects other instructions. */
#include "check.h"

/* Generates a test function for a pair of operand types and values, by expanding the operator
   macros inside it. BINARY compares results from variables, and from one variable and one
   constant, with the same expression on constants; COMPOUND and UNARY add the forms that store.
   INTEGERS and FLOATS choose which operators a pair goes through, and main calls the functions
   they define. KnownValues and Sequencing stand apart from the macros and use literal
   expectations. */
#define BINARY(T, U, a, op, b)                                   \
  {                                                              \
    static T left = (T)(a);                                      \
    static U right = (U)(b);                                     \
    T x = left;                                                  \
    U y = right;                                                 \
    CHECK((x op y) == ((T)(a) op (U)(b)));                       \
    CHECK((left op (U)(b)) == ((T)(a) op (U)(b)));               \
    CHECK(((T)(a) op right) == ((T)(a) op (U)(b)));              \
  }

/* The expected value is cast back to T because the operation runs in the promoted type: for signed
   char, -100 * 7 is -700, and storing it leaves 68. The last line compares with x, so x must be
   updated first. */
#define COMPOUND(T, U, a, op, b)                                 \
  {                                                              \
    static T inMemory[1] = {(T)(a)};                             \
    static U right = (U)(b);                                     \
    T x = inMemory[0], z = x;                                    \
    CHECK((x op##= right) == (T)((T)(a) op (U)(b)));             \
    z op##= (U)(b);                                              \
    CHECK((inMemory[0] op##= right) == x && z == inMemory[0]);   \
  }

#define BOTH(T, U, a, op, b) BINARY(T, U, a, op, b) COMPOUND(T, U, a, op, b)

/* The || case has 0 on the left, since a nonzero left operand would settle the result without
   reading b. As b is also a divisor, it must not be zero after conversion to U. */
#define ARITHMETIC(T, U, a, b)                                                       \
  BOTH(T, U, a, +, b) BOTH(T, U, a, -, b) BOTH(T, U, a, *, b) BOTH(T, U, a, /, b)    \
  BINARY(T, U, a, <, b) BINARY(T, U, a, >=, b) BINARY(T, U, a, >, b)                 \
  BINARY(T, U, a, <=, b) BINARY(T, U, a, ==, b) BINARY(T, U, a, !=, b)               \
  BINARY(T, U, a, &&, b) BINARY(T, U, 0, ||, b)

/* The cast around the sum allows for wrapping: an unsigned char of 255 steps to 0, and --x brings
   it back to 255. The static value is likewise decremented and then restored. */
#define UNARY(T, a)                                                       \
  {                                                                       \
    static T value = (T)(a);                                              \
    T x = value;                                                          \
    CHECK(-x == -(T)(a) && !x == !(T)(a) && (x ? 1 : 2) == ((T)(a) ? 1 : 2)); \
    CHECK(x++ == (T)(a) && x == (T)((T)(a) + 1) && --x == (T)(a));        \
    CHECK(value-- == (T)(a) && ++value == (T)(a));                        \
  }

/* The left shift starts from 3 instead of a, which keeps negative values out of it, and the counts
   5 and 4 are within the width of the promoted types. Dividing by 8 tries a power of two beside
   the general divisor. Passing ^ ~ as one operator makes the expression x ^ ~ y. */
#define INTEGERS(name, T, U, a, b)                                                    \
  static void name(void) {                                                            \
    ARITHMETIC(T, U, a, b) UNARY(T, a)                                                \
    BOTH(T, U, a, %, b) BOTH(T, U, a, &, b) BOTH(T, U, a, |, b) BOTH(T, U, a, ^, b)   \
    BOTH(T, U, a, >>, 5) BOTH(T, U, 3, <<, 4) BOTH(T, U, a, /, 8) BOTH(T, U, a, %, 8) \
    BINARY(T, U, a, ^ ~, b)                                                           \
  }
/* Leaves out remainder, shifts and bitwise operators, which C doesn't define for floating
   operands. It also serves pairs where just one side is floating. */
#define FLOATS(name, T, U, a, b) \
  static void name(void) { ARITHMETIC(T, U, a, b) UNARY(T, a) }

INTEGERS(SignedChars, signed char, signed char, -100, 7)
INTEGERS(UnsignedChars, unsigned char, unsigned char, 255, 129)
INTEGERS(Shorts, short, short, -30000, -3)
INTEGERS(UnsignedShorts, unsigned short, int, 65535, -13)
INTEGERS(Ints, int, int, -30001, 65536)
INTEGERS(Unsigneds, unsigned, unsigned, 0xFEDCBA98, 40000)
INTEGERS(IntWithUnsigned, int, unsigned, -5, 3)
INTEGERS(CharWithUnsignedLong, signed char, unsigned long, -128, 10)
INTEGERS(LongLongs, long long, long long, -0x100000000LL, 0x7FFFFFFF)
INTEGERS(UnsignedLongLongs, unsigned long long, unsigned long long, -1, 0x1234567890LL)
INTEGERS(LongLongWithShort, long long, short, 0x1FFFFFFFFLL, -9)
INTEGERS(IntWithLongLong, int, long long, -77, 0x100000003LL)
FLOATS(Floats, float, float, -1.5, 0.25)
FLOATS(Doubles, double, double, 1e10, -0.125)
FLOATS(DoubleWithUnsigned, double, unsigned, 6e9, 0x80000000)
FLOATS(FloatWithLongLong, float, long long, 96, -4)
FLOATS(IntWithDouble, int, double, -21, 1.75)
FLOATS(UnsignedCharWithFloat, unsigned char, float, 100, 0.5)
FLOATS(LongLongWithDouble, long long, double, 0x123456789LL, 0.5)

/* Folding and generated code could be wrong alike, so some values are written out. */
static void KnownValues(void) {
  /* The operands are static variables, and the results follow from their values: -7 / 2 truncates
     to -3, while the arithmetic shift rounds down to -4. */
  static int minusSeven = -7, count = 36;
  static unsigned long long wide = 0x8000000100000002ULL;
  static double zero = 0;
  double nan = zero / zero;
  CHECK(minusSeven / 2 == -3 && minusSeven % 2 == -1 && minusSeven >> 1 == -4);
  /* Against 1u the -7 converts to 4294967289 and is greater; against 1LL it keeps its sign and is
     less. */
  CHECK(minusSeven > 1u && minusSeven < 1LL && (unsigned char)minusSeven == 249);
  /* A count of 36 is more than one 32-bit word, so the result comes wholly from the other half,
     with the sign filled in for the signed operand. */
  CHECK(wide >> count == 0x8000000 && (long long)wide >> count == -0x8000000);
  CHECK(wide << count == 0x2000000000ULL && wide * 3 == 0x8000000300000006ULL);
  CHECK(wide / 10 == 922337204114974310ULL && wide % 10 == 6);
  /* A NaN is unequal even to itself and fails ordered comparisons, yet counts as true because it
     differs from zero. */
  CHECK(nan != nan && !(nan == nan) && !(nan < 1) && !(nan >= 1) && nan);
}

static int trace;
/* Appends a digit to trace, so the decimal number records which calls ran and in what order. */
static int Step(int digit, int result) {
  trace = trace * 10 + digit;
  return result;
}

static void Sequencing(void) {
  int cells[3], *cell = cells;
  /* The digit 9 marks operands that must be skipped. Step(1, 0) fails its &&, then 2, 3 and 4 run
     and settle the result, leaving 1234 in trace. */
  CHECK(Step(1, 0) && Step(9, 1) || Step(2, 1) && (Step(3, 0), Step(4, 1)) || Step(9, 1));
  CHECK((Step(5, 0) ? Step(9, 1) : Step(6, 7)) == 7 && trace == 123456);
  *cell++ = 1;
  *cell = 2;
  *cell++ += 3;
  /* By now cells[1] is 2 + 3 = 5 and cell has moved on to the third element, so both outer cells
     become 10. */
  cells[2] = cells[0] = cells[1] * 2;
  CHECK(cell - cells == 2 && cells[0] == 10 && 1[cells] == 5 && *cell == 10 && cell > cells);
  /* The operand of sizeof isn't evaluated, so trace stays unchanged. */
  CHECK(sizeof(trace++) == 4 && trace == 123456);
}

int main(void) {
  SignedChars(), UnsignedChars(), Shorts(), UnsignedShorts(), Ints(), Unsigneds();
  IntWithUnsigned(), CharWithUnsignedLong();
  LongLongs(), UnsignedLongLongs(), LongLongWithShort(), IntWithLongLong();
  Floats(), Doubles(), DoubleWithUnsigned(), FloatWithLongLong();
  IntWithDouble(), UnsignedCharWithFloat(), LongLongWithDouble();
  KnownValues();
  Sequencing();
  return FAILURES;
}
