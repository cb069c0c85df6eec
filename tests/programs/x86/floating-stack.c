/* The x87 stack never overflows, and conversions leave its control word alone.
 * TARGETS: x86 */
#include "check.h"

static double Fibonacci(int n) { return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2); }
static double Same(double x) { return x; }

/* A balanced tree needs a register for each level, in whatever order it is evaluated. */
#define L1(x) ((x) - v[1])
#define L2(x) (L1(x) / L1(v[2]))
#define L3(x) (L2(x) - L2(v[1]))
#define L4(x) (L3(x) / L3(v[2]))
#define L5(x) (L4(x) - L4(v[1]))
#define L6(x) (L5(x) / L5(v[2]))
#define L7(x) (L6(x) - L6(v[1]))
#define L8(x) (L7(x) / L7(v[2]))
#define L9(x) (L8(x) - L8(v[1]))
static double Deep(volatile double *v) { return L9(v[0]); }

static int ControlWord(void) {
  unsigned short saved;
  asm { fnstcw saved }
  return saved;
}

static void SetControlWord(unsigned short value) { asm { fldcw value } }

static void Rounding(double x, int big) {
  const int usual = ControlWord(), upward = usual & ~0xC00 | 0x800;
  int i = 1;
  SetControlWord(upward);
  i += x;
  CHECK((int)x == 2 && i == 3 && ControlWord() == upward);
  SetControlWord(usual);
  CHECK((int)(float)big == big - 1);
}

/* Operators compute with more digits than their type has. A cast drops them, and so does an
 * assignment whose value is used. */
static void ExcessPrecision(float a, float b, double one) {
  const volatile float product = a * b;
  const volatile double third = one / 3;
  float f = a;
  double d;
  CHECK((float)(a * b) == product && (double)(one / 3) == third);
  CHECK((f *= b) == product && (d = one / 3) == third);
  d = f = a * b;
  CHECK(d == product);
  f = 16777216;
  CHECK(++f == 16777216);
}

static void Unordered(double nan, double one) {
  CHECK(nan != one && nan != nan && nan && !!nan);
  CHECK(!(nan == nan) && !(nan < one) && !(nan <= one) && !(nan > one) && !(nan >= one));
  CHECK(!(Same(one) <= nan) && !(one >= Same(nan)) && Same(one) <= Same(2) && Same(2) >= Same(one));
}

/* A variable has one value within an expression, even just after an inexact assignment. */
static void OneValue(double one, double three) {
  double x = one / three;
  CHECK(x == x);
  x = three / 7;
  CHECK(x - x == 0);
}

int main(void) {
  volatile double v[3];
  int i;
  v[0] = 9;
  v[1] = 1;
  v[2] = 3;
  for (i = 0; i < 20; ++i) {
    v[0] + v[1];
    (void)v[2];
    Same(v[0]);
    i ? v[0] : Same(1);
  }
  CHECK(Fibonacci(20) == 6765);
  CHECK(Deep(v) == 4);
  CHECK(Same(1) - (Same(2) - Same(4) / Same(8)) == -0.5);
  CHECK(1 / Same(-0.0) < 0);
  Rounding(2.5, 16777217);
  ExcessPrecision(1.1f, 1.3f, 1);
  Unordered(Same(0) / Same(0), 1);
  OneValue(1, 3);
  return FAILURES;
}
