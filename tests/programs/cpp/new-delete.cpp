// `new` and `delete`: which functions they call, with what, and in which order things are built.
#include <stdlib.h>
#include <string.h>

#include "trace.h"

// Counts what new and delete do, through the global and the class-specific operator functions, and
// checks the totals after each step. The constructors raise live and ~Shared() lowers it, while
// asked and freed keep the last sizes passed. Each function of checks counts on live being 0 when
// it starts, and main() ends by checking that the global functions got back their blocks.
static int live, blocks, asked, freed;

// The memory is dirty, so that what isn't initialized shows.
void *operator new(size_t size) { return ++blocks, memset(malloc(asked = size), 0x55, size); }
void operator delete(void *block) { blocks -= block != 0, free(block); }
struct Arena { char bytes[32]; } arena;
void *operator new(size_t, Arena *place) { return place; }

struct Plain { int a, b; };
struct Shared {
  Shared() : shared(3) { ++live; }
  virtual ~Shared() { --live; }
  int shared;
};
struct Own : Plain, virtual Shared {
  // The throw comes after both bases are built, so ~Shared() has to bring live back down.
  Own(int value = 5) : own(value) { if (value < 0) throw value; }
  void *operator new(size_t size) { return malloc(asked = size); }
  void operator delete(void *block, size_t size) { freed = size, free(block); }
  int own;
};
struct Refused {
  Refused() { ++live; }
  void *operator new(size_t) { return 0; }
};
struct Fragile : Traced {
  // Traced is built before the body raises live, so from 0 the letters are a, b, c and the third
  // body throws.
  Fragile() : Traced('a' + live) { if (++live == 3) throw 0; }
};
struct Constness {
  Constness() {}
  int IsConst() { return 0; }
  int IsConst() const { return 1; }
};

static int Next() {
  static int next = 2;
  return next++;
}

static void ClassFunctions() {
  Shared *object = new Own;
  CHECK(live == 1 && asked == sizeof(Own) && object->shared == 3 && blocks == 0);
  delete object;
  CHECK(live == 0 && freed == sizeof(Own));
  object = 0;
  delete object;
  ::delete object;
  freed = 0;
  object = ::new Own(2);
  ::delete object;
  CHECK(freed == 0 && live == 0);
  CHECK(new Refused == 0 && live == 0);
}

static void Arrays() {
  Own(*grid)[3] = new Own[Next()][3];
  // Next() gives 2, so 2 * 3 objects are built; the 8 extra bytes belong to the request for an
  // array with destructors.
  CHECK(live == 6 && asked == 6 * sizeof(Own) + 8 && grid[1][2].own == 5 && grid[1][2].shared == 3);
  delete[] grid;
  delete[] new Traced[2];
  // live is 0 here, so this array has no elements and logs nothing.
  delete[] new Traced[live];
  delete[] (Traced *)0;
  CHECK(live == 0 && traced("xxXX"));
  delete[] new Plain[Next()];
  CHECK(asked == 3 * sizeof(Plain));
}

static void Values() {
  const Plain given = {4, 5};
  double *real = new double(2);
  Plain *copy = new Plain(given), *cleared = new Plain();
  long *zero = new long();
  CHECK(*real == 2 && copy->b == 5 && cleared->a == 0 && cleared->b == 0 && *zero == 0);
  delete real, delete copy, delete cleared, delete zero;

  Shared *placed = new (&arena) Shared;
  CHECK((void *)placed == &arena && live == 1 && new ((Arena *)0) int(4) == 0);
  placed->~Shared();
  CHECK(live == 0 && (new (&arena) const Constness)->IsConst());
}

#pragma delete_exception on
static void Throwing() {
  try { new Fragile[4]; } catch (int) { CHECK(traced("abcCBA")); }
  // With 2 the letter is c and the body throws at once.
  live = 2;
  try { live == 2 && new Fragile; } catch (int) { CHECK(traced("cC")); }
  // Fragile never lowers live, so it is reset by hand.
  live = freed = 0;
  try { new Own(-1); } catch (int) { CHECK(live == 0 && freed == sizeof(Own)); }
}

int main() {
  ClassFunctions();
  Arrays();
  Values();
  Throwing();
  CHECK(blocks == 0);
  return FAILURES;
}
