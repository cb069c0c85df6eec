// Static objects are destroyed at exit, in the reverse order of their construction.
#include <stdlib.h>

#include "trace.h"

// The first to be built is the last to go, and judges the others.
struct Judge {
  ~Judge() { if (!traced("1XXXLRBAXXXG")) abort(); }
} judge;

struct OnlyEnded { ~OnlyEnded() { note('0' + id); } int id; };

Traced global('g'), row[3], listed[2] = {'a', 'b'};
const Traced &bound = Traced('r');

void reached() {
  static Traced local('l'), localRow[3];
  static OnlyEnded braced = {1};
}
void neverReached() { static Traced never('n'); }

int main() {
  reached();
  reached();
  CHECK(traced("gxxxabrlxxx"));
  return FAILURES;
}
