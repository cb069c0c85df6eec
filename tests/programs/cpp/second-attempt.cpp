// A local static whose initializer throws is built again, and destroyed once when the program ends.
#include "check.h"

struct Part {
  Part(int value) : value(value) { if (value < 0) throw value; }
  ~Part() { value = 0; }
  int value;
};

int sum(int last) {
  static Part parts[2] = {1, last};
  return parts[0].value + parts[1].value;
}

int main() {
  try {
    sum(-1);
    CHECK(!"the second part throws");
  } catch (int) {
  }
  CHECK(sum(2) == 3 && sum(5) == 3);
  return FAILURES;
}
