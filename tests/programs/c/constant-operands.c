/* An operator with a constant operand takes a short cut. It must agree with the general case. */
#include "check.h"

/* Runs operators twice on the same value, once with a literal operand and once with that literal
   loaded from a volatile variable, and requires equal results. main feeds every sample to the
   Ring, Division, Shift and Complements groups. The samples lie around zero, powers of two and the
   limits of char, short and int, where rounding, sign and carries are most likely to differ. */
static int samples[] = {0, 1, -1, 7, -7, 8, -8, 255, 256, 32767, -32768, 65536, 0x12345678,
                        -0x12345678, 0x7FFFFFFF, -0x7FFFFFFF};
/* Volatile forces a load at each use, so the compiler cannot fold the general case into the
   constant one. */
static volatile int signedOperand;
static volatile unsigned unsignedOperand;

/* Expands to two statements, so it needs a braced body around it. The operand keeps c afterwards,
   and later checks in the same group rely on that. */
#define SAME(x, op, c, operand) \
  operand = c;                  \
  CHECK((x op c) == (x op operand))
/* Both copies start from x converted to type, so narrow types also test how the result is cut back
   on storing. */
#define SAME_IN_PLACE(type, x, op, c, operand) \
  {                                            \
    type a = x, b = x;                         \
    operand = c;                               \
    a op c;                                    \
    b op operand;                              \
    CHECK(a == b);                             \
  }

/* The bare CHECK in the middle reads the unsignedOperand that the SAME lines before it have set,
   so it cannot move to the front. */
#define RING(c)                                   \
  SAME(u, *, c, unsignedOperand);                 \
  SAME(u, +, c, unsignedOperand);                 \
  SAME(u, -, c, unsignedOperand);                 \
  SAME(u, &, c, unsignedOperand);                 \
  SAME(u, |, c, unsignedOperand);                 \
  SAME(u, ^, c, unsignedOperand);                 \
  CHECK(c - u == unsignedOperand - u);            \
  SAME(u, <, c, unsignedOperand);                 \
  SAME(i, >=, (int)c, signedOperand);             \
  SAME_IN_PLACE(unsigned, u, &=, c, unsignedOperand) \
  SAME_IN_PLACE(short, i, +=, c, unsignedOperand) \
  SAME_IN_PLACE(short, i, ^=, c, unsignedOperand) \
  SAME_IN_PLACE(unsigned char, i, *=, c, unsignedOperand)

static void Ring(int i, unsigned u) {
  RING(1u);
  RING(8u);
  RING(10u);
  RING(0x8000u);
  RING(0xFFFFu);
  RING(0x12345u);
  RING(0x00FF0000u);
  RING(0x50500000u);
  RING(0x80000000u);
  RING(0xF000000Fu);
  RING(0xFFFFFFF8u);
}

/* With a negative c the unsigned lines divide by the wrapped value: -4 acts as 0xFFFFFFFC. */
#define DIVISION(c)                                         \
  SAME(i, /, c, signedOperand);                             \
  SAME(i, %, c, signedOperand);                             \
  SAME(u, /, c, unsignedOperand);                           \
  SAME(u, %, c, unsignedOperand);                           \
  SAME_IN_PLACE(int, i, %=, c, signedOperand)               \
  SAME_IN_PLACE(signed char, i, /=, c, signedOperand)       \
  SAME_IN_PLACE(unsigned short, i, /=, c, signedOperand)

static void Division(int i, unsigned u) {
  DIVISION(2);
  DIVISION(3);
  DIVISION(16);
  DIVISION(-4);
  DIVISION(512);
  DIVISION(0x40000000);
}

/* Counts must stay from 0 to 31, as wider shifts of a 32-bit int are undefined. The masked checks
   reuse signedOperand from the lines above them and keep middle bits, both ends, or all but the
   top byte. */
#define SHIFT(c)                                                          \
  SAME(u, <<, c, signedOperand);                                          \
  SAME(u, >>, c, signedOperand);                                          \
  SAME(i, >>, c, signedOperand);                                          \
  CHECK(((u << c) & 0xFF00) == ((u << signedOperand) & 0xFF00));          \
  CHECK(((u << c) & 0xF000000F) == ((u << signedOperand) & 0xF000000F));  \
  CHECK(((i >> c) & 0xFFFFFF) == ((i >> signedOperand) & 0xFFFFFF));      \
  SAME_IN_PLACE(unsigned char, i, >>=, c, signedOperand)                  \
  SAME_IN_PLACE(short, i, >>=, c, signedOperand)

static void Shift(int i, unsigned u) {
  SHIFT(1);
  SHIFT(4);
  SHIFT(8);
  SHIFT(9);
  SHIFT(31);
}

/* The complement of b goes through the volatile variable into notB, so one side writes ~ inside
   the expression and the other uses a ready value. */
static void Complements(unsigned a, unsigned b) {
  unsigned notB, c = a;
  unsignedOperand = ~b;
  notB = unsignedOperand;
  CHECK((a & ~b) == (a & notB) && (~b | a) == (a | notB) && (a ^ ~b) == (a ^ notB));
  CHECK(~(a & b) == (~a | notB) && ~(a | b) == (~a & notB) && ~(a ^ b) == (a ^ notB));
  c |= ~b;
  CHECK(c == (a | notB));
}

/* The divisor is also the destination, so it must stay intact until the remainder is known. */
static int Remainder(int a, int b) {
  a = b % a;
  return a;
}

int main(void) {
  int i;
  for (i = 0; i < COUNT(samples); i++) {
    Ring(samples[i], samples[i]);
    Division(samples[i], samples[i]);
    Shift(samples[i], samples[i]);
    Complements(samples[i], samples[COUNT(samples) - 1 - i]);
  }
  /* Fixed answers catch an error shared by both forms: division truncates toward zero, so -7 / 2
     is -3 and -7 % 8 is -7. */
  CHECK(Remainder(8, -23) == -7 && samples[4] / 2 == -3 && samples[4] % 8 == -7);
  return FAILURES;
}
