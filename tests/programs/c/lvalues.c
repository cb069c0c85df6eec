/* Reads and writes of variables, bit-fields and memory, where the result is used again. */
#include <string.h>

#include "check.h"

/* Runs groups of assignments, increments and copies, testing both the value an expression yields
   and what it leaves in storage. The expected numbers are tied to the arguments main passes, so
   the two must change together. Results counts a shared number upwards, so its checks hold only on
   its first run and in their present order. */
struct Bits {
  unsigned low : 3;
  signed int middle : 5;
  unsigned wide : 24;
  signed char small : 3;
  unsigned whole : 32;
};

struct Node {
  struct Node *next;
  int value;
};

static char distant[70000];

static void BitFields(int x) {
  struct Bits s = {0};
  /* The assignment yields what the field holds afterwards, not the right operand: 13 is 1101 in
     binary, three bits keep 101, and y is 5. In the same way 20 stored in the five signed bits of
     middle reads back as -12. */
  int y = (s.low = x);
  CHECK(x == 13 && y == 5 && (s.middle = x + 7) == -12);
  CHECK(s.low++ == 5 && ++s.low == 7 && ++s.low == 0 && s.middle-- == -12 && s.middle == -13);
  s.wide = 0xFFFFFFFF;
  s.small = 5;
  s.whole = 0x80000001;
  /* The 24-bit field holds 0xFFFFFF, so adding 2 wraps it to 1, and the neighbouring fields must
     keep their bits. */
  CHECK((s.wide += 2) == 1 && s.small == -3 && s.low == 0 && s.whole == 0x80000001);
  CHECK((s.middle /= 2) == -6 && (s.middle >>= 1) == -3 && (long long)s.middle == -3);
  s.low = 3;
  CHECK((s.low *= 2.5) == 7 && s.wide == 1);
}

static void MixedAssignments(signed char c, unsigned u, int i) {
  signed char inMemory = c, *p = &inMemory;
  unsigned short divided = 10;
  c *= 2.5;
  *p *= 2.5;
  CHECK(c == -5 && inMemory == -5);
  CHECK((u += 0.5) == 0xF0000000 && (u *= 0.5) == 0x78000000);
#if __INTEL__ /* the x87 doesn't round the product to a float */
  CHECK((i *= 0.75f) == 7);
#else
  /* 0.7f lies slightly below 0.7. Rounded to a float the product is exactly 7, while truncating
     the unrounded product would give 6. */
  CHECK((i *= 0.7f) == 7);
#endif
  /* The division is done in int: 10 / (-7 + 5) is -5, which wraps to 65531 when stored. */
  divided /= -i + 5;
  CHECK(divided == 65531);
}

static void SteppedPointers(void) {
  short from[3] = {-1, 2, 0}, to[3], *p = from, *q = to;
  double reals[2] = {1.5, 2.5}, *r = reals;
  unsigned char n = 0;
  while ((*q++ = *p++) != 0) n++;
  CHECK(n == 2 && to[0] == -1 && q == to + 3);
  while (n--) *r++ += 1;
  /* The test that ends the loop still decrements, taking n from 0 to 255. By then r is past both
     elements, so --r returns to the second one, 3.5. */
  CHECK(n == 255 && (*--r)++ == 3.5 && reals[1] == 4.5 && --reals[0] == 1.5);
}

static struct Node *Advance(struct Node *p) {
  /* The store goes through the old p, so its address must be used before p takes the new value. */
  p = (p->next += 1);
  return p;
}

static void FarPlaces(int i) {
  char local[16];
  long long *pair = (long long *)(distant + 4);
  /* With i at -32758 the index is 2. The 16 bytes of local allow only -32760 to -32745 for i. */
  local[i + 32760] = 'x';
  CHECK(local[2] == 'x');
  distant[69999] = distant[i + 65536] = 3;
  CHECK(distant[32778] + distant[69999] == 6);
  pair = (long long *)((char *)pair - 4);
  *(long long *)((char *)pair + 32764) = 0x0102030405060708LL;
  CHECK(*(long long *)((char *)pair + 32764) == 0x0102030405060708LL);
}

/* The guard of b follows its block and must stay 2; a copy that runs too far would bring in the 1
   from a. The chained assignment also needs the result of the first copy as the source of the
   second. */
#define COPY(size)                                           \
  {                                                          \
    struct { struct { char bytes[size]; } block; char guard; } a, b, c; \
    int k;                                                   \
    for (k = 0; k < size; k++) a.block.bytes[k] = k + 1;     \
    a.guard = 1, b.guard = 2;                                \
    c.block = b.block = a.block; \
    CHECK(memcmp(&a, &b, size) == 0 && memcmp(&a, &c, size) == 0 && b.guard == 2);        \
  }

static void Blocks(void) {
  COPY(1) COPY(2) COPY(3) COPY(4) COPY(7) COPY(16) COPY(23) COPY(64) COPY(65) COPY(71) COPY(100)
}

/* A structure this small may come back in registers. */
struct Ticket { int number; } lastTicket;
static struct Ticket Called(void) { return lastTicket.number++, lastTicket; }
static inline struct Ticket Expanded(void) { lastTicket.number++; return lastTicket; }
static int Sum(struct Ticket a, struct Ticket b) { return a.number + b.number; }

static void Results(int yes) {
  /* The number starts at zero, so the two copies hold 1 and 2 and add up to 3 whichever argument
     is evaluated first. */
  CHECK(Sum(Expanded(), Expanded()) == 3);
  CHECK((Called(), Called()).number == 4);
  CHECK((yes ? (Called(), Expanded()) : lastTicket).number == 6);
}

/* Long structures are searched by an index; names shared with another structure, and the members
   of unnamed structures taken over, must be found as in a short one. */
#define TEN(p) int p##0, p##1, p##2, p##3, p##4, p##5, p##6, p##7, p##8, p##9;
struct Long {
  TEN(a)
  TEN(b)
  struct { char inner; short further; };
  TEN(c)
  double last;
};
struct Other {
  TEN(c)
  char inner;
  TEN(a)
};

static void LongStructures(void) {
  struct Long s = {0};
  struct Other o = {0};
  s.a0 = 1, s.b9 = 2, s.c5 = 3, s.inner = 4, s.further = 5, s.last = 6.5;
  o.c5 = 7, o.a0 = 8, o.inner = 9;
  CHECK(s.a0 == 1 && s.b9 == 2 && s.c5 == 3 && s.inner == 4 && s.further == 5 && s.last == 6.5);
  CHECK(o.c5 == 7 && o.a0 == 8 && o.inner == 9 && s.a1 == 0 && o.a9 == 0);
  /* One byte of padding after inner aligns further, so the unnamed structure takes the room of two
     shorts. */
  CHECK((char *)&s.c0 - (char *)&s == 20 * sizeof(int) + 2 * sizeof(short));
  CHECK((char *)&o.a0 - (char *)&o == 11 * sizeof(int) && (char *)&s.b9 - (char *)&s.a0 == 76);
}

int main(void) {
  struct Node nodes[3];
  nodes[0].next = nodes + 1;
  BitFields(13);
  MixedAssignments(-2, 0xF0000000, 10);
  SteppedPointers();
  CHECK(Advance(nodes) == nodes + 2 && nodes[0].next == nodes + 2);
  FarPlaces(-32758);
  Blocks();
  Results(1);
  LongStructures();
  return FAILURES;
}
