// Which handler takes which exception, and what happens when none may.
#include <exception>
#include <new>
#include <stdlib.h>
#include <typeinfo>

#include "check.h"

// Pass 1 as expected if Handler must take the value, 0 if the value must go past it to the
// catch-all. Each handler checks its own side, so either mistake is reported.
#define CATCHES(expected, value, Handler) \
  try {                                   \
    throw value;                          \
  } catch (Handler) {                     \
    CHECK(expected);                      \
  } catch (...) {                         \
    CHECK(!expected);                     \
  }

struct Left { int left; };
struct Right { int right; };
struct Both : Left, Right {};

// Arithmetic conversions do not count in matching: an int is not caught as long. Pointers may gain
// const, turn into void * or move to a base, but a pointer to a function does not become void *.
static void Conversions() {
  static char letter, *text = &letter;
  static Both both;
  CATCHES(1, 1, const int &) CATCHES(0, 1, long) CATCHES(0, 1, void *)
  CATCHES(1, text, const char *) CATCHES(0, (const char *)text, char *)
  CATCHES(1, text, void *) CATCHES(0, (const char *)text, void *) CATCHES(1, &both, const void *)
  CATCHES(1, &text, const char *const *) CATCHES(0, &text, const char **)
  CATCHES(0, &Conversions, void *) CATCHES(0, both, Right *) CATCHES(1, both, Right &)
  try { throw &both; } catch (Right *right) { CHECK(right == &both); }
  // Right is the second base, so catching normally moves the pointer. Null must remain null.
  try { throw (Both *)0; } catch (Right *right) { CHECK(right == 0); }
}

// A handler may add qualifiers to what a pointer to a class points at, but never take them away.
static void ClassPointers() {
  static Both both;
  static Right right;
  // One level further down, a qualifier may be added only if the levels above it are const too:
  // &plain is caught as const Both *const * but not as const Both **.
  Both *plain = &both;
  const Both *constant = &both;
  volatile Both *unstable = &both;
  const Right *constRight = &right;
  CATCHES(1, plain, const Both *) CATCHES(0, constant, Both *) CATCHES(1, constant, const Both *)
  CATCHES(1, plain, const Right *) CATCHES(0, constant, Right *) CATCHES(0, constRight, Right *)
  CATCHES(1, constant, const volatile Right *) CATCHES(0, unstable, const Right *)
  CATCHES(1, unstable, volatile Right *) CATCHES(1, constant, const Right *const)
  CATCHES(1, constant, const void *) CATCHES(0, constant, void *) CATCHES(0, unstable, const void *)
  CATCHES(1, &plain, Both *const *) CATCHES(1, &plain, const Both *const *)
  CATCHES(0, &plain, const Both **) CATCHES(0, &constant, Both **) CATCHES(0, &plain, Right **)
  CATCHES(1, &constant, const Both **) CATCHES(1, &constant, const void *)
  try { throw constant; } catch (const Right *caught) { CHECK(caught == (const Right *)&both); }
}

static void ThrowLong() { throw 5L; }
static void ThrowConst() { static Both both; throw (const Both *)&both; }
// Both * converts to const Right *, so the exception is allowed out and arrives as a null Right *.
static void AllowsConst() throw(const Right *) { throw (Both *)0; }
// The thrown const Both * would lose its const as Right *, so it breaks the specification. The
// unexpected handler then throws 5L, which the long in the list lets through.
static void AllowsPlain() throw(Right *, long) { ThrowConst(); }
static void Specified() throw(long) { throw 'c'; }
// Serves as the terminate handler, which must not return. This is how a passing run ends, so it
// hands over the failure count as the exit status.
static void Finish() { exit(FAILURES); }

struct Fragile {
  ~Fragile() { throw 2; }
};

int main() {
  Conversions();
  ClassPointers();
  // The request is so large that it is expected to fail with bad_alloc.
  CATCHES(1, new char[0x7FFFFFF0], bad_alloc &)

  set_unexpected(ThrowLong);
  // The char is not in the list, so ThrowLong runs and its long replaces it.
  try { Specified(); CHECK(0); } catch (long value) { CHECK(value == 5); }
  try { AllowsConst(); CHECK(0); } catch (Right *caught) { CHECK(caught == 0); }
  try { AllowsPlain(); CHECK(0); } catch (long value) { CHECK(value == 5); }

  // A destructor that throws while the stack is unwound ends the program.
  set_terminate(Finish);
  // Throwing 1 destroys fragile, whose destructor throws 2 during the unwinding. That must end in
  // Finish, so the catch-all is not entered and the return of 1 below stands for failure.
  try { Fragile fragile; throw 1; } catch (...) {}
  return 1;
}
