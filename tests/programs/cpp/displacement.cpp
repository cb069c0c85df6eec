// With displacement words, an override works through a virtual base of a half-built object.
// TARGETS: ppc
#include "check.h"
#pragma vbase_ctor_offset on

struct V {
  char odd;
  virtual int Get() { return 0; }
};
static int inConstructor, inDestructor;
struct Middle : virtual V {
  int value;
  Middle() : value(7) { inConstructor = Through(this); }
  ~Middle() { inDestructor = Through(this); }
  int Get() { return value; }
  static int Through(V* v) { return v->Get(); }
};
#pragma vbase_ctor_offset off
struct Outer : Middle {
  int padding[5];
};

int main() {
  {
    Outer outer;
    CHECK(inConstructor == 7 && Middle::Through(&outer) == 7);
  }
  CHECK(inDestructor == 7);
  return FAILURES;
}
