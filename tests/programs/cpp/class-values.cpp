// Which object an expression of class type means, and which function it chooses.
#include "trace.h"
#pragma cpp_extensions off

// Checks whether an expression names an existing object or makes a new one, mostly by changing the
// result and looking at the original, or by comparing addresses. Other groups check that empty
// parentheses clear storage, that calls on static members still evaluate the object expression,
// and which overload or copy constructor is chosen.
struct Plain {
  int value, more[5];
  int Bump() { return ++value; }
  int IsConst() { return 0; }
  int IsConst() const { return 1; }
};
struct Derived : Plain {};
struct Wrapper {
  double padding;
  int inner;
  operator int &() { return inner; }
};

static void Casts() {
  Derived derived;
  Plain &plain = derived;
  plain.value = 1;
  // The casts make copies, so Bump returns 2 from the copy and plain.value stays 1.
  CHECK(((Plain)plain).Bump() == 2 && ((Plain)derived).Bump() == 2 && plain.value == 1);
  Wrapper wrapper = {1, 5};
  // The cast must call the conversion operator; reinterpreting the storage would give the address
  // of padding instead.
  CHECK(&(int &)wrapper == &wrapper.inner);
  int row[7], other[7];
  // Neither the comma nor the conditional turns an array into a pointer here, so sizeof sees all
  // seven elements.
  CHECK(sizeof(0, row) == sizeof row && sizeof(plain.value ? row : other) == sizeof row);
  CHECK((plain.value ? row : other) + 1 == &row[1] && (0, other) == other);
}

static void Conditionals(int named) {
  Plain plain = {1};
  // One operand is a temporary, so the result is one too, and Bump leaves plain alone. A cleared
  // Plain gives 1, the copy 2.
  CHECK((named ? plain : Plain()).Bump() == named + 1 && plain.value == 1);
  {
    Traced object('a');
    // The reference keeps the temporary alive to the end of the block, so it is destroyed after
    // the note and before object.
    const Traced &chosen = named ? object : Traced('t');
    note('.');
  }
  CHECK(traced(named ? "ab.BA" : "at.TA"));
}

struct Cleared : Plain {
  Cleared() : Plain(), member(), real(), pointer(), bits() {}
  void *operator new(size_t, void *place) { return place; }
  Plain member;
  double real;
  int Plain::*pointer;
  int bits : 3;
};

static void EmptyParentheses() {
  static double room[sizeof(Cleared)];
  // Fills the storage with nonzero bytes first, so a member the constructor doesn't clear would
  // show.
  for (int i = 0; i < COUNT(room); ++i) room[i] = -1.1;
  Cleared *c = new (room) Cleared;
  CHECK(!c->more[4] && !c->member.value && !c->real && !c->pointer && !c->bits);
  for (int round = 0; round < 2; ++round) CHECK(Plain().Bump() == 1);
}

struct Statics {
  enum { kSeven = 7 };
  static int count;
  static int Single(int value = 1) { return value; }
  static int Overloaded(int) { return 2; }
  static int Overloaded(char *) { return 3; }
};
int Statics::count;
// Counts its calls, so the four uses below must leave count at 4.
static Statics *Counted() { return ++Statics::count, (Statics *)0; }

static void ObjectsOfStaticMembers() {
  CHECK(Counted()->count == 1 && Counted()->kSeven == 7 && Counted()->Single() == 1);
  CHECK(Counted()->Overloaded("") == 3 && Statics::count == 4);
}

struct TwoCopies {
  TwoCopies() {}
  TwoCopies(TwoCopies &) : fromConst(0) {}
  TwoCopies(const TwoCopies &) : fromConst(1) {}
  int fromConst;
  int Named(char) { return 1; }
  int Named(int) { return 2; }
};
struct Heir : TwoCopies {
  using TwoCopies::Named;
  int Named(char) { return 3; }
};

static int Binds(int &) { return 0; }
static int Binds(const int &) { return 1; }
template <class T> int Deduces(T &object) { return object.IsConst(); }
int Picked(int) { return 1; }
template <class T> int Picked(T) { return 0; }
namespace Library { extern "C" int abs(int); }
extern "C" int abs(int);
using namespace Library;

struct Text {
  Text(const char *text) : first(*text) {}
  char first;
};
static Text Decayed() { return "text"; }

static void Choices() {
  CHECK(Decayed().first == 't');
  // The implicit copy constructor of Heir takes a const reference because its base can be copied
  // from one. The const version in TwoCopies therefore runs, although heir isn't const.
  Heir heir, copy(heir);
  // Heir's own Named(char) hides the inherited one, while the using declaration still brings in
  // Named(int).
  CHECK(copy.fromConst && heir.Named('c') == 3 && heir.Named(0) == 2);
  const int constant = 4;
  int variable = 4;
  CHECK(Binds(constant) && Binds(4) && !Binds(variable));
  Plain plain;
  const Plain &readOnly = plain;
  CHECK(Deduces(readOnly) && !Deduces(plain));
  // Both the function and the template fit the pointer type, and the ordinary function is
  // preferred. The two extern "C" declarations of abs name one function, so that call isn't
  // ambiguous.
  int (*picked)(int) = Picked;
  CHECK(picked(0) && abs(-2) == 2);
}

int main() {
  Casts();
  Conditionals(0);
  Conditionals(1);
  EmptyParentheses();
  ObjectsOfStaticMembers();
  Choices();
  return FAILURES;
}
