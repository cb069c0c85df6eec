// An exception from a constructor destroys the parts that are built, and no others.
#include <string.h>

#include "check.h"

static char events[40];
static int eventCount, fuse;

template <char Letter>
struct Part {
  // Each construction burns the fuse down by one. The part that throws is never complete, so its
  // letter is not logged.
  Part() {
    if (--fuse == 0) throw 1;
  }
  ~Part() { events[eventCount++] = Letter; }
};
// Has no constructor of its own and so uses no fuse, but it must still be destroyed once it is
// passed.
struct OnlyDestroyed {
  ~OnlyDestroyed() { events[eventCount++] = 'd'; }
};
struct Base : virtual Part<'v'>, Part<'b'> {};
struct Whole : Base {
  OnlyDestroyed plain;
  Part<'e'> elements[2];
  Part<'m'> member;
  Whole() { Part<'t'> local; }
};

int main() {
  // With fuse 3, v and b are built, plain follows and the first element throws, which gives "dbv".
  // The sixth throw comes from local in the constructor's body.
  static const char* const expected[] = {"", "v", "dbv", "edbv", "eedbv", "meedbv"};
  for (int i = 0; i < COUNT(expected); ++i) {
    fuse = i + 1;
    eventCount = 0;
    try {
      Whole whole;
      CHECK(0);
    } catch (int) {
      events[eventCount] = 0;
      CHECK(strcmp(events, expected[i]) == 0);
    }
  }
  return FAILURES;
}
