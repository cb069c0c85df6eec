// Stored bodies with assembly, expanded and generated out of line. PRECOMPILE: stored.hpp
#include "stored.hpp"

#include "check.h"

// Checks that the stored function bodies give the right results in loops, conditions and nested
// calls, and also when called through a pointer. AddShared() adds 5, so the loop sums 5 + 6 + 7 +
// 8.
static int (*pointer)(int) = AddShared;

int main() {
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += AddShared(i);
  CHECK(AddShared(3) == 8 && sum == 26);
  CHECK(CountDown(3) == 3 && CountDown(1) == 1);
  int value = 7;
  CHECK(Negated(value) == -7 && value == 7);
  Pair pair = {1, 9};
  CHECK(HighOf(&pair) == 9 && CallsTwice(21) == 42);
  int fromFrame = FromFrame(12);
  CHECK(fromFrame == 12 && Seven() == 7);
  Counter counter = {0, 5};
  CHECK(counter.Next() == 6 && counter.Next() == 7 && counter.Last() == 7);
  CHECK(Complement(5) == ~5 && Complement(short(-3)) == 2);
  CHECK(pointer(10) == 15 && AddSharedTwice(1) == 11);
  if (AddShared(1) > 5) value = Negated(value);
  // AddShared(1) is 6, so the branch above ran; OtherUnit() gives 27.
  CHECK(value == -7 && OtherUnit() == 3 * 7 - 1 + 7);
  return FAILURES;
}
