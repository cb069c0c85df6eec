// The expressions that C++ adds: its lvalues, bool, references to temporaries, null in conversions
// between classes, and pointers to members.
// OPTIONS: -bool on
#include "check.h"

struct Pad {
  int pad;
};

struct Base {
  int value;
  int Twice() { return 2 * value; }
  int Plus(int n) { return value + n; }
  // Returns -1 so that a wrong choice of overload shows.
  int Plus(double) { return -1; }
  virtual int Kind() { return 1; }
  virtual Pad Wrapped(int n) {
    Pad result;
    result.pad = value + n;
    return result;
  }
};

struct First {
  virtual void Unused() {}
  int first;
};

// With First laid out ahead of it, Base does not begin where Derived does, so conversions between
// the two must move the address.
struct Derived : First, Base {
  int Kind() { return 2; }
};

// Each result is used again as an lvalue: a becomes 5, 7 and then 9, cells[0] becomes (0 + 3) * 2
// = 6 while next moves once, and bits.high becomes 2 + 1 + 4 = 7 without touching low.
static void Lvalues(bool yes) {
  int a = 1, b = 2, cells[2] = {0, 0}, *next = cells;
  struct {
    unsigned low : 3, high : 5;
  } bits = {1, 2};

  (a = 5) += 2;
  (yes ? b : a) = 9;
  ++++a;
  (*next++ += 3) *= 2;
  (bits.high += 1) += 4;
  CHECK(a == 9 && b == 9 && cells[0] == 6 && next == cells + 1);
  CHECK(bits.low == 1 && bits.high == 7);
}

// The arithmetic is done in the wider type and then compared with zero. 0 + 256 must give true
// although its low byte is zero, and 1 * 0.5 must give true although it truncates to zero.
static void Booleans() {
  bool flags[2] = {false, true}, *next = flags;
  *next++ += 256;
  *next++ *= 0.5;
  CHECK(next == flags + 2 && int(flags[0]) == 1 && int(flags[1]) == 1);
  CHECK(int(flags[0] ^= 2) == 1 && int(flags[0] &= 2) == 0 && int(flags[1] -= 1) == 0);
  CHECK(flags[0] != 256 && int(bool(0.25)) == 1);
}

static int Read(const int& value) { return value; }

// A bit-field, or a value of another type, is bound through a temporary. The one behind widened
// lives until the function ends.
static void References() {
  struct {
    int bits : 4;
  } s = {-3};
  const double& widened = 3;
  unsigned u = 1;
  CHECK(Read(7) == 7 && Read(2.5) == 2 && Read(s.bits) == -3 && Read(u >= 0) == 1 && widened == 3);
}

// A null pointer must skip the address adjustment, or it would turn into a small non-null address.
// A null member pointer must likewise stay distinct from the offset of a real member.
static void NullStaysNull(Derived* derived, Base* base, int Base::*member) {
  Base* converted = derived;
  int Derived::*moved = member;
  CHECK(converted == 0 && (Derived*)base == 0 && derived == base);
  CHECK((base == 0 ? derived : base) == 0);
  CHECK(moved == 0 && !moved);
}

static void MemberPointers() {
  Derived d;
  d.first = 1;
  d.value = 10;
  int Derived::*data = &Base::value;
  int (Derived::*function)() = 0;
  // The type of the target picks Plus(int), so the call gives 10 + 5 = 15 and not -1.
  int (Base::*overloaded)(int) = &Base::Plus;
  Pad (Base::*wrapped)(int) = &Base::Wrapped;

  CHECK(d.*data == 10 && d.*&Derived::first == 1 && (int Base::*)data == &Base::value);
  CHECK(!function && function == 0);
  CHECK((d.*(function = &Base::Twice))() == 20 && int(function != 0) == 1);
  // A pointer to a virtual function still dispatches on the object: taken from Base, it calls
  // Derived::Kind and gives 2.
  function = &Base::Kind;
  CHECK(function && ((&d)->*function)() == 2);
  CHECK((d.*overloaded)(5) == 15 && overloaded == overloaded && (d.*wrapped)(3).pad == 13);
}

struct Empty {};
struct OnEmpty : Empty {
  char neighbour;
};

static void EmptyClasses() {
  OnEmpty a, b;
  a.neighbour = 'a';
  b.neighbour = 'b';
  Empty& part = a;
  // The empty base may share its address with neighbour, so assigning it must not store a byte
  // there.
  part = b;
  CHECK(a.neighbour == 'a');
}

int main() {
  Lvalues(true);
  Booleans();
  References();
  NullStaysNull(0, 0, 0);
  MemberPointers();
  EmptyClasses();
  return FAILURES;
}
