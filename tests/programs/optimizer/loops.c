/* Loops from which it is tempting, and wrong, to move or reduce something. */
#include <stdlib.h>

#include "check.h"

int global, table[64];

static int SumThrough(int *p, int n) {
  int i, sum = 0;
  for (i = 0; i < n; i++) sum += *p;
  return sum;
}

static int SumQuotients(int a, int b, int n) {
  int sum = 0;
  while (n-- > 0) sum += a / b;
  return sum;
}

static int GuardedLoad(int *p, int n) {
  int sum = 0;
  do {
    if (p) sum += p[1];
  } while (--n);
  return sum;
}

static int LeavesFirst(int *p) {
  int i = 0, sum = 0;
  do {
    if (!p) break;
    sum += p[1];
  } while (++i < 3);
  return sum;
}

static int Counts(int from, int to) {
  int i, sum = 0;
  for (i = from; i < to; i++) sum += i * 12;
  for (i = to; i > from; i--) sum += i << 2;
  for (i = to; i > from; i += -2) sum += i * 3;
  for (i = to; i > from; i -= 3) sum += i * 5 + i * 5;
  return sum;
}

static int VariableFactor(int k, int n) {
  int i, sum = 0;
  for (i = 0; i < n; i++) sum += k * i;
  for (i = n; i > 0; i += -1) sum += i * (k + n);
  for (i = n; i > 0; i -= 2) sum += i * k;
  for (i = 0; i > -n; i -= 1) sum += i * k;
  return sum;
}

static int TwoCounters(int n) {
  int i, j, sum = 0;
  for (i = 0, j = 5; i < n; i++, j++) sum += i * 6 * j;
  return sum;
}

static int NarrowCounters(void) {
  unsigned char c;
  short s;
  int sum = 0;
  for (c = 250; c != 4; c++) sum += c * 3;
  for (s = 32766; s != -32766; s++) sum += s * 7;
  return sum;
}

static unsigned Wraps(void) {
  unsigned u, sum = 0;
  for (u = 0xFFFFFFFE; u != 2; u++) sum += u * 0x40000001 / 3;
  return sum;
}

static int IrregularSteps(int n) {
  int i = 0, sum = 0;
  while (i < n) {
    sum += i * 10;
    if (i & 1) i++;
    i++;
  }
  for (i = 0; i++ < n;) sum += i * 100;
  i = 0;
  do sum += i * 1000;
  while (++i < n);
  return sum;
}

static int Nest(int a, int b, int n) {
  int i, j, k = 0, sum = 0;
  for (i = 0; i < n; i++) {
    for (j = 0; j < i; j++) sum += a * b + i * a + (j * 3 + i * 7);
    for (; k < 2; k++) sum += k * 9;
    a++;
  }
  return sum;
}

static void Bump(void) { global++; }

static int ChangedUnseen(int *p) {
  int i, local = 1, *alias = &local, sum = 0;
  for (i = 0; i < 3; i++) sum += global * 2, Bump();
  for (i = 0; i < 3; i++) sum += local * 10, ++*alias;
  for (i = 0; i < 3; i++) sum += p[0] * 100, global++;
  for (global = 0; global < 5; global++) sum += global * 1000, ++*p;
  return sum;
}

static int EnteredTwice(int skip, int a) {
  int i = 0, sum = 0;
  if (skip == 1) goto test;
  if (skip == 2) goto middle;
  i = 1;
  goto test;
top:
  sum += a * a;
middle:
  sum += i * 3;
  i++;
test:
  if (i < 3) goto top;
  return sum;
}

static void RunsOffItsEnd(int skip, int a) {
  int i = 0;
  if (skip) goto test;
  i = 1;
  goto test;
top:
  table[i++] = a * a;
test:
  if (i < 3) goto top;
}

static void FinishIfNull(const int *p) {
  if (!p) exit(FAILURES);
}

static int NeverReturns(int *p) {
  int i = 0, sum = 0;
  do {
    FinishIfNull(p);
    sum += p[1];
  } while (++i < 3);
  return sum;
}

int main(void) {
  table[1] = 4;
  CHECK(SumThrough(0, 0) == 0 && SumThrough(table + 1, 3) == 12);
  CHECK(SumQuotients(7, 0, 0) == 0 && SumQuotients(7, 2, 2) == 6);
  CHECK(GuardedLoad(0, 2) == 0 && GuardedLoad(table, 2) == 8);
  CHECK(LeavesFirst(0) == 0 && LeavesFirst(table) == 12);
  CHECK(Counts(3, 3) == 0 && Counts(-2, 5) == 84 + 56 + 24 + 60);
  CHECK(VariableFactor(7, 0) == 0 && VariableFactor(7, 4) == 42 + 110 + 42 - 42);
  CHECK(TwoCounters(3) == 36 + 84);
  CHECK(NarrowCounters() == 1521 * 3 - 14);
  CHECK(Wraps() == 0x7FFFFFFEu / 3 + 0xBFFFFFFFu / 3 + 0x40000001u / 3);
  CHECK(IrregularSteps(4) == 40 + 1000 + 6000);
  CHECK(Nest(2, 5, 3) == 9 + 25 + 42 + 45);
  CHECK(ChangedUnseen(&global) == 6 + 60 + 1200 + 6000);
  CHECK(EnteredTwice(0, 5) == 59 && EnteredTwice(1, 5) == 84 && EnteredTwice(2, 5) == 59);
  RunsOffItsEnd(0, 3);
  CHECK(table[0] == 0 && table[2] == 9);
  NeverReturns(0);
  return 1;
}
