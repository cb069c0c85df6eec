// What constructors, destructors and the generated members do, and in which order.
#include <string.h>

#include "check.h"

// Each construction, copy, assignment and destruction of a Part appends letters to events, and the
// checks compare the whole sequence. Logged() empties the log as it compares, so a check sees only
// what happened since the last one, and leftovers must be cleared before a new step.
static char events[100];
static int eventCount;
static void Log(char c) { events[eventCount++] = c; }
static int Logged(const char* expected) {
  events[eventCount] = 0;
  eventCount = 0;
  return strcmp(events, expected) == 0;
}

// Logs its letter: upper case when it is built, lower case when it is destroyed.
template <char Letter>
struct Part {
  int value;
  Part(int n = 1) : value(n) { Log(Letter); }
  Part(const Part& other) : value(other.value) { Log('+'), Log(Letter); }
  void operator=(const Part& other) { value = other.value, Log('='), Log(Letter); }
  ~Part() { Log(Letter + 'a' - 'A'); }
};

struct Left : virtual Part<'V'>, Part<'L'> {};
struct Right : virtual Part<'V'> {};
struct Whole : Left, Right {
  Part<'M'> member;
  Part<'E'> elements[2];
};

static void Order() {
  {
    Whole a;
    // The virtual base comes first, then the other base of Left, then the members in the order of
    // their declaration.
    CHECK(Logged("VLMEE"));
    {
      a.elements[1].value = 9;
      Whole b(a);
      CHECK(Logged("+V+L+M+E+E") && b.elements[0].value == 1 && b.elements[1].value == 9);
    }
    CHECK(Logged("eemlv"));

    // The virtual base of a subobject is not where that of a complete object would be.
    Right right;
    right.value = 5;
    // Called only to empty the log of the V from building right.
    Logged("");
    (Right&)a = right;
    // The V of a Whole is shared, so assigning the Right part sets its value to 5 and touches
    // nothing else.
    CHECK(Logged("=V") && ((Right&)a).value == 5 && a.member.value == 1);
  }
  Logged("");
}

struct OnlyAssigns {
  void operator=(const OnlyAssigns&) { Log('='); }
};
struct Mixed {
  Mixed() {}
  virtual int Kind() { return 1; }
  char first;
  char odd[3];
  int block[4];
  unsigned low : 3, high : 9;
  union {
    long bits;
    float number;
  };
  // Assigning logs and copying doesn't, so the three signs come from the assignment to target
  // alone.
  OnlyAssigns assigned[3];
};
struct FromMixed : Mixed {
  int Kind() { return 2; }
};

static int SameData(const Mixed& m) {
  return m.first == 'f' && !strcmp(m.odd, "od") && m.block[3] == 4 && m.low == 5 && m.high == 300 &&
         m.bits == 0x7F800001;
}

static void Copies() {
  FromMixed source;
  source.first = 'f';
  strcpy(source.odd, "od");
  source.block[3] = 4;
  source.low = 5;
  source.high = 300;
  source.bits = 0x7F800001;
  Mixed sliced(source), target;
  target = source;
  Mixed* copies[] = {&sliced, &target};
  CHECK(SameData(sliced) && SameData(target) && Logged("==="));
  // The kind isn't copied with the data: both stay a Mixed, though the source is a FromMixed.
  CHECK(copies[0]->Kind() == 1 && copies[1]->Kind() == 1);
}

static unsigned long freedSize;
struct Pooled {
  static char storage[64];
  void* operator new(unsigned long) { return storage; }
  void operator delete(void* p, unsigned long size) { freedSize = p == storage ? size : 0; }
  virtual ~Pooled() {}
};
char Pooled::storage[64];
struct Leaves : Part<'B'>, Pooled {
  Part<'M'> member;
  ~Leaves() {
    Part<'T'> local;
    // value is 1, so this returns early, and the local, the member and the base must still be
    // destroyed.
    if (member.value) return;
    Log('!');
  }
};

static void Deletion() {
  Pooled* p = new Leaves;
  delete p;
  CHECK(Logged("BMTtmb") && freedSize == sizeof(Leaves));
  p = new Leaves;
  freedSize = 0;
  // Runs the same destructors but must not call operator delete, so freedSize stays 0.
  p->~Pooled();
  CHECK(Logged("BMTtmb") && freedSize == 0);
  delete (Leaves*)0;
  CHECK(Logged(""));
}

struct Defaults : virtual Part<'V'> {
  int sum;
  Defaults(int a = 3, int b = 4) : sum(a * 10 + b) {}
};

static void DefaultsAndLocalClasses() {
  {
    Defaults none, one(5), array[2];
    CHECK(none.sum == 34 && one.sum == 54 && array[1].sum == 34);
  }
  CHECK(Logged("VVVVvvvv"));
  struct Local : Part<'L'> {
    virtual int Twice() { return 2 * value; }
  };
  {
    Local local;
    CHECK((&local)->Twice() == 2);
  }
  CHECK(Logged("Ll"));
}

int main() {
  Order();
  Copies();
  Deletion();
  DefaultsAndLocalClasses();
  return FAILURES;
}
