/* Conversions of floating values to int that overflow saturate, as the processor's fctiw and
 * fctiwz do, and raise the invalid-conversion exception. TARGETS: ppc */
#include "check.h"

#define VXCVI 0x100u
#define SUMMARIES 0xE0000000u /* FX, FEX, VX */

typedef union { double value; unsigned words[2]; } Fpscr;

/* Converts by fctiw in the rounding mode that the status holds. */
static asm int Rounded(register double value) {
  stwu r1, -16(r1)
  fctiw f1, value
  stfd f1, 8(r1)
  lwz r3, 12(r1)
  addi r1, r1, 16
  blr
}

static unsigned ClearStatus(void) {
  Fpscr status;
  status.value = __mffs();
  status.words[1] &= ~(VXCVI | SUMMARIES);
  __setflm(status.value);
  return status.words[1];
}

static unsigned RaisedVxcvi(void) {
  Fpscr status;
  status.value = __mffs();
  return status.words[1] & VXCVI;
}

static volatile struct { double value; unsigned result; unsigned invalid; } cases[] = {
    {3e9, 0x7FFFFFFF, VXCVI},          {-3e9, 0x80000000, VXCVI},
    {2147483648.0, 0x7FFFFFFF, VXCVI}, {-2147483649.0, 0x80000000, VXCVI},
    {1e300, 0x7FFFFFFF, VXCVI},        {-1e300, 0x80000000, VXCVI},
    {2147483647.9, 0x7FFFFFFF, 0},     {-2147483648.9, 0x80000000, 0},
    {2.5, 2, 0},                       {-2.5, 0xFFFFFFFE, 0},
};
static volatile float single = 1e10f;

int main(void) {
  volatile double zero = 0, huge = 1e300;
  double infinity = huge * huge, nan = zero / zero;
  int i;
  for (i = 0; i < COUNT(cases); i++) {
    ClearStatus();
    if ((unsigned)(int)cases[i].value != cases[i].result || RaisedVxcvi() != cases[i].invalid) {
      printf("case %d: ", i);
      CHECK(!"the conversion");
    }
  }
  ClearStatus();
  CHECK((int)single == 0x7FFFFFFF && RaisedVxcvi());
  ClearStatus();
  CHECK((int)infinity == 0x7FFFFFFF && RaisedVxcvi());
  ClearStatus();
  CHECK((unsigned)(int)-infinity == 0x80000000 && RaisedVxcvi());
  ClearStatus();
  CHECK((unsigned)(int)nan == 0x80000000 && RaisedVxcvi());

  /* To nearest, ties to even: the largest value below 2^31 that rounds into range. */
  ClearStatus();
  CHECK(Rounded(2147483647.4) == 0x7FFFFFFF && !RaisedVxcvi());
  CHECK(Rounded(2147483647.5) == 0x7FFFFFFF && RaisedVxcvi());
  CHECK((unsigned)Rounded(-2147483648.5) == 0x80000000 && Rounded(2.5) == 2);
  {
    Fpscr upward;
    double old;
    upward.value = __mffs();
    upward.words[1] = (ClearStatus() & ~3u) | 2;
    old = __setflm(upward.value);
    CHECK(Rounded(2147483646.5) == 0x7FFFFFFF && !RaisedVxcvi());
    CHECK(Rounded(2147483647.25) == 0x7FFFFFFF && RaisedVxcvi());
    __setflm(old);
  }
  return FAILURES;
}
