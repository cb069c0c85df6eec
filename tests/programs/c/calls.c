/* Calls: aggregates by value, arguments beyond the registers, variadic and old-style functions. */
#include <stdarg.h>

#include "check.h"

/* Passes and returns a structure of each size, after enough words to split it at r10. */
#define BY_VALUE(n)                                                                       \
  typedef struct { char bytes[n]; } Bytes##n;                                             \
  static Bytes##n Bump##n(int a, int b, int c, int d, int e, Bytes##n s, char step) {     \
    int i;                                                                                \
    for (i = 0; i < n; ++i) s.bytes[i] += step + a + b + c + d + e;                       \
    return s;                                                                             \
  }                                                                                       \
  static void Pass##n(void) {                                                             \
    Bytes##n s, t;                                                                        \
    int i;                                                                                \
    for (i = 0; i < n; ++i) s.bytes[i] = i;                                               \
    t = Bump##n(1, 0, 0, 0, 1, Bump##n(0, 1, 0, 0, 0, s, 2), 3);                          \
    for (i = 0; i < n; ++i) CHECK(s.bytes[i] == i && t.bytes[i] == i + 8);                \
    s = t = Bump##n(0, 0, 0, 0, 0, t, 1);                                                 \
    CHECK(s.bytes[n - 1] == n + 8);                                                       \
  }
/* In each expansion the inner Bump adds 1 + 2 and the outer one 1 + 1 + 3, so byte i becomes i +
   8, while s must keep its old bytes because it was passed by value. The last call adds 1 more,
   which makes the final byte n - 1 + 9 = n + 8. With n = 100 that is 108, which still fits a
   signed char. */
BY_VALUE(1) BY_VALUE(2) BY_VALUE(3) BY_VALUE(4) BY_VALUE(7) BY_VALUE(8) BY_VALUE(13) BY_VALUE(100)

struct Pair { int first; float second; };
static struct Pair MakePair(int first) {
  struct Pair pair;
  pair.first = first;
  pair.second = first / 2.0;
  return pair;
}

/* The eight leading units give 8, the product is -0x200000002, and last lifts the total to
   0x100000006. A lost upper half of split or last would change it. */
static long long SplitWide(int a, int b, int c, int d, int e, int f, int g, long long split,
                           short after, long long last) {
  return a + b + c + d + e + f + g + split * after + last;
}

/* The int is widened before the addition, and 0xFFFFFFFF + 1 must carry into the upper half. */
static long long Crossed(int p, long long a) { return a + p; }

/* The last two parameters carry weights so that a swap shows: fourteen ones, 2 * 100 and 3 * 1000
   make 3214. */
static double ManyFloats(double a, float b, double c, int i, double d, double e, double f, double g,
                         double h, double j, float k, double l, double m, double n, float o, double p) {
  return a + b + c + i + d + e + f + g + h + j + k + l + m + n + 100 * o + 1000 * p;
}

/* Takes the type of each argument from its letter, so callers must keep kinds and arguments in
   step. A float has to be read as a double because of the default promotions. */
static double Sum(const char *kinds, ...) {
  va_list list;
  double sum = 0;
  va_start(list, kinds);
  for (; *kinds; ++kinds) {
    if (*kinds == 'i') sum += va_arg(list, int);
    if (*kinds == 'd') sum += va_arg(list, double);
    if (*kinds == 'w') sum += va_arg(list, long long);
    if (*kinds == 'p') sum += va_arg(list, struct Pair).second;
  }
  va_end(list);
  return sum;
}

/* The empty list makes callers promote char and short to int and float to double; the definition
   narrows them again. */
static double OldStyle();

/* The double from the first recursive call must survive the second before the two are added. */
static double Fibonacci(int n) { return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2); }
static int Twice(int n) { return 2 * n; }
/* Returns a null pointer for 0, so a caller may call the result only after a nonzero choice. */
static int (*Choose(int which))(int) { return which ? Twice : 0; }

int main(void) {
  /* The sums expected from Sum and OldStyle count this as -3, so they need a plain char that is
     signed. */
  char small = -3;
  float single = 0.5;
  Pass1(), Pass2(), Pass3(), Pass4(), Pass7(), Pass8(), Pass13(), Pass100();
  CHECK(MakePair(5).second == 2.5 && (small ? MakePair(1) : MakePair(2)).first == 1);
  CHECK(SplitWide(1, 1, 1, 1, 1, 1, Twice(1), 0x100000001LL, -2, 0x300000000LL) == 0x100000006LL);
  CHECK(Crossed(1, 0xFFFFFFFFLL) == 0x100000000LL);
  CHECK(ManyFloats(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, Fibonacci(2), 2, 3) == 3214);
  /* The small terms, -3, 0.5, 1, 2, 0.25, 8 and the 1.5 from MakePair(3), add up to 10.25 on top
     of 2 to the power 40. */
  CHECK(Sum("idiiddwp", small, single, 1, 2, 0.25, 8.0, 1LL << 40, MakePair(3)) == 1099511627786.25);
  CHECK(OldStyle(small, single, 300) == 297.5);
  CHECK(Fibonacci(15) == 610 && Choose(1)(Twice(3)) == 12 && !Choose(0));
  return FAILURES;
}

static double OldStyle(c, f, s)
char c;
float f;
short s;
{
  return c + f + s;
}
