// A function with sixty locals that have destructors and sixty statements that build temporaries
// in a try. Each statement's clean-up list is its own temporaries before all the locals, so the
// lists share no tail and the x86's table holds some forty kilobytes of them, past the reach of a
// signed 16-bit offset: a throw from any statement must still destroy, in reverse order and once
// each, everything that was built.
#include "check.h"

#define TEN(M, d) M(d##0) M(d##1) M(d##2) M(d##3) M(d##4) M(d##5) M(d##6) M(d##7) M(d##8) M(d##9)
#define HUNDRED(M, d) \
  TEN(M, d##0) TEN(M, d##1) TEN(M, d##2) TEN(M, d##3) TEN(M, d##4) \
  TEN(M, d##5) TEN(M, d##6) TEN(M, d##7) TEN(M, d##8) TEN(M, d##9)

// The locals and statements are numbered from kFirst; statement n throws at step 2n or 2n + 1.
#ifdef MANY_HUNDREDS
#define LOCALS(M) HUNDRED(M, 1) HUNDRED(M, 2)
#define STATEMENTS(M) LOCALS(M) HUNDRED(M, 3)
#define FIRST_LOCAL a100
// One temporary, and nothing inlined, so that the calls lie within the 64K of code that the
// PowerPC's table reaches.
#define STATEMENT(n) sum += Use(Guard(2 * n), 2 * n) + Use(FIRST_LOCAL, 2 * n + 1);
#pragma dont_inline on
enum { kFirst = 100, kLocals = 200, kEnd = 400 };
#else
#define LOCALS(M) TEN(M, 1) TEN(M, 2) TEN(M, 3) TEN(M, 4) TEN(M, 5) TEN(M, 6)
#define STATEMENTS(M) LOCALS(M)
#define FIRST_LOCAL a10
#define STATEMENT(n) sum += Use(Guard(n) + FIRST_LOCAL, 2 * n) + Use(Guard(n), 2 * n + 1);
enum { kFirst = 10, kLocals = 60, kEnd = 70 };
#endif

// Every object that is alive, in the order it was built.
static const struct Guard *built[kLocals + 3];
static int alive, outOfOrder, throwAt;

struct Guard {
  Guard(int v) : value(v) { Enter(); }
  Guard(const Guard &other) : value(other.value) { Enter(); }
  ~Guard() {
    if (alive == 0 || built[alive - 1] != this) {
      ++outOfOrder;
    } else {
      --alive;
    }
  }
  Guard operator+(const Guard &other) const { return Guard(value + other.value); }
  void Enter() { built[alive++] = this; }
  int value;
};

// Throws when it is the step that should.
static int Use(const Guard &guard, int step) {
  if (step == throwAt) throw step;
  return guard.value;
}

#define LOCAL(n) Guard a##n(n);

static int livingInHandler;

// The sum of the values that it used, or minus the step that threw.
static int Many() {
  int sum = 0;
  LOCALS(LOCAL)
  try {
    STATEMENTS(STATEMENT)
  } catch (int step) {
    livingInHandler = alive;
    return -step;
  }
  return sum;
}

int main() {
  // No throw: each statement adds 2n + kFirst.
  int all = 0;
  for (int n = kFirst; n < kEnd; ++n) all += 2 * n + kFirst;
  throwAt = -1;
  CHECK(Many() == all);
  CHECK(alive == 0 && outOfOrder == 0);

  // A throw from the first call of a statement, which has two temporaries, or from the second,
  // which may have three: the handler sees the locals alone, and they go when the function returns.
  const int middle = kFirst + kEnd;
  const int steps[] = {2 * kFirst, 2 * kFirst + 1, 2 * kFirst + 3, middle,
                       middle + 1, 2 * kEnd - 4,   2 * kEnd - 2,   2 * kEnd - 1};
  for (int i = 0; i < COUNT(steps); ++i) {
    throwAt = steps[i];
    livingInHandler = 0;
    CHECK(Many() == -steps[i]);
    CHECK(livingInHandler == kLocals);
    CHECK(alive == 0);
    if (outOfOrder) printf("the throw at step %d\n", steps[i]);
    CHECK(outOfOrder == 0);
    outOfOrder = 0;
  }
  return FAILURES;
}
