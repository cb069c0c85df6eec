// An exception passes through optimized functions, whose clean-up needs pointers and flags that are
// in registers or were spilled, to a caller that finds its own registers as it left them.
#include <stdlib.h>

#include "check.h"

// Runs eight small functions with arguments 0 and 1 and requires that each throws 7 and leaves no
// live object or block. They reach ThrowIf through a volatile pointer, so the compiler can't see
// which call throws. Tracked counts itself in liveObjects and Whole its heap blocks in liveBlocks,
// and main compares both with zero after each run. Thirty ints and thirty doubles of main stay
// live across all the runs and are compared at the end.
static volatile int zero;
static int liveObjects, liveBlocks;

static int ThrowIf(int condition) {
  if (condition) throw 7;
  return 1;
}
static int (*volatile mayThrow)(int) = ThrowIf;

struct Tracked {
  Tracked* self;
  Tracked() : self(this) { ++liveObjects; }
  Tracked(const Tracked&) : self(this) { ++liveObjects; }
  ~Tracked() {
    // A clean-up that passes a wrong address fails here, and so does a second destruction, since
    // self is cleared below.
    CHECK(self == this);
    self = 0;
    --liveObjects;
  }
  int One() const { return 1; }
};

#define TEN(each, row)                                                                       \
  each(row##0) each(row##1) each(row##2) each(row##3) each(row##4) each(row##5) each(row##6) \
      each(row##7) each(row##8) each(row##9)
#define THIRTY(each) TEN(each, 1) TEN(each, 2) TEN(each, 3)
#define DECLARE(n)     \
  int i##n = zero + n; \
  double d##n = zero + n;
#define STEP(n) i##n += i##n + zero, d##n += i##n;
// The mask keeps zero at 0, on which the loops and sums rest, yet each value has to outlive the
// statement: i10 goes 10, 20, 40 and d10 reaches 70.
#define STORE(n) zero = (i##n + (int)d##n) & 0;

// Runs a statement while values that are used more often compete for the registers.
#define UNDER_PRESSURE(statement)             \
  THIRTY(DECLARE)                             \
  for (int k = zero; k < 2; k++) {            \
    THIRTY(STEP)                              \
  }                                           \
  statement;                                  \
  for (int m = zero; m < 2; m++) {            \
    THIRTY(STORE)                             \
  }

static void* lastBlock;

struct Whole : Tracked {
  Tracked member;
  Tracked row[2];
  Whole(int fails) { mayThrow(fails); }
  Whole(int fails, int) { UNDER_PRESSURE(mayThrow(fails)) }
  void* operator new(size_t size) { return ++liveBlocks, lastBlock = malloc(size); }
  void operator delete(void* block) {
    CHECK(block == lastBlock);
    --liveBlocks;
    free(block);
  }
};

static void Member(int) { Whole whole(1); }
static void SpilledThis(int) { Whole whole(1, 0); }
// The argument is 1 or 2, so the constructor throws once its four Tracked parts exist; the
// unwinding frees the block and the delete is never reached.
static void New(int fails) { delete new Whole(fails + 1); }
static void SpilledNew(int fails) { UNDER_PRESSURE(delete new Whole(fails + 1)) }
static void ConditionalNew(int builds) { mayThrow(builds && new Whole(1) ? 0 : 1); }
static void Conditional(int builds) { mayThrow(builds ? Tracked().One() : 1); }
static void SpilledConditional(int builds) {
  UNDER_PRESSURE(mayThrow(builds ? Tracked().One() : 1))
}
// Throws at i == 4 for either argument. With builds 0 a temporary lived in round 3 but none does
// in round 4, so a stale flag would destroy it twice.
static void InLoop(int builds) {
  for (int i = 0; i < 6; i++) mayThrow((i + builds) & 1 ? Tracked().One() * (i > 3) : i > 3);
}

static void (*const kCases[])(int) = {Member,         SpilledThis, New,                SpilledNew,
                                      ConditionalNew, Conditional, SpilledConditional, InLoop};

static int Throws(int which, int argument) {
  try {
    kCases[which](argument);
  } catch (int code) {
    return code == 7;
  }
  return 0;
}

#define UNCHANGED(n) CHECK(i##n == n && d##n == n);

int main() {
  THIRTY(DECLARE)
  for (int run = 0; run < 2 * COUNT(kCases); run++) {
    CHECK(Throws(run / 2, run % 2));
    CHECK(liveObjects == 0 && liveBlocks == 0);
  }
  THIRTY(UNCHANGED)
  return FAILURES;
}
