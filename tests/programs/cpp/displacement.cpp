// While a base is built or destroyed, its virtual bases lie elsewhere than in a complete object of
// its class. Calls through them must still reach the overrider with the right `this`.
// OPTIONS: -RTTI on
#include "check.h"

struct Pair { int first, second; };
struct V {
  char odd;
  virtual void *Who() { return 0; }
  virtual Pair Sum(int) = 0;
};

// The overrider lies in another virtual base.
struct Adder : virtual V {
  int step;
  Adder() : step(3) {}
  Pair Sum(int value) {
    Pair result = {value + step, step};
    return result;
  }
};

static int checks;
static void Check(V *v, void *expected) {
  void *(V::*who)() = &V::Who;
  CHECK(v->Who() == expected && (v->*who)() == expected && v->Sum(4).first == 7);
  CHECK(dynamic_cast<void *>(v) == expected);
  ++checks;
}

#define DEFINE_MIDDLE(Name)         \
  struct Name : virtual Adder {     \
    int value;                      \
    Name() { Check(this, this); }   \
    ~Name() { Check(this, this); }  \
    void *Who() { return this; }    \
  }

DEFINE_MIDDLE(Middle);
#pragma vbase_ctor_offset on
DEFINE_MIDDLE(WithWord);
#pragma vbase_ctor_offset off

struct Gap { int gap[3]; };
struct Outer : Middle { int padding[5]; };
struct Apart : virtual V, virtual Gap, virtual Middle {};
struct OuterWithWord : WithWord { int padding[5]; };

// A cast between the bases of a class that is being built or destroyed finds them where they lie,
// also when it starts from or ends at a virtual base.
struct Left { int left; virtual ~Left() {} };
struct Right { int right; virtual ~Right() {} };
struct Plain { int plain; };
struct Own { int own; virtual ~Own() {} };
struct Casting : Own, virtual Left, virtual Right, virtual Plain {
  int value;
  Casting() { Cast(this); }
  ~Casting() { Cast(this); }
  static void Cast(Casting *self) {
    Left *left = self;
    Right *right = self;
    Own *own = self;
    CHECK(dynamic_cast<Right *>(left) == right && dynamic_cast<Left *>(right) == left);
    CHECK(dynamic_cast<Plain *>(left) == (Plain *)self && dynamic_cast<Right *>(own) == right);
    CHECK(dynamic_cast<Plain *>(own) == (Plain *)self && dynamic_cast<Own *>(right) == own);
    CHECK(dynamic_cast<Casting *>(left) == self && dynamic_cast<Casting *>(right) == self);
    CHECK(dynamic_cast<void *>(right) == self);
    ++checks;
  }
};
struct CastingFirst : virtual Gap, Casting {};
struct CastingApart : virtual Plain, virtual Gap, virtual Right, Casting {};
struct CastingLast : virtual Right, virtual Gap, virtual Casting, virtual Left {};

int main() {
  {
    Casting casting;
    CastingFirst first;
    CastingApart apart;
    CastingLast last;
  }
  CHECK(checks == 8);
  checks = 0;
  for (int i = 0; i < 2; ++i) {
    Middle middle;
    Outer outer;
    Apart apart;
    OuterWithWord withWord;
    CHECK(((V &)apart).Who() == (Middle *)&apart && ((V &)withWord).Who() == &withWord);
  }
  CHECK(checks == 16);
  return FAILURES;
}
