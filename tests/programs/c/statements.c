/* Every statement, switches of each shape, scopes, and inline functions in each position. */
#include <string.h>

#include "check.h"

/* Drives control flow through fall-through, loops, jumps and calls, returning or accumulating
   numbers that show which path was taken. main checks the switch functions directly, then runs the
   groups that contain their own checks. The inlining checks share the effects counter, so an
   argument evaluated twice, or not at all, shows up there, and their order matters. */
static int Dense(int n) {
  int result = 0;
  switch (n) {
    case -1: result += 1;
    case 0: result += 2; break;
    case 1: case 2: return 30;
    /* A default in the middle falls through like another label: 3 sets 99, then case 4 adds 4,
       giving 103. */
    default: result = 99;
    case 4: result += 4; break;
    case 5: case 6: case 7: case 8: case 9: result = n;
  }
  return result;
}

static int Sparse(unsigned n) {
  switch (n) {
    case 0: return 1;
    case 70000: return 2;
    case 0x7FFFFFFF: return 3;
    case 0x80000000: return 4;
    case 0xFFFFFFFF: return 5;
  }
  return 0;
}

static int WideSwitch(unsigned long long n) {
  switch (n) {
    case 1: return 1;
    /* This label has the same low 32 bits as 1, so both halves of n must be compared. */
    case 0x100000001ULL: return 2;
    case 0x8000000000000000ULL: return 3;
    case 0xFFFFFFFFFFFFFFFFULL: return 4;
    default: return 0;
  }
}

/* Jumps into the loop to do the remainder first: 7 gives 3 rounds and enters at case 1, making 1 +
   3 + 3 steps. The count must be positive, since the body runs before the test and 0 would give 3. */
static int Unrolled(signed char count) {
  int steps = 0, rounds = (count + 2) / 3;
  switch (count % 3) {
    case 0: do { ++steps;
    case 2:      ++steps;
    case 1:      ++steps;
            } while (--rounds > 0);
  }
  return steps;
}

static void Loops(void) {
  int i, j, sum = 0;
  for (i = 0; i < 5; ++i) {
    for (j = 0;; ++j) {
      if (j == 1) continue;
      if (j > i) break;
      sum += j;
    }
  }
  /* The rows for i of 2, 3 and 4 add 2, 5 and 9, as a j of 1 is skipped. */
  CHECK(sum == 16);
  while (i < 0) sum = 0;
  do {
    if (--i == 2) continue;
    switch (i) {
      /* Inside a switch, continue still belongs to the loop and goes to its test, so 3 adds
         nothing, like 2. The values 4, 1 and 0 add 100 each. */
      case 3: continue;
    }
    sum += 100;
  } while (i);
  CHECK(sum == 316);

  /* Enters the loop body past its test and past the reset of sum, which is cleared on the
     following round. */
  goto inside;
  while (i < 3) {
    sum = 0;
  inside:
    if (++i == 2) goto done;
  }
done:
  CHECK(i == 2 && sum == 0);
}

typedef int Name;
static void Scopes(void) {
  Name outer = 1;
  struct Tag { char c; };
  {
    /* The new Name hides the type from its own declarator onwards, so the next initializer reads
       the variable and gives 3. */
    short Name = 2, outer = Name + 1;
    struct Tag { long l[2]; };
    CHECK(outer == 3 && sizeof(Name) == 2 && sizeof(struct Tag) == 8);
  }
  /* The else belongs to the nearer if, so an outer of 1 becomes 6. */
  if (outer)
    if (!outer) outer = 5;
    else outer = 6;
  CHECK(outer == 6 && sizeof(Name) == 4);
}

static int effects;
static int Effect(int value) { return ++effects, value; }

static inline int Square(int x) { return x * x; }
/* For a negative x the limit must be positive, or the loop doesn't get any closer to zero.
   Clamp(-7, 5) passes -2 and returns 3. */
static inline int Clamp(int x, int limit) {
  if (x > limit) return limit;
  while (x < 0) x += limit;
  return x;
}
static inline void Swap(int *a, int *b) {
  int kept = *a;
  *a = *b;
  *b = kept;
}
static inline int Factorial(int n) { return n ? n * Factorial(n - 1) : 1; }
/* The argument must be read before effects is overwritten, even when the call is expanded in
   place. */
static inline int ReadAfterWrite(int before) { return effects = 50, before; }
/* Expanded together, their buffers would pass the largest frame of a PowerPC function. */
static inline int FirstBuffer(int seed) {
  char buffer[20000];
  memset(buffer, seed, sizeof buffer);
  return buffer[seed] + buffer[sizeof buffer - 1];
}
static inline int SecondBuffer(int seed) {
  char buffer[20000];
  memset(buffer, seed + 1, sizeof buffer);
  return buffer[seed] + buffer[0];
}

static void Inlining(void) {
  int a = -7, b = 2, (*address)(int) = Square;
  CHECK(Square(Effect(3)) == 9 && effects == 1 && Square(Square(b)) == 16 && address(5) == 25);
  CHECK(Clamp(a, 5) + Clamp(9, 5) == 8 && a == -7);
  CHECK(b == 2 || Clamp(Effect(1), 2));
  Swap(&a, &b);
  CHECK(a == 2 && b == -7 && effects == 1 && Factorial(5) == 120);
  CHECK(ReadAfterWrite(effects) == 1 && effects == 50);
  CHECK(FirstBuffer(3) + SecondBuffer(4) == 16);
}

int main(void) {
  CHECK(Dense(-1) == 3 && Dense(0) == 2 && Dense(2) == 30 && Dense(3) == 103 && Dense(4) == 4);
  CHECK(Dense(9) == 9 && Dense(10) == 103 && Dense(-2) == 103);
  CHECK(Sparse(0) == 1 && Sparse(70000) == 2 && Sparse(0x7FFFFFFF) == 3 && Sparse(7) == 0);
  CHECK(Sparse(0x80000000) == 4 && Sparse(-1) == 5);
  CHECK(WideSwitch(1) == 1 && WideSwitch(0x100000001ULL) == 2 && WideSwitch(1ULL << 63) == 3);
  CHECK(WideSwitch(-1LL) == 4 && WideSwitch(0xFFFFFFFF) == 0);
  CHECK(Unrolled(7) == 7 && Unrolled(9) == 9);
  Loops();
  Scopes();
  Inlining();
  return FAILURES;
}
