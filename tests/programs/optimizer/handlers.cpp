// What a handler or a destructor sees after a call has thrown from the middle of a statement.
#include "check.h"

static int destroyed;

struct Counted {
  ~Counted() { ++destroyed; }
};

static int ThrowIf(int condition) {
  if (condition) throw condition;
  return 1;
}

static int Add(int a, int b) { return a + b; }

static int StoresBeforeCalls(int failing) {
  int stage = 1;
  try {
    ThrowIf(failing == 1);
    stage = 2;
    stage = 2 + ThrowIf(failing == 2);
    ThrowIf(failing == 3);
    stage = 4;
  } catch (int) {
    return -stage;
  }
  return stage;
}

static int SharedWithHandler(int a, int b, int failing) {
  int first, second = 0;
  try {
    first = Add(ThrowIf(failing), a * b) + Add(a * b, ThrowIf(failing));
  } catch (...) {
    first = 0;
    second = a * b;
  }
  return first + second + a * b;
}

static int RetriesInLoop(int k) {
  int attempts = 0, sum = 0;
  for (;;) {
    sum += attempts * k;
    try {
      return sum + ThrowIf(attempts++ < 3);
    } catch (int) {
      k++;
    }
  }
}

static int ChangedByDestructor() {
  int before;
  try {
    throw Counted();
  } catch (Counted&) {
    before = destroyed * 2;
  }
  return destroyed * 2 - before;
}

static int Use(const Counted&, int failing) { return ThrowIf(failing); }

static void ConditionalTemporary(int make) {
  try {
    ThrowIf(make ? Use(Counted(), 0) : 1);
  } catch (int) {
  }
}

static long long NothingThrows(long long a, long long b) {
  try {
    return a / b;
  } catch (...) {
    return 0;
  }
}

int main() {
  CHECK(StoresBeforeCalls(0) == 4 && StoresBeforeCalls(1) == -1);
  CHECK(StoresBeforeCalls(2) == -2 && StoresBeforeCalls(3) == -3);
  CHECK(SharedWithHandler(3, 4, 0) == 38 && SharedWithHandler(5, 6, 1) == 60);
  CHECK(RetriesInLoop(10) == 11 + 24 + 39 + 1);
  CHECK(ChangedByDestructor() == 2);
  destroyed = 0;
  ConditionalTemporary(0);
  CHECK(destroyed == 0);
  ConditionalTemporary(1);
  CHECK(destroyed == 1);
  CHECK(NothingThrows(12, 4) == 3);
  return FAILURES;
}
