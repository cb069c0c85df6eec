/* Functions written in assembly. TARGETS: ppc */
#include "check.h"

/* Calls functions with assembly bodies from compiled code, directly and through a pointer, and
   Framed calls the compiled Twice in turn. Operands that name parameters, locals, members and
   constants have to agree with where the compiler puts them. */
typedef struct Point { short tag; int coordinates[2]; } Point;
enum { kStep = 3 };

int global = 40;
int Twice(int x) { return 2 * x; }
int AddTen(int x);

/* n must be at least 1: bdnz decrements the count before testing it, so 0 would wrap round. */
static asm int SumUpTo(register int n) {
  mtctr n
  li r4, 0
@next add r4, r4, n
  subi n, n, 1
  bdnz+ @next
  mr r3, r4
  blr
}

/* Adds 10 and falls through into AddTen, which adds 4 + 6; 1 becomes 21 here and 11 through
   AddTen. */
asm int AddTwenty(register int x) {
  addi x, x, (kStep * 3 + 1)
  entry AddTen
  addi x, x, sizeof(int) + 6; blr
}

static asm int Coordinates(register Point *p) {
  lwz r4, p->coordinates[0]
  lwz r3, Point.coordinates[1](p)
  add r3, r3, r4
  blr
}

static asm int Words(register long long a, long long b, char c) {
  sub r3, a@hiword, a@loword
  lwz r4, b@loword
  lbz r5, c
  add r3, r3, r4
  add r3, r3, r5
  blr
}

static asm double Scaled(register double x) {
  lfd f2, 1.5
  lfs f3, 0.25
  fmadd f1, x, f2, f3
  blr
}

/* The first call in main gives 40 + 2 + 7 + 100 = 149. crnot sets cr0_eq when inMemory isn't
   negative, so for -100 bne skips the addition and 49 remains. */
static asm int Framed(register int a, register double d, int inMemory) {
  register int kept;
  double converted;
  fralloc 64
  lwz r4, global(rtoc)
  lwz kept, 0(r4)
  mr r3, a
  bl Twice
  nop
  add kept, kept, r3
  fctiwz f0, d
  stfd f0, converted
  lwz r3, converted + 4
  lwz r4, inMemory
  cmpwi cr1, r4, 0
  crnot cr0_eq, 4 * cr1 + lt
  bne skip
  add r3, r3, r4
skip:
  add r3, r3, kept
  frfree
  blr
}

int main(void) {
  Point p = {0, {5, 6}};
  int (*viaPointer)(int) = AddTen;
  CHECK(SumUpTo(10) == 55 && AddTwenty(1) == 21 && viaPointer(1) == 11 && Coordinates(&p) == 11);
  CHECK(Words(0x900000002LL, 0x100000020LL, 100) == 139 && Scaled(2) == 3.25);
  CHECK(Framed(1, 7.9, 100) == 149 && Framed(1, 7.9, -100) == 49);
  return FAILURES;
}
