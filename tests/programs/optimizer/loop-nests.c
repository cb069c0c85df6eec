/* Nests of loops in which an inner loop, a sibling or an enclosing one must each be told apart. */
#include "check.h"

int global;

/* Each inner loop has a value that only the next sibling changes. */
static int Siblings(int a, int b, int n) {
  int i, j, k, first = a, second = b, sum = 0;
  for (i = 0; i < n; i++) {
    for (j = 0; j < 3; j++) sum += first * second;
    for (j = 0; j < 2; j++) {
      second += i;
      for (k = 0; k < j + 2; k++) {
        if (k == 2) break;
        sum += first - k;
      }
    }
    for (j = 0; j < 4; j++) {
      if (j == i) continue;
      sum += second * j;
      first = j;
    }
  }
  return sum;
}

/* Blocks that leave an inner loop for the next turn of an outer one. */
static int LeavesOutward(int n) {
  int i, j, k, sum = 0;
  for (i = 0; i < n; i++) {
    for (j = 0; j < n; j++) {
      for (k = 0; k < n; k++) {
        if (k * j == i) goto next;
        sum += global + k;
      }
      global++;
    }
  next:
    sum += i;
  }
  return sum;
}

/* A jump from one loop into the header of the next must still pass the next one's preheader. */
static int EntersNextLoop(int a, int b, int n) {
  int i = 0, j = 0, sum = 0;
  while (i < n) {
    if (i == a) goto second;
    sum += i++;
  }
second:
  if (j < n) {
    sum += a * b;
    j++;
    goto second;
  }
  return sum;
}

/* The same between two loops of an enclosing one. */
static int EntersNextInnerLoop(int a, int b, int n) {
  int r, i, j, sum = 0;
  for (r = 0; r < 3; r++) {
    i = j = 0;
    while (i < n) {
      if (i == a + r) goto second;
      sum += i++;
    }
  second:
    if (j < n) {
      sum += a * b + r;
      j++;
      goto second;
    }
  }
  return sum;
}

/* Each label's backward goto makes a loop around all that come before it. */
#define STEP(n, previous) L##n : s += n; if (x % 40 == n && --budget > 0) goto L##previous;
#define TEN(t, p)                                                                              \
  STEP(t##0, p##9) STEP(t##1, t##0) STEP(t##2, t##1) STEP(t##3, t##2) STEP(t##4, t##3)        \
  STEP(t##5, t##4) STEP(t##6, t##5) STEP(t##7, t##6) STEP(t##8, t##7) STEP(t##9, t##8)

static int Ladder(int x) {
  int s = 0, budget = 5;
L9:
  s += 1000;
  TEN(1, ) TEN(2, 1) TEN(3, 2)
  return s + budget;
}

int main(void) {
  CHECK(Siblings(3, 4, 0) == 0);
  CHECK(Siblings(3, 4, 5) == 644);
  global = 0;
  CHECK(LeavesOutward(4) == 54 && global == 3);
  CHECK(EntersNextLoop(2, 7, 5) == 71 && EntersNextLoop(9, 7, 5) == 325);
  CHECK(EntersNextInnerLoop(1, 7, 5) == 124 && EntersNextInnerLoop(9, 7, 5) == 990);
  CHECK(Ladder(0) == 1740 && Ladder(10) == 5775 && Ladder(25) == 1931 && Ladder(39) == 2043);
  return FAILURES;
}
