/* More live values than registers, of every size, among the instructions that want particular ones. */
#include "check.h"

static int Mix(int a, int b, int c) { return a * 3 - b + c; }

#define EACH(F) F(a, b, c) F(b, c, d) F(c, d, e) F(d, e, f) F(e, f, g) F(f, g, h) F(g, h, a) F(h, a, b)
#define START(x, y, z) x##1 = seed++, x##2 = seed++ * 77, x##4 = seed++ * 1001;
#define STEP(x, y, z)                           \
  x##1 += y##1 ^ bytes[z##4 & 7];               \
  bytes[x##1 & 7] = y##1 > z##1;                \
  x##2 = (y##2 >> (z##1 & 7)) + x##2 / 3;       \
  x##4 += y##4 % (z##1 | 1) + (x##2 < z##2);    \
  y##4 ^= Mix(x##1, Mix(y##2, z##1, 1), z##2) << (x##4 & 3);
#define SUM(x, y, z) sum = sum * 31 + x##1 + x##2 + x##4;

/* The volatile twin never keeps a variable in a register. */
#define CHURN(name, qualifier)                              \
  static unsigned name(int seed, int rounds) {              \
    qualifier unsigned char a1, b1, c1, d1, e1, f1, g1, h1; \
    qualifier short a2, b2, c2, d2, e2, f2, g2, h2;         \
    qualifier unsigned a4, b4, c4, d4, e4, f4, g4, h4;      \
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};      \
    unsigned sum = 0;                                       \
    EACH(START)                                             \
    while (rounds--) {                                      \
      EACH(STEP)                                            \
    }                                                       \
    EACH(SUM)                                               \
    return sum;                                             \
  }
CHURN(InRegisters, register)
CHURN(InMemory, volatile)

int global;

/* What a register is known to hold ends with any store that may reach it. */
static int Reloads(int *p, int i) {
  int row[4];
  row[1] = global = 1;
  *p = 2;
  row[i] = global;
  return row[1] * 10 + global;
}

/* A self-assignment leaves a move that does nothing, which goes before the second round of
   allocation that the spills of the other variables bring. */
static int SelfAssigned(int a, int b, int c) {
  int d = a + b, e = b + c, g = a * c, h = d - e, i = g ^ h, j = i + a, k = j - b, l = k * 3;
  a = a;
  if (a > b)
    l += d;
  else
    l -= e;
  return a + b + c + d + e + g + h + i + j + k + l + Mix(l, a, b);
}

int main(void) {
  int seed;
  for (seed = 0; seed < 200; seed += 37) CHECK(InRegisters(seed, 9) == InMemory(seed, 9));
  CHECK(Reloads(&global, 1) == 22);
  CHECK(SelfAssigned(5, 3, 2) == 232);
  CHECK(SelfAssigned(1, 4, 9) == -279);
  return FAILURES;
}
