/* The profiler hears of every entry and exit, and arguments and results survive it.
 * TARGETS: ppc */
#include <string.h>

#include "check.h"

static const char *lastName;
static int entries, exits;

void __PROFILE_ENTRY(const char *name) {
  lastName = name;
  entries++;
}

/* The result is already in its registers. */
asm void __PROFILE_EXIT(void) {
  lwz r11, exits(rtoc)
  addi r11, r11, 1
  stw r11, exits(rtoc)
  blr
}

#pragma dont_inline on
#pragma profile on
static long long Leaf(int a, long long b) {
  if (a < 0) return b;
  return a + b;
}

#pragma pool_strings on
static double Outer(double x, int n) { return x + Leaf(n, 1) + Leaf(-n, 2) + "\1"[n - 3]; }
static void Pooled(void) {}
#pragma profile off

int main(void) {
  CHECK(Outer(0.5, 3) == 7.5 && entries == 3 && exits == 3 && strcmp(lastName, ".Leaf") == 0);
  Pooled();
  CHECK(entries == 4 && exits == 4 && strcmp(lastName, ".Pooled") == 0);
  return FAILURES;
}
