/* Expressions that the parser simplifies, narrows or spells out, and that must keep their value and
   their side effects all the same. */
#include "check.h"

/* Checks by value, and by counting calls, that rewriting an expression changes neither its result
   nor its side effects. The constants are chosen so that a tempting short cut, such as narrowing
   an operand too early or dropping the addition of 0, gives a visibly different answer. main
   passes the varying values as arguments or keeps them in locals. */
static int calls;

static int Counted(int value) {
  ++calls;
  return value;
}

static void DroppedOperands(void) {
  calls = 0;
  CHECK((Counted(5) & 0) == 0 && (0 & Counted(5)) == 0);
  CHECK((Counted(5) | ~0) == -1 && (~0 | Counted(5)) == -1);
  CHECK((0 << Counted(5)) == 0 && (0 >> Counted(5)) == 0);
  CHECK(Counted(5) * 0 == 0 && 0 / Counted(5) == 0);
  CHECK(Counted(5) % 1 == 0 && 0 % Counted(5) == 0);
  CHECK(!(Counted(5) && 0) && (Counted(0) || 1));
  CHECK((unsigned)Counted(5) >= 0 && !((unsigned)Counted(5) < 0));
  CHECK(!(0 && Counted(5)) && (1 || Counted(5)) && (1 ? 2 : Counted(5)) == 2);
  /* The lines before the last one evaluate Counted twice each, seven times two, although the
     results are known. The last line must skip its three calls. */
  CHECK(calls == 14);
}

static void Comparisons(int minusOne, signed char c, unsigned char u, unsigned short h) {
  /* Against an unsigned operand -1 converts to the largest value, so it is not below 5u. */
  CHECK(!(minusOne < 5u) && !(minusOne < sizeof c) && !(c < 5u) && minusOne > 5ULL);
  CHECK(c == -1 && c != 255 && c == 0xFFFFFFFF && c < 200);
  CHECK(u == 255 && u != -1 && u != (signed char)-1 && u > -1 && u < 256 && u != c);
  CHECK(h == 65535 && h != (short)-1 && h > minusOne);
}

static void FloatingIdentities(double zero) {
  const double infinity = 1 / zero;
  const double product = infinity * 0;
  double negativeZero = -zero;
  CHECK(product != product);
  /* -0 + 0 is +0 but -0 - 0 stays -0, and the sign of the reciprocal tells them apart. Hence
     adding 0 cannot be dropped, while subtracting it can. */
  CHECK(1 / (negativeZero + 0) > 0 && 1 / (0 - zero) > 0 && 1 / (negativeZero - 0) < 0);
  CHECK(zero - (-2147483647 - 1) == 2147483648.0);
  negativeZero += 0;
  CHECK(1 / negativeZero > 0);
}

static void CompoundAssignments(void) {
  short s = 100;
  int i = -8;
  unsigned char u = 200;
  signed char c = -128;
  float f = 1e30f;
  long long wide = 10;
  short values[2] = {40, 50}, *next = values;

  /* The division must happen in int: 65537 cut to a short would be 1 and leave 100. */
  CHECK((s /= 65537) == 0);
  s = 100;
  CHECK((s %= 65537) == 100);
  CHECK((i /= 2u) == 0x7FFFFFFC);
  /* -200 wraps to 56 in an unsigned char, and 56 + 456 = 512 later wraps to 0. */
  CHECK((u /= -1) == 56);
  CHECK((c /= -2) == 64);
  CHECK((c *= 1.5) == 96);
  CHECK((u += 456) == 0);
  /* The product needs double, since 1e-50 as a float would be 0. */
  f *= 1e-50;
  CHECK(f > 0.9e-20 && f < 1.1e-20);
  CHECK((wide -= 11u) == -1);
  CHECK((wide <<= 40) == -1099511627776LL);
  i = 7;
  CHECK((i /= 0x100000001LL) == 0);
  *next++ /= 4;
  *next++ += 0;
  CHECK(next == values + 2 && values[0] == 10 && values[1] == 50);
  CHECK((next -= c - 95) == values + 1);
}

static void Bitfields(void) {
  struct {
    unsigned wide : 20, narrow : 3;
    int sign : 5;
  } b = {6, 6, -6};
  /* Fields narrower than int promote to int, so 6 - 7 is -1; after the cast to unsigned it is
     huge. */
  CHECK(b.wide - 7 < 0 && b.narrow - 7 < 0 && b.wide > -1 && (unsigned)b.wide - 7 > 0);
  CHECK((b.wide /= -2) == 0xFFFFD);
  CHECK((b.narrow *= 0.5) == 3 && (b.sign %= 4) == -2 && b.wide == 0xFFFFD);
}

struct Vector {
  int x, y;
};

static struct Vector Rotated(const struct Vector* v) {
  struct Vector result;
  result.x = -v->y;
  result.y = v->x;
  return result;
}

static void Addresses(signed char back) {
  struct Row {
    char cells[8];
  } rows[2], *row = rows;
  int numbers[4] = {1, 2, 3, 4}, *middle = numbers + 2;
  struct Vector v = {1, 2}, w = {3, 4};

  CHECK(row++->cells == rows[0].cells && row == rows + 1);
  CHECK(middle[back] == 2 && *(middle - back) == 4 && (numbers + 1 + 2)[back] == 3);
  CHECK(numbers - middle == -2 && middle - 1u == numbers + 1);
  /* The result must not be written into v while Rotated still reads it, or y would become -2
     instead of 1. */
  v = Rotated(&v);
  CHECK(v.x == -2 && v.y == 1 && (back ? w : v).y == 4);
}

static void ResultTypes(char yes) {
  /* The conditional operator promotes char to int, but the comma and ++ keep char. */
  CHECK(sizeof(yes ? yes : yes) == sizeof(int) && sizeof(0, yes) == 1 && sizeof(yes++) == 1);
}

int main(void) {
  DroppedOperands();
  Comparisons(-1, -1, 255, 65535);
  FloatingIdentities(0.0);
  CompoundAssignments();
  Bitfields();
  Addresses(-1);
  ResultTypes(1);
  return FAILURES;
}
