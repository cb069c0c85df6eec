/* Loops whose iterations a compiler may count in advance, and ones that only look so. */
#include <limits.h>

#include "check.h"

static volatile int zero;
static volatile unsigned unsignedZero;
static int cells[64];

#define ITERATIONS(type, start, test, step, expected) \
  do {                                                \
    type i;                                           \
    int count = 0;                                    \
    for (i = start; test; step) count++;              \
    CHECK(count == expected);                         \
  } while (0)

static void ConstantRanges(void) {
  ITERATIONS(int, 5, i < 5, i++, 0);
  ITERATIONS(int, 5, i <= 5, i++, 1);
  ITERATIONS(int, 0, i < 12, i++, 12);
  ITERATIONS(int, -7, i <= 100, i += 3, 36);
  ITERATIONS(int, 20, i > -3, i -= 4, 6);
  ITERATIONS(int, 0, i != 21, i += 7, 3);
  ITERATIONS(int, 0, i < 100003, i++, 100003);
  ITERATIONS(int, 65536, i >= 65000, i -= 2, 269);
  ITERATIONS(int, 0, i < 65536, i += 256, 256);
  ITERATIONS(unsigned, 0x7FFFFFFE, i < 0x80000003, i++, 5);
  ITERATIONS(unsigned, 0xFFFFFFFD, i != 2, i++, 5);
  ITERATIONS(unsigned, 10, i < 40000, i -= 3, 4);
  ITERATIONS(unsigned char, 250, i != 4, i++, 10);
}

static void RangesKnownLater(void) {
  int n = zero + 10, least = zero + INT_MIN, most = zero + INT_MAX - 500;
  unsigned top = unsignedZero + 0x80000002;
  ITERATIONS(int, 0, i < n, i += 4, 3);
  ITERATIONS(int, 10, i < n, i++, 0);
  ITERATIONS(int, 10, i <= n, i++, 1);
  ITERATIONS(int, 11, i <= n, i += 3, 0);
  ITERATIONS(int, 100000, i > n, i -= 7, 14285);
  ITERATIONS(int, 10, i >= n, i -= 2, 1);
  ITERATIONS(int, n, i < 40000, i += 10, 3999);
  ITERATIONS(int, n, i <= 9, i++, 0);
  ITERATIONS(int, n, i > 1, i -= 3, 3);
  ITERATIONS(int, n, i >= -6, i -= 8, 3);
  ITERATIONS(int, 5, i < least, i++, 0);
  ITERATIONS(int, INT_MIN, i < most, i += 1000, 4294967);
  ITERATIONS(unsigned, 0x7FFFFFFF, i < top, i++, 3);
  ITERATIONS(unsigned, top, i > 0x7FFFFFFF, i--, 3);
  ITERATIONS(unsigned, top, i < 100, i++, 0);
}

static int WrapsPastZero(void) {
  unsigned u;
  int count = 0;
  for (u = 10; u > 0; u -= 3)
    if (++count == 50) break;
  return count;
}

static int StepsInInnerLoop(void) {
  int i = 0, j, count = 0;
  while (i < 12) {
    j = zero;
    do i++;
    while (++j < 3);
    count++;
  }
  return count;
}

/* The cycle inside has two entries. */
static int StepsInIrregularCycle(void) {
  int i = 0, j, count = 0;
  while (i < 12) {
    j = 0;
    if (zero) goto second;
  first:
    j++;
  second:
    i++;
    if (j < 3) goto first;
    count++;
  }
  return count;
}

static int ResumedByOuterLoop(void) {
  int i = 0, j, count = 0;
  for (j = 0; j < 3; j++)
    for (; i < 100; i++) count++;
  return count;
}

static int LeavesEarly(int n) {
  int i;
  for (i = 0; i < n; i++)
    if (cells[i] == 9 * 12) break;
  return i;
}

/* Jump tables and several labels lead to the loop's first block. */
static int EnteredBySwitch(int way) {
  int count = 0;
  switch (way) {
    case 1: count += 100;
    case 3:
    case 5:
    case 7:
    case 9:
    again:
      count += cells[1];
      if (count % 5) goto again;
      return count;
    case 2: return 2;
    case 4: return 4;
    case 6: return 6;
    case 8: return 8;
  }
  return -1;
}

static int flag;

static int KeepsConditionalWork(int n, int k) {
  int i, last = -1, product = zero + 6;
  for (i = 0; i < n; i++) {
    if (i == k) flag = 1, last = product * 7;
  }
  return last;
}

static int SeesStoresThroughPointer(int *alias) {
  int i, sum = 0;
  for (i = 0; i < 7; i++) {
    sum += flag;
    *alias += 1;
  }
  return sum;
}

int main(void) {
  int i;
  ConstantRanges();
  RangesKnownLater();
  for (i = 0; i < COUNT(cells); i++) cells[i] = i * 12 + i * 12 - i * 12;
  CHECK(i == 64 && cells[63] == 756);
  CHECK(WrapsPastZero() == 50);
  CHECK(StepsInInnerLoop() == 4);
  CHECK(StepsInIrregularCycle() == 4);
  CHECK(ResumedByOuterLoop() == 100);
  CHECK(LeavesEarly(zero + 20) == 9 && LeavesEarly(zero + 4) == 4 && LeavesEarly(zero - 1) == 0);
  CHECK(EnteredBySwitch(zero + 1) == 160 && EnteredBySwitch(zero + 7) == 60);
  CHECK(KeepsConditionalWork(zero + 5, 9) == -1 && flag == 0);
  CHECK(KeepsConditionalWork(zero + 5, 4) == 42 && flag == 1);
  CHECK(SeesStoresThroughPointer(zero ? cells : &flag) == 28);
  return FAILURES;
}
