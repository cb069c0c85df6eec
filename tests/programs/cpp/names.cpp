// Each way of naming something reaches the right object or function.
#include "check.h"

namespace A {
int value = 1;
int Pick(int) { return 1; }
namespace Inner { extern int value; int Sum(); }
}
// The initializer is looked up from inside A::Inner, so Pick is A's without a prefix and value
// starts at 1 + 1 = 2. Sum then adds A's 1 to it.
int A::Inner::value = Pick(0) + 1;
int A::Inner::Sum() { return value + A::value; }
namespace B {
// The using declaration below adds A's Pick to this one as an overload: a plain 0 takes the int
// version and 'c' this one.
int Pick(char) { return 2; }
using A::Pick;
using A::value;
}
int value = 10;
namespace { int hidden = 4; }

struct Base {
  static int count;
  // The -1 wraps to 255 in an unsigned char. Base::count below is computed as int and reaches 256.
  static const unsigned char kByte = -1;
  int member;
  int Get(int) { return member; }
};
int Base::count = kByte + 1;
struct Pad { int pad; };
// Base is private, so outside code reaches Get and member through the using declarations. They
// also keep Base's Get(int) from being hidden by Get(char).
struct Derived : Pad, private Base {
  using Base::Get;
  using Base::member;
  int Get(char) { return -member; }
};
struct Left : Base {};
struct Right : Base {};
// Holds two separate Base objects, so member must be qualified. Inherited is another name for
// Right.
struct Both : Left, Right { typedef Right Inherited; };

static union { long word; unsigned char bytes[4]; };
static int Private(int x) { return x + 1; }
inline int Twice(int x) { return 2 * x; }
int Defaults(int a, int b = 2);
// Adds a default for a to the one already given for b, so a call without arguments gives 10 * 1 +
// 2 = 12.
int Defaults(int a = 1, int b) { return 10 * a + b; }

static void NameSpaces() {
  CHECK(A::Inner::Sum() == 3 && B::Pick(0) == 1 && B::Pick('c') == 2);
  // Writes A's own variable through the using declaration. The global value is a different one and
  // stays 10.
  B::value = 5;
  CHECK(A::value == 5 && ::value == 10 && hidden == 4);
}

static void Members() {
  const unsigned char* byte = &Base::kByte;
  CHECK(Base::count == 256 && *byte == 255);
  Derived derived;
  derived.pad = 1;
  derived.member = 7;
  CHECK(derived.Get(0) == 7 && derived.Get('c') == -7 && derived.pad == 1);
  Both both;
  both.Left::member = 1;
  both.Inherited::member = 2;
  CHECK(both.Left::Get(0) == 1 && both.Right::Get(0) == 2);
}

static void Blocks() {
  // Declares the functions again within the block. The names must still reach the definitions at
  // file level, one static and one inline.
  int Private(int), Twice(int);
  CHECK(Private(1) == 2 && Twice(4) == 8 && Defaults() == 12);
  union { short half[2]; long whole; };
  // The bytes are equal, so the checks hold in either byte order.
  whole = word = 0x01010101;
  CHECK(half[1] == 0x0101 && bytes[3] == 1);
}

int main() {
  NameSpaces();
  Members();
  Blocks();
  return FAILURES;
}
