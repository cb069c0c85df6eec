// Destructors that throw, and destructors that handle exceptions while the stack is unwound.
#include "trace.h"

struct Thrower {
  ~Thrower() { throw 1; }
};
struct Base : Traced {
  Base() : Traced('b') {}
};
struct Shared : Traced {
  Shared() : Traced('s') {}
};
struct ThrowsInBody : Base, virtual Shared {
  ThrowsInBody() : member('m') {}
  ~ThrowsInBody() {
    Traced local('l');
    throw 1;
  }
  Traced member, row[2];
};
struct ThrowsInMember : Base {
  ThrowsInMember() : before('e'), after('f') {}
  Traced before;
  Thrower thrower;
  Traced after;
};

// It sees the exception that is being handled, not the one that is on its way.
static int rethrown;
struct Rethrower {
  ~Rethrower() {
    try { throw; } catch (int value) { rethrown = value; }
  }
};

int main() {
  try { ThrowsInBody object; } catch (int) { note('.'); }
  CHECK(traced("sbmxxlLXXMBS."));
  try { ThrowsInMember object; } catch (int) { note('.'); }
  CHECK(traced("befFEB."));

  try {
    throw 1;
  } catch (int) {
    try {
      Rethrower rethrower;
      try { throw 2; } catch (int) { throw 3; }
    } catch (int value) {
      CHECK(value == 3 && rethrown == 1);
    }
  }
  return FAILURES;
}
