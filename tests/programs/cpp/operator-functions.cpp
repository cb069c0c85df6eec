// Calls that the source doesn't spell out: operator functions, conversion functions, converting
// constructors and default arguments. Every object that they make is destroyed again.
#include "check.h"

// Checks operators and conversions with small values whose results show which function was called.
// Both constructors of Number raise live and the destructor lowers it, so a temporary that isn't
// destroyed shows at the end of Operators(), where only a and b exist, or in main(), where nothing
// is left.
static int live;

struct Number {
  Number(int n = 0) : value(n) { ++live; }
  Number(const Number& other) : value(other.value) { ++live; }
  ~Number() { --live; }
  Number operator-() const { return -value; }
  Number& operator+=(const Number& other) {
    value += other.value;
    return *this;
  }
  Number& operator++() { return *this += 1; }
  Number operator++(int) {
    Number old = *this;
    ++*this;
    return old;
  }
  int operator()(int a, int b = 10) const { return value * a + b; }
  int operator,(int) const { return -1; }
  int value;
};

// The left operand is a copy, so += changes that and not the caller's object.
static Number operator+(Number a, const Number& b) { return a += b; }
static int operator==(const Number& a, const Number& b) { return a.value == b.value; }

// The default is built anew for each call, so raising it gives 5 both times.
static int Spoiled(Number n = 4) { return (++n).value; }

static void Operators() {
  Number a(1), b = 2;
  CHECK(a + b == 3 && 10 + a == 11 && -a + -b == -3 && a == 1);
  CHECK(a++ == 1 && ++a == 3 && (a += b) == 5);
  // a is 5 by now: 5 * 2 + 10 is 20, and 5 * 2 + 1 is 11.
  CHECK(a(2) == 20 && a(2, 1) == 11 && (a, 7) == -1);
  CHECK(Spoiled() == 5 && Spoiled() == 5 && Spoiled(b) == 3 && b == 2);
  CHECK((a.value ? a : b).value == 5 && (a.value ? Number(7) : b).value == 7);
  CHECK(live == 2);
}

struct Handle {
  Number* operator->() const { return target; }
  operator Number*() const { return target; }
  Number* target;
};

// An arrow on Outer gives a Handle, whose own arrow is then applied to reach the Number.
struct Outer {
  Handle operator->() { return handle; }
  Handle handle;
};

struct Pad {
  int pad;
};

struct Half {
  operator double() const { return value; }
  double value;
};

// Pad comes first, so the conversion function of Half needs its object pointer moved to the second
// base.
struct Padded : Pad, Half {};

struct Cell {
  operator int&() { return value; }
  int value;
};

static void Conversions() {
  Number numbers[2];
  numbers[1] = 8;
  Handle none = {0};
  Outer outer = {{numbers}};
  CHECK(outer->value == 0 && outer.handle[1] == 8 && (outer.handle + 1)->value == 8);
  CHECK(!none && none == 0 && outer.handle && (none || outer.handle) && (none ? 1 : 2) == 2);

  Padded half;
  half.value = 0.5;
  int i = 6;
  CHECK(half * 4 == 2 && -half < 0 && half + half == 1 && (i *= half) == 3 && int(half) == 0);

  Cell cell = {1};
  int& inside = cell;
  inside = 3;
  CHECK(cell.value == 3 && (cell << 2) == 12 && ~cell == -4);
}

static int Step(int& counter) { return ++counter; }
static long Which(long) { return 1; }
static long Which(char*) { return 2; }
// A reference to an array keeps its size, so 12 bytes are added to 1 + 2 + 3.
static int Sum(int (&row)[3]) { return row[0] + row[1] + row[2] + sizeof row; }
static int Through(int (&function)(int&), int n) { return function(n); }

static void Functions() {
  // The pointer's type picks the overload; the 0 passed later is then a null pointer.
  long (*chosen)(char*) = Which;
  int row[3] = {1, 2, 3};
  CHECK(chosen(0) == 2 && Sum(row) == 18 && Through(Step, 4) == 5);
}

int main() {
  Operators();
  Conversions();
  Functions();
  CHECK(live == 0);
  return FAILURES;
}
