// Single, multiple and virtual inheritance: layout, conversions, virtual calls and thunks.
#include "check.h"

struct A {
  int a;
  A() : a(1) {}
  virtual ~A() {}
  virtual int Who() { return a; }
  virtual int OnlyA() { return 10 + a; }
};
struct Triple {
  int x, y, z;
};
struct B {
  virtual int Who() { return b; }
  virtual Triple Make(int n);
  virtual int Const() const { return 0; }
  B() : b(2) {}
  virtual ~B() {}
  int b;
};
// Returns a structure by value, so a call through B that lands in C::Make must adjust this and
// still deliver the result to the caller's object.
Triple B::Make(int) {
  Triple t = {0, 0, 0};
  return t;
}
static int destroyed;
struct C : A, B {
  int c;
  C() : c(3) {}
  // Reads a member, so a delete through a B pointer leaves 3 in destroyed only if this was
  // adjusted.
  ~C() { destroyed = c; }
  int Who() { return c; }
  int Const() { return -1; }  // overrides nothing
  Triple Make(int n) {
    Triple t = {a, b, c + n};
    return t;
  }
};
struct Plain {
  int p;
};
// Plain has no virtual functions and comes first, so the object begins with plain data and the C
// part lies further in.
struct TableSecond : Plain, C {
  int d;
  TableSecond() : d(4) { p = 5; }
  int Who() { return d * 10 + p; }
};

static void Multiple() {
  C c;
  A* a = &c;
  B* b = &c;
  CHECK((void*)a != (void*)b);
  CHECK(a->Who() == 3 && b->Who() == 3 && b->B::Who() == 2 && a->OnlyA() == 11);
  CHECK(b->Const() == 0 && c.Const() == -1);
  // Called through the second base, Make must still see the whole C: a is 1, b is 2 and c + n is 3
  // + 4 = 7.
  Triple t = b->Make(4);
  CHECK(t.x == 1 && t.y == 2 && t.z == 7);
  CHECK((C*)b == &c && static_cast<C*>(b)->c == 3 && &static_cast<C&>(*b) == &c);
  C* none = 0;
  // A null pointer must come through the conversion unadjusted, in both directions.
  b = none;
  CHECK(b == 0 && (C*)b == 0);

  b = new TableSecond;
  CHECK(b->Who() == 45 && ((A*)(C*)b)->Who() == 45);
  delete b;
  CHECK(destroyed == 3);
}

struct V {
  int v;
  V(int n = 1) : v(n) {}
  virtual int Left() { return 0; }
  virtual int Right() { return 0; }
};
// V(2) takes effect only when L is the complete object. Within a larger class the most derived
// constructor initializes V.
struct L : virtual V {
  int l;
  L() : V(2), l(20) {}
  int Left() { return l + v; }
};
struct R : virtual V {
  int r;
  R() : V(3), r(30) {}
  int Right() { return r + v; }
};
// Supplies V itself, so v is 4 and the values from L and R are ignored: Left gives 20 + 4 and
// Right 30 + 4.
struct Diamond : L, R {
  Diamond() : V(4) {}
};
struct Deeper : Plain, virtual Diamond {
  int e;
  // Does not name V, so V's default of 1 applies and not Diamond's 4. Left gives 20 + 1 = 21 and
  // Right 50 + 1 = 51.
  Deeper() : e(50) {}
  int Right() { return e + v; }
};

static void Virtual() {
  L l;
  CHECK(l.v == 2 && ((V&)l).Left() == 22);
  Diamond d;
  V* v = &d;
  CHECK((V*)(L*)&d == (V*)(R*)&d && d.v == 4);
  CHECK(v->Left() == 24 && v->Right() == 34 && ((R*)&d)->Left() == 24);
  Deeper e;
  v = &e;
  CHECK(v->v == 1 && v->Left() == 21 && v->Right() == 51 && ((R&)e).Right() == 51);
}

static int seen[4];
struct Stage {
  Stage() { seen[0] = Ask(); }
  ~Stage() { seen[3] = Ask(); }
  // Not virtual itself, but it calls Level virtually, so the answer shows which class the object
  // counts as at that moment. While Stage's constructor or destructor runs, that is Stage.
  int Ask() { return Level(); }
  virtual int Level() { return 1; }
};
// The calls fill seen in index order with 1, 2, 2, 1, since the NextStage part is built last and
// destroyed first.
struct NextStage : Plain, Stage {
  NextStage() { seen[1] = Ask(); }
  ~NextStage() { seen[2] = Ask(); }
  int Level() { return 2; }
};

static void DuringConstruction() {
  { NextStage stage; }
  CHECK(seen[0] == 1 && seen[1] == 2 && seen[2] == 2 && seen[3] == 1);
}

struct Empty {};
struct FromEmpty : Empty {
  int i;
};
enum Colour { kRed, kGreen, kBlue };
// The bit-fields take 8 + 4 + 8 + 3 = 23 bits and share one four-byte unit. With the padded tag,
// the union and count this makes 16 bytes.
struct Fields {
  char tag;
  union {
    int whole;
    char bytes[4];
  };
  unsigned byte : 8;
  int : 4;
  // A bit-field keeps its enumeration type, so overload resolution picks Kind(Colour).
  Colour colour : 8;
  int small : 3;
  mutable int count;
};
static int Kind(int) { return 1; }
static int Kind(Colour) { return 2; }
static int Kind(char) { return 3; }

static void Layout() {
  // These sizes assume four-byte pointers and ints: A is a table pointer and an int, and C is two
  // such bases and its own int, 8 + 8 + 4 = 20. The empty base adds nothing to FromEmpty.
  CHECK(sizeof(Empty) == 1 && sizeof(FromEmpty) == 4 && sizeof(A) == 8 && sizeof(C) == 20);
  Fields f;
  CHECK((char*)&f.whole == f.bytes && f.bytes - &f.tag == 4 && sizeof f == 16);
  f.byte = 255;
  f.colour = kBlue;
  f.small = -2;
  CHECK(f.byte == 255 && f.colour == kBlue && f.small == -2);
  CHECK(Kind(f.colour) == 2 && Kind(f.small) == 1);
  const Fields& fixed = f;
  fixed.count = 7;
  CHECK(f.count == 7);
}

int main() {
  Multiple();
  Virtual();
  DuringConstruction();
  Layout();
  return FAILURES;
}
