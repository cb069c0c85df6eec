// Class and function templates: members, defaults, deduction, friends and specialisations.
#include "check.h"

// Checks templates with values chosen so that a wrong instance, overload or default gives a wrong
// number. Stack counts its objects per instance in alive, Id gives the types under test different
// values, and the deduction functions return such a value to show what T became. Static
// initializers run before main(), which checks late first. Arguments() and Spellings() change
// static state and expect exact totals, so each can run only once.
template <class T, int N = 3>
class Stack {
 public:
  typedef T* iterator;
  struct Cursor {
    T* at;
    T Get() {
      T value = *at;
      return value;
    }
  };
  Stack();
  Stack(const T& first);
  ~Stack();
  void Push(const T& value);
  T& Top();
  const T& Top() const;
  inline int Size() const;
  iterator Begin();
  operator int() const;
  Stack<T, N>& operator+=(T value);
  void NeverUsed();
  friend int Capacity(const Stack&) { return N; }
  static int alive;

 private:
  T items[N];
  int count;
};
// Starts at 100 * N, so Stack<int> with one object shows 301 and Stack<Counted, 2> shows 201.
template <class T, int N> int Stack<T, N>::alive = 100 * N;
template <class T, int N> Stack<T, N>::Stack() : count(0) { ++alive; }
template <class T, int N> Stack<T, N>::Stack(const T& first) : count(0) { ++alive, Push(first); }
template <class T, int N> Stack<T, N>::~Stack() { --alive; }
// count goes on past M while the index wraps, so the oldest items are overwritten.
template <class U, int M> void Stack<U, M>::Push(const U& value) { items[count++ % M] = value; }
// Needs a count from 1 to N, since this index doesn't wrap.
template <class T, int N> T& Stack<T, N>::Top() { return items[count - 1]; }
// Gives the first item, not the last, so that a check can tell which overload ran.
template <class T, int N> const T& Stack<T, N>::Top() const { return items[0]; }
template <class T, int N> inline int Stack<T, N>::Size() const { return count; }
template <class T, int N> Stack<T, N>::iterator Stack<T, N>::Begin() { return items; }
template <class T, int N> Stack<T, N>::operator int() const { return -count; }
// Compiles only while nothing calls it: int has no nothing(), and a member's body is instantiated
// on use.
template <class T, int N> void Stack<T, N>::NeverUsed() { items[0].nothing(); }
template <class T, int N>
Stack<T, N>& Stack<T, N>::operator+=(T value) {
  Push(value);
  return *this;
}

// Gives Stack<Counted> generated members that Stack<int> lacks.
struct Counted {
  int n;
  Counted(int value = 0) : n(value) {}
  // Adds 1, so the 7 pushed later reads 8 and proves that this operator copied it.
  void operator=(const Counted& other) { n = other.n + 1; }
};

static void Members() {
  Stack<int> s(4);
  s += 5;
  const Stack<int, 3>& fixed = s;
  CHECK(s.Top() == 5 && fixed.Top() == 4 && s.Size() == 2 && *s.Begin() == 4 && (int)s == -2);
  Stack<Counted, 2> c;
  c.Push(7);
  CHECK(c.Top().n == 8 && c.Size() == 1 && Capacity(c) == 2 && Capacity(s) == 3);
  // The extra parentheses keep the comma of the template arguments from splitting the macro's
  // argument.
  CHECK((Stack<int>::alive == 301 && Stack<Counted, 2>::alive == 201));
  Stack<int>::Cursor cursor = {s.Begin()};
  CHECK(cursor.Get() == 4);
}

template <class T> struct Id { enum { kValue = 0 }; };
template <> struct Id<int> { enum { kValue = 1 }; };
template <> struct Id<const int> { enum { kValue = 2 }; };
template <> struct Id<int*> { enum { kValue = 3 }; };
template <> struct Id<const int*> { enum { kValue = 4 }; };
struct Id<char> { enum { kValue = 5 }; };

template <class T> struct Box { typedef T* Pointer; T value; };
// Later defaults use earlier parameters. For int, U and W are int* and X is const int: 3 * 100 + 3
// * 10 + 2 is 332.
template <class T, class U = T*, class W = Box<T>::Pointer, class X = const T>
struct Defaults { enum { kValue = Id<U>::kValue * 100 + Id<W>::kValue * 10 + Id<X>::kValue }; };
template <int N> struct Factorial { enum { kValue = N * Factorial<N - 1>::kValue }; };
template <> struct Factorial<0> { enum { kValue = 1 }; };
int global = 6;
int Seven() { return 7; }
// P and R both name global, and the order of evaluation is open: 6 + 6 + 7 or 7 + 6 + 7.
template <int* P, int& R, int (*F)()> struct Bound { static int Sum() { return *P + R++ + F(); } };

static void Arguments() {
  CHECK(Defaults<int>::kValue == 332 && Id<char>::kValue == 5 && Factorial<6>::kValue == 720);
  int sum = Bound<&global, global, Seven>::Sum();
  CHECK((sum == 19 || sum == 20) && global == 7);
}

// A const on the argument itself is dropped here, but a const behind a pointer stays part of T.
template <class T> int ByValue(T) { return Id<T>::kValue; }
template <class T> int ByPointer(T*) { return Id<T>::kValue; }
// The parameter supplies the const, so const int* and int* both make T int.
template <class T> int ByConstPointer(const T*) { return Id<T>::kValue; }
template <class T> int ByConstReference(const T&) { return Id<T>::kValue; }
template <class T> int Unbox(Box<T>&) { return Id<T>::kValue; }
template <class T> int Unbox(Box<Box<T> >&, int) { return -Id<T>::kValue; }
template <class T, int N> int Room(const Stack<T, N>&) { return N; }
template <class R, class A> R Apply(R (*function)(A), A argument) { return function(argument); }
template <class C, class M> M Field(const C& object, M C::*member) { return object.*member; }
template <class T> inline T Max(T a, T b) { return a < b ? b : a; }
// The defaults stand only in this declaration and serve the definition below: Add(0.5) is (0.5 +
// 2) * 1.
template <class T> T Add(T a, T b = 2, int scale = 1);
template <class T> T Add(T x, T y, int factor) { return (x + y) * factor; }
template <class T> T Add(T, T, int);
template <class T> int Pick(T) { return 0; }
template <> int Pick(char) { return 1; }
// Wins over the template for a long, as a plain function does on an equal match; for an int the
// template matches better.
int Pick(long) { return 2; }
struct Crate : Box<int*> {};
static double Half(int n) { return n / 2.0; }

static void Deduction() {
  int n = 0;
  const int fixed = 0;
  const int* pointer = &fixed;
  CHECK(ByValue(fixed) == 1 && ByValue(pointer) == 4 && ByPointer(pointer) == 2);
  CHECK(ByConstPointer(pointer) == 1 && ByConstPointer(&n) == 1 && ByConstPointer(&pointer) == 4);
  CHECK(ByConstReference(pointer) == 4 && ByConstReference(&n) == 3);
  Crate crate;
  Box<Box<int> > nested;
  Stack<char, 9> stack;
  CHECK(Unbox(crate) == 3 && Unbox(nested, 0) == -1 && Room(stack) == 9);
  CHECK(Apply(Half, 3) == 1.5 && Field(Counted(8), &Counted::n) == 8);
  CHECK(Max(1, 2) == 2 && Max(2.5, 1.0) == 2.5 && Add(0.5) == 2.5 && Add(1, 1, 3) == 6);
  CHECK(Pick(1) == 0 && Pick('c') == 1 && Pick(1L) == 2);
  short (*address)(short, short) = Max;
  CHECK(address(3, 4) == 4);
}

template <class T> class Secret;
template <class T> T Reveal(const Secret<T>& secret) { return secret.value; }
template <class T>
class Secret {
  T value;
  friend T Reveal(const Secret<T>&);

 public:
  Secret(T v) : value(v) {}
  virtual int Kind();
};
template <class T> int Secret<T>::Kind() { return sizeof(T); }
template <> int Secret<char>::Kind() { return -1; }

namespace inner {
int Offset() { return 100; }
template <class T> struct Shifted : Secret<T> {
  Shifted() : Secret<T>(1) {}
  // The qualified name makes this a direct call, not a virtual one, so it can't come back here:
  // 100 + 4 is 104.
  int Kind() { return Offset() + Secret<T>::Kind(); }
};
}

static void FriendsAndVirtuals() {
  Secret<short> s(3);
  Secret<char> c('c');
  inner::Shifted<long> shifted;
  Secret<long>* base = &shifted;
  CHECK(Reveal(s) == 3 && (&s)->Kind() == 2 && (&c)->Kind() == -1 && base->Kind() == 104);
}

// Late<char> is first named by a function that only the static initializer calls.
template <class T> struct Late { static int value; };
template <class T> int Late<T>::value = Seven();
template <class T> int* AddressOfLate(T) { return &Late<T>::value; }
static int* late = AddressOfLate('c');

// One argument spelled twice names one instance; an argument that differs in a pointer, a
// qualifier or a type it is made of names another.
template <class T> struct Tally { static int count; };
template <class T> int Tally<T>::count;
struct Node { int Twice(int n) { return 2 * n; } };

static void Spellings() {
  ++Tally<int[3]>::count, ++Tally<int[]>::count;  // an unknown bound matches every other
  ++Tally<const char* const*>::count, ++Tally<const char* const*>::count;
  ++Tally<int (*)(int)>::count, ++Tally<int (*)(int)>::count;
  ++Tally<int (Node::*)(int)>::count, ++Tally<int (Node::*)(int)>::count;
  ++Tally<Stack<int>**>::count, ++Tally<Stack<int, 3>**>::count;
  CHECK(Tally<int[3]>::count == 2 && Tally<const char* const*>::count == 2);
  CHECK(Tally<int (*)(int)>::count == 2 && Tally<int (Node::*)(int)>::count == 2);
  CHECK(Tally<Stack<int>**>::count == 2 && Tally<Stack<int>*>::count == 0);
  // These types differ from the ones counted above, and 0 shows that none of them shares a counter
  // with those.
  CHECK(Tally<int[3][3]>::count == 0 && Tally<int*>::count == 0 && Tally<int>::count == 0);
  CHECK(Tally<const char**>::count == 0 && Tally<char* const*>::count == 0);
  CHECK(Tally<int (*)(long)>::count == 0 && Tally<long (*)(int)>::count == 0);
  CHECK((Tally<int (&)(int)>::count == 0 && Tally<Stack<int, 4>**>::count == 0));
}

int main() {
  // Reads 7 only if naming Late<char> in an initializer also got its value defined and
  // initialized.
  CHECK(*late == 7);
  Members();
  Arguments();
  Deduction();
  FriendsAndVirtuals();
  Spellings();
  return FAILURES;
}
