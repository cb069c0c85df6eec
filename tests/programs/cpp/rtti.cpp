// typeid and the C++ casts.
// OPTIONS: -RTTI on
#include <string.h>
#include <typeinfo>

#include "check.h"

// Checks run-time types on class hierarchies where the base asked for is virtual, protected,
// repeated or in another branch. DynamicCasts() compares the resulting addresses with those of
// ordinary conversions, TypeIds() compares type_info objects, and OtherCasts() covers the casts
// that need no run-time type.
struct Root {
  virtual ~Root() {}
};
struct Side {
  int side;
  virtual void f() {}
};
struct Shared {
  virtual void g() {}
};
struct Left : Root, virtual Shared {};
struct Right : Side, virtual Shared {};
struct Whole : Left, Right {};
struct Guarded : Root, protected Side {
  Side* AsSide() { return this; }
};
struct Again : Root {};
struct Twice : Left, Again, Side {};

static void DynamicCasts() {
  Whole whole;
  Root* root = &whole;
  Shared* shared = &whole;
  CHECK(dynamic_cast<Whole*>(root) == &whole && dynamic_cast<Whole*>(shared) == &whole);
  CHECK(dynamic_cast<Side*>(root) == (Side*)&whole && dynamic_cast<Right*>(shared) == &whole);
  // Whole has no Again, so the pointer cast gives null; the reference form further down has to
  // throw instead.
  CHECK(dynamic_cast<void*>(shared) == &whole && dynamic_cast<Again*>(root) == 0);
  CHECK(dynamic_cast<Whole*>((Root*)0) == 0 && &dynamic_cast<Right&>(*root) == &whole);

  Guarded guarded;
  // Side is a protected base, so the cast fails although the object has one.
  CHECK(dynamic_cast<Side*>((Root*)&guarded) == 0);
  CHECK(dynamic_cast<Guarded*>(guarded.AsSide()) == 0 && dynamic_cast<Root*>(guarded.AsSide()) == 0);
  CHECK(dynamic_cast<void*>(guarded.AsSide()) == &guarded);
  Twice twice;
  // Twice holds two Roots, one in Left and one in Again, so Root is ambiguous, while Again is
  // there once.
  CHECK(dynamic_cast<Root*>((Side*)&twice) == 0 && dynamic_cast<Again*>((Side*)&twice) == &twice);

  int caught = 0;
  try {
    dynamic_cast<Again&>(*root);
  } catch (...) {
    caught = 1;
  }
  CHECK(caught);
}

static const type_info& OtherLocal() {
  struct Local {};
  return typeid(Local);
}

static void TypeIds() {
  struct Local {};
  int row[3];
  CHECK(typeid(Local) != OtherLocal() && typeid(row) == typeid(int[3]) && typeid(row) != typeid(int*));
  Whole whole;
  Shared& shared = whole;
  const int i = 0;
  // A reference to a polymorphic class gives the type of the object, a pointer only its declared
  // type.
  CHECK(typeid(shared) == typeid(Whole) && typeid(&shared) == typeid(Shared*));
  CHECK(typeid(i) == typeid(int) && typeid(int&) == typeid(int) && typeid(int) != typeid(long));
  CHECK(typeid(const char*) != typeid(char*) && typeid(char* const) == typeid(char*));
  CHECK(!strcmp(typeid(int).name(), "int") && !strcmp(typeid(shared).name(), "Whole"));
}

static void OtherCasts() {
  int n = 1;
  const int& fixed = n;
  const_cast<int&>(fixed) = 2;
  ++*const_cast<int*>(&fixed);
  CHECK(n == 3 && static_cast<int>(2.9) == 2);
  float one = 1;
  CHECK(reinterpret_cast<long&>(one) == 0x3F800000);
  Whole whole;
  // The address must stay as it is, though the Side of a Whole lies further in.
  CHECK((void*)reinterpret_cast<Side*>(&whole) == &whole);
  CHECK(reinterpret_cast<int*>(reinterpret_cast<long>(&n)) == &n);
}

int main() {
  DynamicCasts();
  TypeIds();
  OtherCasts();
  return FAILURES;
}
