/* Static and automatic initializers. Each is given twice, since two builders make them. */
#include <stddef.h>
#include <string.h>

#include "check.h"

/* Expands one set of declarations and checks twice, once with static storage and once with
   automatic, so both ways of building an object must give the same values. The initializers cover
   nested and left-out braces, strings, unions, zero filling and addresses. The expansion ends by
   spoiling the last byte of the large array, so a second run passes only if the object is built
   anew. */
struct Point { short x, y; };
struct Shape {
  char name[6];
  struct Point corners[2];
  union { long whole; char bytes[4]; } tag;
  double weight;
  long long serial;
};

static int numbers[] = {1, 2, 3, 4};
static struct Point origin;
static int Seven(void) { return 7; }
/* Declared and then defined without an initializer, so its elements start at zero. */
extern int tentative[];
int tentative[3];

/* Without inner braces, values fill members in order: in elided six go to name, 1 to 4 to the
   corners, 5 to the union's first member, 6 to weight and 7 to serial, and "next" starts the
   second element. In grid the bare 4, 5, 6 form the middle row. The string in sized takes 5 bytes
   with its terminator, while exact has no room for one. */
#define INITIALIZERS(storage)                                                          \
  storage struct Shape braced = {"box", {{1, 2}, {3}}, {0x01020304}, 0.5, -1};         \
  storage struct Shape elided[2] = {'a', 'b', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, "next"}; \
  storage int grid[][3] = {{1}, 4, 5, 6, {7, 8}};                                      \
  storage char exact[3] = "abc", sized[] = {"de\0f"};                                  \
  storage wchar_t wide[] = L"w\x1234";                                                 \
  storage float scalar = {3};                                                          \
  storage char large[300] = {1};                                                       \
  storage struct {                                                                     \
    int *element; short *member; const char *text; int (*function)(void); size_t offset; \
  } addresses = {&numbers[3] - 1, &origin.y, "hello" + 1, Seven, offsetof(struct Point, y)}; \
                                                                                       \
  CHECK(memcmp(braced.name, "box\0\0", 6) == 0 && braced.corners[0].y == 2);           \
  CHECK(braced.corners[1].x == 3 && braced.corners[1].y == 0);                         \
  CHECK(braced.tag.whole == 0x01020304 && braced.weight == 0.5 && braced.serial == -1); \
  CHECK(elided[0].corners[1].y == 4 && elided[0].tag.whole == 5 && elided[0].serial == 7); \
  CHECK(strcmp(elided[1].name, "next") == 0 && elided[1].weight == 0);                 \
  CHECK(COUNT(grid) == 3 && grid[0][1] == 0 && grid[1][2] == 6 && grid[2][1] == 8);    \
  CHECK(exact[2] == 'c' && sizeof sized == 5 && sized[3] == 'f');                      \
  CHECK(COUNT(wide) == 3 && wide[1] == 0x1234 && scalar == 3);                         \
  CHECK(large[0] == 1 && large[299] == 0);                                             \
  CHECK(*addresses.element == 3 && addresses.member == &origin.y);                     \
  CHECK(*addresses.text == 'e' && addresses.function() == 7 && addresses.offset == 2); \
  large[299] = 9;

static void Statics(void) { INITIALIZERS(static) }
static void Automatics(void) { INITIALIZERS(auto) }

/* The initializer applies once, before the first call, so the calls give 11 and then 12. */
static int Counter(void) {
  static int count = 10;
  return ++count;
}

int main(void) {
  struct Point copy = origin;
  Statics();
  Automatics();
  /* The second call finds 9 left in large[299] if the array is not cleared again. Statics runs
     once because its array keeps the 9. */
  Automatics();
  CHECK(Counter() == 11 && Counter() == 12 && copy.x == 0 && tentative[2] == 0);
  return FAILURES;
}
