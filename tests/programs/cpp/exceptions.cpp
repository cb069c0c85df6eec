// Throwing, choosing a handler, and unwinding through locals, temporaries and half-built objects.
#pragma exceptions on
#pragma delete_exception on
#include "trace.h"

// Throws the int 7 unless it is given zero. Otherwise it returns 0, so a call can stand inside a
// larger expression or an initializer.
int fail(int really = 1) { if (really) throw 7; return 0; }
int use(const Traced &, int = 0) { return 1; }

struct Root { Root() : root(1) {} int root; };
struct Left : virtual Root { int left; };
struct Secret { int secret; };
// Secret is a private base, so a handler for Secret & must pass a Leaf by. Root is reached
// publicly through Left.
struct Leaf : private Secret, public Left { Leaf() { left = 2; } };
template <class T> struct Box { T content; };

// Handlers are tried in the order written. Case 2 throws a Leaf: Secret & is skipped, const Root &
// takes it, and the result is 10 + 1 = 11. Case 3 converts the pointer to Left * and gives 20 + 2
// = 22. Case 6 throws nothing and reaches the final -1.
int choose(int what) {
  static Leaf leaf;
  try {
    switch (what) {
      case 0: throw 5;
      case 1: throw 'c';
      case 2: throw Leaf();
      case 3: throw &leaf;
      case 4: throw Box<char>();
      case 5: throw 0.5;
    }
  } catch (int &i) { return i;
  } catch (char c) { return c;
  } catch (Secret &) { return -2;
  } catch (const Root &r) { return 10 + r.root;
  } catch (Left *l) { return 20 + l->left;
  } catch (Box<int>) { return -3;
  } catch (Box<char>) { return 30;
  } catch (...) { return 40; }
  return -1;
}

// When fail throws here the Traced base is complete but the Part is not, so unwinding destroys the
// base alone.
struct Part : Traced { Part(char c, int fails) : Traced(c) { fail(fails); } };
struct Whole : virtual Traced {
  // Stage 1 throws while a is built, stage 2 while b is, and stage 3 in the body, when the members
  // and local exist.
  Whole(int stage) : Traced('v'), a('a', stage == 1), b('b', stage == 2) {
    Traced local('l');
    fail(stage == 3);
  }
  static char storage[64];
  // When the constructor throws, the new expression calls the class's operator delete after the
  // built parts are gone, hence the closing '-' in the logs. The storage is shared, so one Whole
  // at a time may live in it.
  void *operator new(unsigned long) { note('+'); return storage; }
  void operator delete(void *) { note('-'); }
  Part a;
  Traced row[2];
  Part b;
};
char Whole::storage[64];

void locals() { Traced a('a'); { Traced b('b'), row[2]; fail(); } Traced never('n'); }
void temporaries(int yes) { use(Traced('a')) && (yes ? use(Traced('b')) : use(Traced('c'))) && fail(); }
void allowed() throw(char, int) { Traced a('a'); fail(); }
inline void expanded() { Traced i('i'); try { fail(); } catch (char) { note('?'); } }

// The first call throws while table is being initialized, so table stays uninitialized and the
// next call tries again with tries at 2. The third call finds it done and returns 2 once more.
int retried() { static int tries; static int table[2] = {++tries, fail(tries == 1)}; return table[0]; }

// The code must throw an int. If it does not, the '?' stays in the log and the last check fails.
#define UNWINDS(code, log) try { code; note('?'); } catch (int) { CHECK(traced(log)); } CHECK(traced(""))

// The thrown 'a' is copied into the exception object 'b'. Leaving the handler by break or return
// must destroy that object, and t.name is read before this happens. The rethrow copies 'b' to 'c',
// which dies with the inner handler while 'b' lives on.
int leaveHandler(int how) {
  for (int i = 0; i < 1; i++) {
    try { throw Traced('a'); } catch (Traced &t) {
      if (how == 0) break;
      if (how == 1) return t.name;
      try { throw; } catch (Traced copy) { note('.'); }
      note('.');
    }
  }
  return 0;
}

// With 1 and 2, sum goes from 3 to 6 before the throw and to 13 in the handler, and step is still
// 1: 130 + 1 + 1 = 132.
int keepsVariables(int a, int b) {
  int sum = a + b, step = 0;
  try { step = 1; sum *= 2; fail(); step = 2; } catch (int i) { sum += i; }
  return sum * 10 + step + a;
}

int main() {
  CHECK(choose(0) == 5 && choose(1) == 'c' && choose(2) == 11 && choose(3) == 22);
  CHECK(choose(4) == 30 && choose(5) == 40 && choose(6) == -1);
  UNWINDS(locals(), "abxxXXBA");
  UNWINDS(temporaries(0), "acCA");
  UNWINDS(allowed(), "aA");
  UNWINDS(expanded(), "iI");
  UNWINDS(Whole w(1), "vaAV");
  UNWINDS(Whole w(2), "vaxxbBXXAV");
  UNWINDS(new Whole(3), "+vaxxblLBXXAV-");
  UNWINDS(failureCount >= 0 && new Whole(1), "+vaAV-");
  UNWINDS(try { Traced a('a'); fail(); } catch (...) { Traced b('b'); throw; }, "aAbB");
  UNWINDS(try { throw Traced('a'); } catch (Traced &) { fail(); }, "abAB");
  UNWINDS(retried(), "");
  CHECK(retried() == 2 && retried() == 2);
  CHECK(leaveHandler(0) == 0 && traced("abAB"));
  CHECK(leaveHandler(1) == 'b' && traced("abAB"));
  CHECK(leaveHandler(2) == 0 && traced("abAc.C.B"));
  CHECK(keepsVariables(1, 2) == 132);
  return FAILURES;
}
