/* Values that look as if they could be propagated, shared or dropped, and can't. */
#include <setjmp.h>

#include "check.h"

/* Checks results that go wrong when a computation is shared, moved, folded or dropped without
   regard to what changes in between. main passes &global for the pointers of Aliases and
   OperandOrder, so a store by name, by pointer or in a call changes what the others read. The
   order of the calls matters: Aliases needs global at 3 and other at 0 and leaves global at 9,
   from which OperandOrder gets its 18. */
int global, other;

static int SetGlobal(int value) { return global = value; }
static int Second(int a, int b) { return a - a + b; }

static void Aliases(int *p, int *q) {
  int local = 1, *alias = &local, a, b;
  a = *p * 2, *q = 50, b = *p * 2;
  CHECK(a == 6 && b == 100);
  a = *p + other, global = 7, b = *p + other;
  CHECK(a == 50 && b == 7);
  a = local * 3, *alias = 2, b = local * 3;
  CHECK(a == 3 && b == 6);
  global = 1, *p = 2;
  CHECK(global == 2);
  {
    extern int global;
    global = 9;
  }
  CHECK(global == 9);
}

static void OperandOrder(int *p, int i) {
  int x, y, z, a[3] = {0};
  x = *p * 2;
  /* Second returns x, which must be the 18 computed before the call; reading *p again after
     SetGlobal would give 40. */
  y = Second(SetGlobal(20), x);
  CHECK(y == 18);
  x = i;
  a[i++] = x;
  CHECK(a[1] == 1 && i == 2);
  y = SetGlobal(4) + *p * 2 + *p * 2;
  z = *p * 2;
  CHECK(z == 8);
}

static int Chains(int a, int b, int c) {
  int v = a, w, x, y, z;
  w = v;
  x = w;
  /* x keeps the old v, so v can't stand in for it below: Chains(1, 2, 1) returns 3 + 100. */
  if (c) v = 100;
  y = x + b;
  z = y;
  a = z;
  b = 0;
  return a + v + b;
}

static int Paths(int a, int b, int c) {
  int sum = a * b, k = 1;
  if (c == 1) a++;
  sum += a * b;
  switch (c) {
    /* Falls through. With a == 2 and c == 2, b becomes 4 and k 2, so 16 joins the 12, and the
       product from before the switch can't be reused. */
    case 2: b++, k = 2;
    case 3: sum += a * b * k;
  }
  while (c-- > 3) sum += a * b + k, b--, k = 5;
  return sum;
}

static int NestedRepeats(int a, int b, int c) {
  int x = (a * b + c) * (a * b + c) - a * b;
  return x + (a * b + c) + ((a ^ c) + b) * (a ^ c) + ((a ^ c) + b);
}

static void Folding(void) {
  int minimum = -2147483647 - 1, minusOne = -1, zero = 0, big = 16777217, shift = 33;
  unsigned all = 0xFFFFFFFF, *null = 0;
  unsigned char byte = 200;
  signed char small = -100;
  long long wide = 1;
  double negativeZero = -0.0, positiveZero = 0.0, one = global / global;
  /* global is 4 here, so the overflow and the divisions by zero never run; they must not be moved
     ahead of the test. */
  if (global == 12345) global = minimum / minusOne + minimum % minusOne + 1 / zero + 1 % zero;
  CHECK((double)all == 4294967295.0 && (int)(float)big == 16777216);
  CHECK(all > 1 && minusOne < 1 && all / 2 == 0x7FFFFFFF && minusOne / 2 == 0);
  CHECK(minusOne >> 4 == -1 && all >> 28 == 15 && minusOne % 4 == -1 && all % 4 == 3);
  CHECK((unsigned char)-byte == 56 && (signed char)(small + small) == 56 && ~byte == -201);
  CHECK(!null && (long long)all == 4294967295 && (long long)!(zero == 0) == 0);
  wide = wide << shift;
  wide = wide >> (shift - 2);
  CHECK(wide == 4);
  /* The two zeros compare equal but differ in sign, so they can't share one constant. */
  CHECK(one / negativeZero < 0 && one / positiveZero > 0);
}

static void Algebra(int x, unsigned u, int *p, int i) {
  CHECK(((x & 0xF0) & 0x3C) == 0x30 && ((x | 1) | x) == -5 && ((x ^ 3) ^ x) == 3);
  CHECK((4 | (x | 2)) == -1 && ((x ^ 3) ^ 1) == -7);
  /* Signed division rounds towards zero: -5 / 4 is -1, where a bare arithmetic shift would give
     -2. */
  CHECK(x * 8 == -40 && x / 4 == -1 && x % 4 == -1 && u / 8 == 0x1FFFFFFF && u % 8 == 3);
  CHECK(~x == 4 && ~u != 5 && x * 3 * 5 == -75 && u * 0x80000000 == 0x80000000);
  CHECK(p[i + 2] == 3 && p[i - 1] == 0 && (p + 1)[i + -1] == 1);
  x = 100 - x;
  x = x - 5;
  CHECK(x == 100);
}

static void Puns(void) {
  float f = 1.0f;
  /* The first and last bytes are both set to 2, so the result is the same in either byte order. */
  int word = 0x01010101, *p = &word;
  CHECK(*(int *)&f == 0x3F800000);
  *(char *)p = 2;
  ((char *)p)[3] = 2;
  CHECK(word == 0x02010102);
}

struct Point {
  short x, y;
  double weight;
  struct {
    int a, b;
  } inner;
};

static int Members(struct Point given, int n) {
  struct Point local, copy;
  union {
    int whole;
    unsigned char bytes[4];
  } both;
  local.x = 1, local.y = -2, local.weight = 0.5;
  local.inner = given.inner;
  while (n--) local.x += given.x++, local.weight *= given.weight;
  copy.x = 3;
  copy = given;
  both.whole = 0;
  both.bytes[1] = both.bytes[2] = 1;
  return local.x + local.y + (int)local.weight + local.inner.b + copy.x + (both.whole >> 8);
}

static int OwnMembers(struct Point given, int n) {
  while (n--) given.y += given.x;
  return given.y;
}

static int DeadStores(int a) {
  /* The sum is never read, but its side effects must stay: main expects global == 8 and other ==
     1. */
  int unused = SetGlobal(a) + other++, x = 1, y;
  unused = y = a + 1;
  x = 2;
  return x + y;
}

static jmp_buf place;

static void ReturnsTwice(int a) {
  int copy = a;
  /* longjmp comes back here with 9. copy hasn't changed since setjmp and must still be 1, so it
     can't share a register with a, which has changed. */
  if (setjmp(place)) {
    CHECK(copy == 1);
    return;
  }
  a += global;
  longjmp(place, a);
}

int main(void) {
  static int numbers[] = {0, 1, 2, 3};
  struct Point point = {10, 20, 4.0, {5, 6}};
  global = 3;
  Aliases(&global, &global);
  OperandOrder(&global, 1);
  CHECK(Chains(1, 2, 0) == 4 && Chains(1, 2, 1) == 103);
  CHECK(Paths(2, 3, 0) == 12 && Paths(2, 3, 1) == 15 && Paths(2, 3, 2) == 28);
  CHECK(Paths(2, 3, 3) == 18 && Paths(2, 3, 5) == 28);
  CHECK(NestedRepeats(2, 3, 4) == 94 + 10 + 54 + 9);
  Folding();
  Algebra(-5, -5, numbers, 1);
  Puns();
  CHECK(Members(point, 2) == 22 - 2 + 8 + 6 + 12 + 257 && OwnMembers(point, 3) == 50);
  CHECK(DeadStores(8) == 11 && global == 8 && other == 1);
  ReturnsTwice(1);
  return FAILURES;
}
