/* Bit-fields: reading, every kind of update, and the images that initializers build. */
#include "check.h"

/* Takes one structure of bit-fields through reads, assignments, compound updates and a whole copy,
   comparing each result with the value that fits the field's width. The checks in main build on
   each other, so their order matters. */
enum Colour { kRed, kGreen, kBlue };

struct Fields {
  unsigned a : 3;
  int b : 5;
  unsigned : 2;
  unsigned c : 17;
  /* The zero width ends the current unit, so d starts in a fresh one. */
  int : 0;
  int d : 32;
  unsigned char e : 7;
  short f : 9;
  enum Colour colour : 4;
  char plain;
};

static struct Fields fixed = {5, -9, 100000, -2, 100, -200, kBlue, 'p'};

static int IsInitial(const struct Fields *s) {
  return s->a == 5 && s->b == -9 && s->c == 100000 && s->d == -2 && s->e == 100 && s->f == -200 &&
         s->colour == kBlue && s->plain == 'p';
}

static int calls;
/* Counting the calls proves that an update evaluates its operand once. */
static struct Fields *Counted(struct Fields *s) {
  ++calls;
  return s;
}

int main(void) {
  struct Fields s = {5, -9, 100000, -2, 100, -200, kBlue, 'p'};
  int value = 0x7D;
  CHECK(IsInitial(&fixed) && IsInitial(&s));
  CHECK(s.a - 6 < 0 && s.b + 0LL == -9 && s.c + 0ULL == 100000 && s.f * 0.5 == -100);

  CHECK((s.a = value) == 5 && (s.b = value) == -3 && value == 0x7D);
  /* Results wrap to the field: 5 + 4 leaves 1 in three bits, and -3 * 7 = -21 becomes 11 in five
     signed bits. */
  CHECK((s.a += 4) == 1 && (s.b *= 7) == 11 && (s.c >>= 4) == 6250 && (s.f /= -3) == 66);
  CHECK(s.a-- == 1 && s.a-- == 0 && s.a == 7 && ++s.a == 0);
  CHECK((s.e |= 0xFF) == 127 && (s.e %= 10) == 7 && (s.c ^= 0x1FFFF) == 124821);
  CHECK((s.b *= -1.25) == -13 && (s.c -= 0.5) == 124820);
  Counted(&s)->b++;
  Counted(&s)->f -= 100;
  CHECK(calls == 2 && s.b == -12 && s.f == -34);
  CHECK(s.d == -2 && s.colour == kBlue && s.plain == 'p' && !s.a && s.e);

  s = fixed;
  CHECK(IsInitial(&s));
  return FAILURES;
}
