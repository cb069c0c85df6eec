/* Arguments around the boundary between registers and the stack, and values that outlive calls. */
#include <stdarg.h>

#include "check.h"

/* Calls functions with constants and checks what comes back, so that a lost, shifted or badly
   widened argument changes a sum or fails a comparison. The callees recombine integers of several
   widths, floating values and structures passed by value, while the variadic and old-style ones
   rely on promoted arguments. Small functions that hand back or halve their argument let main nest
   calls inside larger expressions, where earlier results must last through later calls. The
   outcome leaves through main's return value. */
typedef struct { char text[3]; } Tiny;
typedef struct { int a, b, c; } Triple;
typedef struct { int values[30]; } Large;

static int Id(int x) { return x; }
static double Half(double x) { return x / 2; }
static long long Wide(long long x) { return x; }

/* The narrow parameters are compared with negative or large values, so each must arrive with its
   own sign or zero extension: 200 stays 200 in h, and i + j must give -19 after promotion. */
static int Narrow(signed char a, short b, int c, int d, int e, int f, int g, unsigned char h,
                  signed char i, short j, unsigned short k) {
  return a == -1 && b == -2 && c + d + e + f + g == 25 && h == 200 && i == -9 && j == -10 &&
         k == 60000 && i + j == -19;
}

/* Adding x twice tests both halves and the carry between them: 0x180000000 doubled is 0x300000000,
   and the ints 1 to 8 add 36, which is 0x24. */
static long long Straddling(int a, int b, int c, int d, int e, int f, int g, long long x, int h) {
  return x + x + a + b + c + d + e + f + g + h;
}

static int Split(int a, int b, int c, int d, int e, int f, Triple t, Tiny tiny) {
  return a + b + c + d + e + f == 21 && t.a == 7 && t.b == 8 && t.c == 9 && tiny.text[2] == 'c';
}

/* The weights on n and o expose a swap: thirteen ones, 2 * 100, 3 * 1000 and 4 make 3217. */
static double Floats(float a, int i, double b, double c, double d, double e, double f, double g,
                     double h, double j, double k, double l, double m, float n, double o, int z) {
  return a + i + b + c + d + e + f + g + h + j + k + l + m + n * 100 + o * 1000 + z;
}

/* The letters in kinds must match the promoted types of the arguments in order, because va_arg
   cannot check them. */
static double Sum(const char *kinds, ...) {
  va_list list;
  double sum = 0;
  va_start(list, kinds);
  for (; *kinds; kinds++) {
    if (*kinds == 'i') sum += va_arg(list, int);
    if (*kinds == 'd') sum += va_arg(list, double);
    if (*kinds == 'l') sum += va_arg(list, long long);
    if (*kinds == 't') sum += va_arg(list, Triple).c;
  }
  /* The increment inside the argument shows whether va_end evaluates it. Afterwards kinds[-1] is
     the terminator, whereas without the increment it would be the last letter. */
  va_end((++kinds, list));
  CHECK(kinds[-1] == 0);
  return sum;
}

static Triple MakeTriple(int a) {
  Triple t;
  t.a = a, t.b = a + 1, t.c = a + 2;
  return t;
}

/* Works on its own copy, so main can double twice to reach 29 * 4 = 116 and still find 29 in the
   original. */
static Large Doubled(Large large) {
  int i;
  for (i = 0; i < COUNT(large.values); i++) large.values[i] *= 2;
  return large;
}

/* The result's registers overlap the argument's. */
static long long Successor(int unused, long long a) { return a + 1; }
static long long Widened(int a) { return a; }
static long long Loaded(long long *p) { return *p; }
static int Pick(int a, int b) {
  if (b > 5) return b;
  return a - b;
}

static int Count(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l,
                 int m, int n, int o, int p, int q, int r, int s, int t, int u, long long v) {
  return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p + q + r + s + t + u + v;
}

static int (*Choose(int which))(int) { return which ? Id : 0; }

/* Without a parameter list the call promotes char to int and float to double, and the definition
   has to convert them back. */
static int OldStyle();

int main(void) {
  Tiny tiny = {{'a', 'b', 'c'}};
  Large large;
  double d = 0.25, *pd = &d;
  float f = 1.5f;
  long long big = 0x100000000LL;
  int i;

  CHECK(Narrow(-1, -2, 3, 4, 5, 6, 7, 200, -9, -10, 60000));
  CHECK(Straddling(1, 2, 3, 4, 5, 6, 7, 0x180000000LL, 8) == 0x300000024LL);
  CHECK(Split(1, 2, 3, 4, 5, 6, MakeTriple(7), tiny));
  CHECK(Floats(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4) == 3217);
  CHECK(Sum("idid", 1, *pd, 'a', f) == 99.75);
  CHECK(Sum("ddddd", 1.0, d, Half(5), *pd, 8.0) == 12);
  CHECK(Sum("iiiiiilt", 1, 1, 1, 1, 1, 1, big, MakeTriple(2)) == 4294967306.0);
  CHECK(OldStyle((char)-3, f) == 0);

  for (i = 0; i < COUNT(large.values); i++) large.values[i] = i;
  CHECK(Doubled(Doubled(large)).values[29] == 116 && large.values[29] == 29);
  /* The loop has left i at 30, so the first structure is chosen and its b is 2, not 6. */
  CHECK((i ? MakeTriple(1) : MakeTriple(5)).b == 2);

  CHECK(Successor(0, 0x1FFFFFFFFLL) == 0x200000000LL && Widened(-2) == -2 && Loaded(&big) == big);
  CHECK(Pick(10, 3) == 7 && Pick(10, 6) == 6);
  /* Results of earlier calls must survive the later ones: 6 - 4 * 11 is -38, and 0.5 * 4 + 1 is 3. */
  CHECK(Id(2) * Id(3) - Id(4) * (Id(5) + Id(6)) == -38 && Half(1) * Half(8) + Half(2) == 3);
  CHECK(Wide(big) / Wide(4) - (Wide(1) << Id(30)) == 0);
  CHECK(Choose(Id(1))(Id(4)) == 4);
  CHECK(Count(Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1),
              Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Id(1), Wide(100)) == 121);
  return FAILURES;
}

static int OldStyle(c, x)
char c;
float x;
{
  return (signed char)c + (int)(x * 2);
}
