/*
 * OtherUnit() mixes direct calls with one through a pointer: 21 - 1 + 7.
 */
#include "stored.hpp"

static int (*pointer)(int) = Negated;

int OtherUnit() {
  Counter counter = {0, 1};
  counter.Next();
  return 3 * AddShared(counter.Last()) - pointer(-1) + CountDown(7);
}
