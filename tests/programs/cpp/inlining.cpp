// An expanded call must behave as the call did, whatever becomes of its arguments and returns.
#include "check.h"

struct Pair { int first, second; };
struct Big { int a[5]; };
int global, calls;
// Counts its runs, which shows whether an argument was evaluated exactly once, even where the
// callee ignores it as ignore does.
int counted(int value) { ++calls; return value; }

inline int square(int a) { return a * a; }
inline int ignore(int) { return 1; }
// Changes its own copy, so the caller's variable must keep its value after expansion.
inline int bump(int a) { a++; return a; }
// The value must be fetched before the store, since target may point at the very variable that was
// passed. With global at 0 the call returns 0, not 50.
inline int afterStore(int value, int *target) { *target = 50; return value; }
inline int throughReference(int value, int &target) { target = 60; return value; }
inline int ratio(int a, int b) { return b ? a / b : -1; }
// The argument must still be converted to the parameter's type: 200 becomes 200 - 256 = -56.
inline int narrow(signed char c) { return c; }
// Adds the first and last byte in memory, so 0x01000002 gives 3 in either byte order.
inline int lowByte(unsigned u) { return *(unsigned char *)&u + *((unsigned char *)&u + 3); }
inline int firstOf(Pair p) { return p.first; }
// Increments a member of its own copy: {1, 2} gives 1 + 3 = 4 and the caller's second stays 2.
inline int sumOf(Pair p) { p.second++; return p.first + p.second; }
inline Pair swapped(Pair p) { Pair result = {p.second, p.first}; return result; }
inline Big filled(int v) { Big b; for (int i = 0; i < 5; i++) b.a[i] = v + i; return b; }
inline int &larger(int &a, int &b) { return a > b ? a : b; }
inline int sign(int v) { if (v < 0) return -1; if (v > 0) return 1; return 0; }
inline int clamp(int v) { if (v > 9) v = 9; return v; }
inline void store(int *p, int v) { if (!p) return; *p = v; }
// Case 1 falls through to the default, so pick(1) returns 6.
inline int pick(int v) { switch (v) { case 0: return 5; case 1: v += 5; default: break; } return v; }
inline int factorial(int n) { return n < 2 ? 1 : n * factorial(n - 1); }
inline int ticket() { static int next; return ++next; }
int serial;
// The increment is complete at the comma, so two calls give 1 and 2 in some order and the sum is 3
// either way.
inline int nextSerial() { return serial++, serial; }
inline int nextOdd() { return (serial++, serial) * 2 + 1; }
inline int later(int);
// Compiled while later is only declared, so it must work whether or not the body can be expanded
// here.
int callsEarly(int v) { return later(v); }
inline int later(int v) { return v + 1; }
// Taking the addresses requires real functions to exist besides the expanded copies.
int (*const table[])(int) = {square, sign};
int signOf(int v) { return sign(v); }
int clamped(int v) { return clamp(v); }

#pragma always_inline on
// The two functions call each other, so expansion has to stop at some depth and leave a call. The
// result must not depend on where: 10 steps down to 0 in isEven and gives 1.
inline int isOdd(int n);
inline int isEven(int n) { return n == 0 ? 1 : isOdd(n - 1); }
inline int isOdd(int n) { return n == 0 ? 0 : isEven(n - 1); }
int evenTen() { return isEven(10); }
#pragma always_inline off

#pragma dont_reuse_strings on
// The difference holds only if s and p point into the same literal. Since equal strings are not
// shared here, the argument must not be repeated for each use of s.
inline int length(const char *s) { const char *p = s; while (*p) p++; return p - s; }
int lengthOfLiteral() { return length("four"); }
#pragma dont_reuse_strings off

int main() {
  CHECK(square(counted(3)) == 9 && ignore(counted(0)) == 1 && calls == 2);
  int i = 1, a[2] = {3, 4}, *p = a;
  CHECK(bump(i) == 2 && i == 1);
  CHECK(afterStore(global, &global) == 0 && afterStore(*p, p) == 3 && afterStore(a[1], a + 1) == 4);
  int j = 2, k = 3;
  CHECK(afterStore(j, &j) == 2 && throughReference(k, i ? k : j) == 3 && k == 60);
  CHECK(ratio(7, 0) == -1 && ratio(7, 2) == 3 && narrow(200) == -56 && lowByte(0x01000002) == 3);

  Pair pair = {1, 2};
  CHECK(firstOf(pair) == 1 && sumOf(pair) == 4 && pair.second == 2);
  pair = swapped(pair);
  CHECK(pair.first == 2 && pair.second == 1 && swapped(swapped(pair)).first == 2);
  CHECK(filled(10).a[4] + filled(20).a[0] == 34);
  // The result is an lvalue. j is 50 after the earlier store and i is 1, so j is the one cleared.
  larger(i, j) = 0;
  CHECK(j == 0);

  // The terms are -1, 10 * 1, 100 * 0 and 6 * 6, which makes 45.
  int total = sign(-5) + 10 * sign(counted(7)) + 100 * sign(sign(0)) + square(pick(1));
  CHECK(total == 45 && calls == 3);
  // i is 1, so neither this call of counted nor the one below may run, and calls stays at 3.
  if (i == 0 && sign(counted(1))) total = 0;
  total = i ? total : sign(counted(1));
  CHECK(total == 45 && calls == 3);
  // store returns early on the null pointer, so total is written once, when i is 4. The loop ends
  // at 10, where clamp gives 9.
  for (i = 0; clamp(i) < 9; i += 2) store(i == 4 ? &total : 0, i);
  CHECK(i == 10 && total == 4);
  switch (clamp(i)) { case 9: break; default: CHECK(!"the switch sees the result"); }
  CHECK(signOf(-3) == -1 && clamped(12) == 9 && pick(0) == 5);

  CHECK(factorial(10) == 3628800 && evenTen() == 1 && lengthOfLiteral() == 4);
  CHECK(ticket() == 1 && ticket() == 2);
  CHECK(nextSerial() + nextSerial() == 3 && nextOdd() + nextOdd() == 16);
  // i + 0 is a value and not i itself, so the reference must bind to a temporary with its own
  // address.
  const int &sum = i + 0;
  CHECK(&sum != &i);
  CHECK(callsEarly(1) == 2 && table[0](5) == 25 && table[1](5) == 1);
  return FAILURES;
}
