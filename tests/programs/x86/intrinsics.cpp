// The functions that become instructions agree with the library's, which a pointer still reaches.
// TARGETS: x86
#include <math.h>
#include <string.h>

#include "check.h"

extern "C" void *_alloca(size_t size);

static int Near(double a, double b) { return a - b < 1e-9 && b - a < 1e-9; }

#define AGREES(function, x)                           \
  {                                                   \
    double (*volatile library)(double) = function;    \
    CHECK(Near(function(x), library(x)));             \
  }

static double Same(double x) { return x; }

static void Mathematics(double x) {
  AGREES(sin, x) AGREES(cos, x) AGREES(tan, x) AGREES(atan, x) AGREES(asin, x) AGREES(acos, x)
  AGREES(exp, 5 * x) AGREES(log, x + 2) AGREES(log10, x + 2) AGREES(fabs, x)
  double (*volatile library)(double, double) = atan2;
  CHECK(Near(atan2(x, -2), library(x, -2)) && Near(atan2(x, Same(3)), library(x, 3)));
  // An unused result must leave the x87 stack, and a deep one must fit.
  sin(x);
  CHECK(Near(x + (x + (x + (x + (x + (x + (x + (x + asin(x)))))))), 8 * x + Same(asin(x))));
}

static char buffer[64], other[8];

static char *Reset() {
  for (int i = 0; i < COUNT(buffer); ++i) buffer[i] = i;
  return buffer;
}

// Whether exactly `count` bytes have moved.
static int Moved(int to, int from, int count) {
  for (int i = 0; i < COUNT(buffer); ++i) {
    if (buffer[i] != (i >= to && i < to + count ? i - to + from : i)) return 0;
  }
  return 1;
}

#define COPIES(count)                                                                 \
  CHECK(memcpy(Reset() + 32, buffer, count) == buffer + 32 && Moved(32, 0, count));   \
  CHECK(memmove(Reset() + 1, buffer, count) == buffer + 1 && Moved(1, 0, count));     \
  CHECK(memmove(Reset(), buffer + 3, count) == buffer && Moved(0, 3, count));

static void Copies(int count) {
  COPIES(0) COPIES(3) COPIES(28) COPIES(29) COPIES(31) COPIES(count)
  memcpy(Reset() + 20, memcpy(other, "abcdefg", 8), count);
  CHECK(strcmp(buffer + 20, "abcdefg") == 0);
}

static int Fill(int before, void *block, int size, double after) {
  memset(block, -1, size);
  return before + (int)after;
}

// A frame of 4096 bytes or more comes from __stack_alloc, which keeps `this` in ECX.
struct Roomy {
  int Sum(int at);
  int value;
};

#pragma dont_inline on
int Roomy::Sum(int at) {
  char room[5000];
  memset(room, 1, sizeof room);
  return value + room[at];
}
#pragma dont_inline reset

static void Stack(int size) {
  Roomy roomy = {41};
  CHECK(roomy.Sum(4999) == 42);
  char *first = (char *)memset(_alloca(size), 1, size);
  char *second = (char *)memset(_alloca(5000), 2, 5000);
  CHECK(Fill(Fill(1, _alloca(size), size, 2), _alloca(40), 40, 4) + size == 7 + size);
  CHECK(first[0] == 1 && first[size - 1] == 1 && second[0] == 2 && second[4999] == 2);
}

// These only share a name with an intrinsic.
struct Complex { double re, im; };
double sin(Complex c) { return c.im; }
struct Logger { double log(double x) { return x + 1; } };
namespace mine { double exp(double x) { return x + 2; } }

int main() {
  for (double x = -0.95; x < 1; x += 0.1) Mathematics(x);
  volatile double huge = 1e30;
  CHECK(Near(sin(huge) * sin(huge) + cos(huge) * cos(huge), 1));
  CHECK(exp(-1 / Same(0)) == 0 && exp(1 / Same(0)) > huge);
  Copies(8);
  Stack(13);

  Complex c = {1, 2};
  Logger logger;
  CHECK(sin(c) == 2 && logger.log(1) == 2 && mine::exp(1) == 3);
  return FAILURES;
}
