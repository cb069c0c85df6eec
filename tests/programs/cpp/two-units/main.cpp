#include "check.h"
#include "shared.h"

int main() {
  Counter<int> counter;
  CHECK(counter.Next() == 1 && NextInOther() == 2 && Counter<int>::count == 2);
  int (*twice)(int) = Twice;
  CHECK(twice == TwiceInOther() && Twice(4) == 8 && DefinedInOther(1L) == 2);
  Keyed keyed;
  Keyless keyless;
  Keyed* all[] = {&keyed, &keyless, MakeInOther()};
  CHECK(all[0]->Key() == 1 && all[1]->Key() == 5 && all[2]->Key() == 5);
  return FAILURES;
}
