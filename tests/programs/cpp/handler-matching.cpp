// Which handler takes which exception, and what happens when none may.
#include <exception>
#include <new>
#include <stdlib.h>
#include <typeinfo>

#include "check.h"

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

static void Conversions() {
  static char letter, *text = &letter;
  static Both both;
  CATCHES(1, 1, const int &) CATCHES(0, 1, long) CATCHES(0, 1, void *)
  CATCHES(1, text, const char *) CATCHES(0, (const char *)text, char *)
  CATCHES(1, text, void *) CATCHES(0, (const char *)text, void *) CATCHES(1, &both, const void *)
  CATCHES(1, &text, const char *const *) CATCHES(0, &text, const char **)
  CATCHES(0, &Conversions, void *) CATCHES(0, both, Right *) CATCHES(1, both, Right &)
  try { throw &both; } catch (Right *right) { CHECK(right == &both); }
  try { throw (Both *)0; } catch (Right *right) { CHECK(right == 0); }
}

static void ThrowLong() { throw 5L; }
static void Specified() throw(long) { throw 'c'; }
static void Finish() { exit(FAILURES); }

struct Fragile {
  ~Fragile() { throw 2; }
};

int main() {
  Conversions();
  CATCHES(1, new char[0x7FFFFFF0], bad_alloc &)

  set_unexpected(ThrowLong);
  try { Specified(); CHECK(0); } catch (long value) { CHECK(value == 5); }

  // A destructor that throws while the stack is unwound ends the program.
  set_terminate(Finish);
  try { Fragile fragile; throw 1; } catch (...) {}
  return 1;
}
