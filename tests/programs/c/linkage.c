/* Objects that are declared more than once, in a block, or not emitted until they are needed. */
#include "check.h"

/* Puts names through repeated, shadowed and initializer-sized declarations, and main checks that
   they end up with the right storage, size and value. */
typedef int Open[];
/* The unsized type is completed per object, so two gets 2 elements and three gets 3. */
Open two = {1, 2}, three = {1, 2, 3};
struct Link { struct Link *next; int value; } ring[2] = {{ring + 1, 1}, {ring, 2}};
int tentative;
int tentative = 3;
static const int kept;
static const int kept = 9;
static const double half = 0.5;
static const double *pointed = &half;

static int ReadShadowed(void) {
  int later = 1;
  {
    /* Passes over the automatic later, which holds 1, to the file-scope object, so the function
       returns 42. */
    extern int later;
    return later;
  }
}
int later = 42;

static const int *Constant(void) {
  const int local = 5;
  static const int bound = 2;
  char sized[bound + local];
  return sizeof sized == 7 ? &local : 0;
}

int main(void) {
  Open one = {1}, four = {1, 2, 3, 4};
  int i = 6;
  CHECK(COUNT(two) == 2 && COUNT(three) == 3 && COUNT(one) == 1 && COUNT(four) == 4);
  CHECK(ring[0].next->next == ring && tentative == 3 && *&kept == 9 && *pointed == 0.5);
  CHECK(ReadShadowed() == 42 && Constant() != 0);
  CHECK(((struct Link){0, i}).value == 6 && ((int[]){1, i, 3})[1] == 6);
  return FAILURES;
}
