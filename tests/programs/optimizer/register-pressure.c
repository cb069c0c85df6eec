/* More live values than there are registers, of every width. */
#include "check.h"

#define TEN(each, row)                                                                           \
  each(row##0) each(row##1) each(row##2) each(row##3) each(row##4) each(row##5) each(row##6) \
      each(row##7) each(row##8) each(row##9)
#define FORTY(each) TEN(each, 1) TEN(each, 2) TEN(each, 3) TEN(each, 4)

static volatile int zero;
int integers[50];
double doubles[50];

static void Nothing(void) {}
static void (*volatile opaqueCall)(void) = Nothing;

#define DECLARE_WIDE(n)    \
  int i##n = zero + n;     \
  double d##n = zero + n;  \
  long long w##n = (long long)i##n << 33 | 7;
#define STEP_WIDE(n) i##n += integers[n], d##n += doubles[n], w##n -= 8;
#define CHECK_WIDE(n) CHECK(i##n == 4 * n && d##n == 2.5 * n && w##n == n * 8589934592LL - 17);

static void AcrossCalls(void) {
  FORTY(DECLARE_WIDE)
  int round;
  for (round = zero; round < 3; round++) {
    opaqueCall();
    FORTY(STEP_WIDE)
  }
  FORTY(CHECK_WIDE)
}

#define DECLARE_NARROW(n)               \
  signed char c##n = (signed char)(zero - n); \
  short s##n = (short)(zero - 100 * n); \
  float f##n = zero + n / 4.0f;
#define CHECK_NARROW(n) CHECK(c##n == -n && s##n == -100 * n && f##n == n / 4.0f);

/* The parameters are used least, so they are the first to lose their registers. */
static void NarrowValues(signed char c, unsigned short u, long long w, float f) {
  FORTY(DECLARE_NARROW)
  opaqueCall();
  FORTY(CHECK_NARROW)
  FORTY(CHECK_NARROW)
  CHECK(c == -3 && u == 65000 && w == -5000000000LL && f == 0.5f);
}

#define PLUS_INTEGER(n) +integers[n]
#define PLUS_PRODUCT(n) +doubles[n] * doubles[2 * (n / 10)]

static void LongSums(void) {
  CHECK(0 FORTY(PLUS_INTEGER) == 1180);
  CHECK(0 FORTY(PLUS_PRODUCT) == 1725);
}

int main(void) {
  int i;
  for (i = 0; i < 50; i++) integers[i] = i, doubles[i] = i / 2.0;
  AcrossCalls();
  NarrowValues(-3, 65000, -5000000000LL, 0.5f);
  LongSums();
  return FAILURES;
}
