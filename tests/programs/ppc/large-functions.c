/* Conditional branches over more than 32 KB, and leaves around the size of the red zone.
 * TARGETS: ppc */
#include "check.h"

static volatile int counter;

#define TIMES_4(x) x x x x
#define TIMES_1024(x) TIMES_4(TIMES_4(TIMES_4(TIMES_4(TIMES_4(x)))))

static int FarBranches(int rounds) {
  if (rounds < 0) return -1;
  for (; rounds > 0; rounds--) { /* from -O6 on, by the count register */
    TIMES_1024(counter++;)
    TIMES_1024(counter++;)
    TIMES_1024(counter++;)
    TIMES_1024(counter++;)
  }
  return counter;
}

/* A branch to a branch to itself must not keep the branch clean-up busy. */
void Spin(int forever) {
  if (forever) for (;;);
}

#define LEAF(name, count)                             \
  static int name(int seed) {                         \
    int values[count], i, sum = 0;                    \
    for (i = 0; i < count; i++) values[i] = seed + i; \
    for (i = 0; i < count; i++) sum += values[i];     \
    return sum;                                       \
  }
LEAF(SmallLeaf, 48)
LEAF(LargeLeaf, 57)
LEAF(HugeLeaf, 8000)

int main(void) {
  CHECK(FarBranches(-1) == -1 && FarBranches(0) == 0 && FarBranches(2) == 8192);
  CHECK(SmallLeaf(1) == 1176 && LargeLeaf(1) == 1653 && HugeLeaf(1) == 32004000);
  return FAILURES;
}
