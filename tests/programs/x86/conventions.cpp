// Every convention, with and without a hidden result, through every kind of call. A callee that
// pops the wrong number of bytes moves the stack pointer.
// TARGETS: x86
#include <stdarg.h>

#include "check.h"

// Calls functions, member functions and pointers to both under several calling conventions and
// checks the values that arrive and come back. FUNCTIONS and MEMBERS each generate callees and a
// function that calls them, which reads the stack pointer before the calls and compares it after
// them, so a wrong pop shows even if the results are right. StackPointer reads esp inside its own
// call, which shifts both readings alike.
static asm char *StackPointer() {
  mov eax, esp
  ret
}

// Twelve bytes are too many to return in registers, so the caller passes the address for the
// result as a hidden argument.
struct Triple { int a, b, c; };
// Seven bytes take eight on the stack, and a callee that pops its arguments has to count them so.
struct Odd { char bytes[7]; };

static Triple MakeTriple(int a, int b, int c) {
  Triple t;
  t.a = a;
  t.b = b;
  t.c = c;
  return t;
}
static int Is(Triple t, int a, int b, int c) { return t.a == a && t.b == b && t.c == c; }

// The direct call adds -1 + 300 + 1 + 2 + 5 + 0.75 = 307.75, where 5 is the high half of wide. In
// the nested calls the inner result {2, 3, 5} is an argument of the outer, which gives {1, 2, 5}.
#define FUNCTIONS(convention, name)                                                          \
  double convention name(char c, short s, Odd odd, long long wide, float f, double d) {      \
    return c + s + odd.bytes[0] + odd.bytes[6] + (wide >> 32) + f + d;                       \
  }                                                                                          \
  Triple convention name##Triple(int a, Triple t) { return MakeTriple(a, t.a, t.c); }        \
  static void Call##name() {                                                                 \
    double (convention *pointer)(char, short, Odd, long long, float, double) = name;         \
    Odd odd = {{1, 0, 0, 0, 0, 0, 2}};                                                       \
    char *before = StackPointer();                                                           \
    CHECK(name(-1, 300, odd, 5LL << 32, 0.5f, 0.25) == 307.75);                              \
    CHECK(pointer(1, -300, odd, -1, 0.5f, 0.25) == -296.25);                                 \
    CHECK(Is(name##Triple(1, name##Triple(2, MakeTriple(3, 4, 5))), 1, 2, 5));               \
    CHECK(StackPointer() == before);                                                         \
  }
// Here the caller removes the arguments. In the next two the callee does, and __fastcall also
// passes the first ones that fit in ecx and edx.
FUNCTIONS(__cdecl, Plain)
FUNCTIONS(__stdcall, Standard)
FUNCTIONS(__fastcall, Fast)

struct First {
  // The virtual function gives First a table pointer; with the int it puts the second base 8 bytes
  // into the derived object, so this needs adjusting.
  virtual int Filler() { return 0; }
  int first;
};

// Derived calls reach the members of Base through a thunk, or with an adjusted member pointer.
#define MEMBERS(convention, Base, Derived)                                                   \
  struct Base {                                                                              \
    int convention Add(int x) { return value + x; }                                          \
    Triple convention With(int x, int y) { return MakeTriple(value, x, y); }                 \
    virtual int convention Scale(int x) { return -x; }                                       \
    virtual Triple convention Both(int x) { return MakeTriple(x, x, x); }                    \
    static int convention Twice(int x) { return 2 * x; }                                     \
    int value;                                                                               \
  };                                                                                         \
  struct Derived : First, Base {                                                             \
    int convention Scale(int x) { return first * x; }                                        \
    Triple convention Both(int x) { return MakeTriple(first, value, x); }                    \
  };                                                                                         \
  static void Call##Derived(Derived *object, Base *base) {                                   \
    typedef int convention Scalar(int);                                                      \
    int (convention Derived::*scalar)(int) = &Base::Add;                                     \
    Triple (convention Derived::*with)(int, int) = &Base::With;                              \
    Triple (convention Base::*both)(int) = &Base::Both;                                      \
    Scalar *twice = Base::Twice;                                                             \
    char *before = StackPointer();                                                           \
    object->first = 3;                                                                       \
    object->value = 10;                                                                      \
    CHECK(object->Add(1) == 11 && Is(object->With(1, 2), 10, 1, 2));                         \
    CHECK(base->Scale(2) == 6 && base->Base::Scale(2) == -2 && twice(4) == 8);               \
    CHECK(Is(base->Both(7), 3, 10, 7));                                                      \
    CHECK((object->*scalar)(5) == 15 && Is((object->*with)(4, 5), 10, 4, 5));                \
    scalar = &Base::Scale;                                                                   \
    CHECK((object->*scalar)(5) == 15 && Is((base->*both)(8), 3, 10, 8));                     \
    CHECK(StackPointer() == before);                                                         \
  }
// Both pointers name one object with first 3 and value 10. base->Scale(2) reaches the override and
// gives 6, the qualified call gives -2, and a member pointer to the virtual Scale gives 3 * 5 =
// 15.
MEMBERS(__cdecl, PlainBase, PlainDerived)
MEMBERS(__stdcall, StandardBase, StandardDerived)

struct Summer {
  // A callee with variable arguments can't know how many bytes to pop, so the caller removes them
  // despite __stdcall.
  int __stdcall Sum(int count, ...) {
    va_list list;
    va_start(list, count);
    while (count--) total += va_arg(list, int);
    va_end(list);
    return total;
  }
  int total;
};

// Without a prologue, esp still points to the return address and the arguments follow at 4 and 8.
// ret 8 pops both, as __stdcall requires.
__declspec(naked) int __stdcall Subtract(int, int) {
  mov eax, [esp + 4]
  sub eax, [esp + 8]
  ret 8
}

int main() {
  CallPlain();
  CallStandard();
  CallFast();
  PlainDerived plain;
  CallPlainDerived(&plain, &plain);
  StandardDerived standard;
  CallStandardDerived(&standard, &standard);

  Summer summer;
  // Sum adds to total without clearing it, so it must be set first: 1 + 10 + 20 + 30 = 61.
  summer.total = 1;
  CHECK(summer.Sum(3, 10, 20, 30) == 61);
  CHECK(Subtract(9, 4) == 5);
  return FAILURES;
}
