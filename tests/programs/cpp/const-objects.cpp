// A const object whose value is known is read as a constant, and is still an object: a reference
// to const binds to it, wherever the reference is.
#include "check.h"

// Binds references to constants in many places and compares addresses, so a reference to a
// temporary copy is told apart from one to the object itself. References covers expressions that
// must keep the identity of the object. Values covers template arguments, arithmetic and
// conversions, where a new object is expected, and uses that need a constant known at compile
// time.
const int k = 5;
const int other = 6;
static const double real = 2.5;
namespace Space { const int inSpace = 7; }
enum Color { red, green };
const Color color = green;
char* const pointer = (char*)0;

struct Holder {
  static const int member = 8;
  // The reference is stored, not the value, so the object it names must outlive the Holder.
  const int& r;
  Holder(const int& r) : r(r) {}
  // Compares inside the constructor, so the binding is also tested for a Holder made by new and
  // deleted at once.
  Holder(const int* p, const int& r) : r(r) { CHECK(&r == p); }
};
const int Holder::member;

struct Aggregate {
  const int& r;
};

struct Box {
  // Compares with the address of k itself, so an equal value held elsewhere gives false.
  bool operator==(const int& r) const { return &r == &k; }
  bool operator()(const int& r, const int* p) const { return &r == p; }
};

static bool Same(const int& r, const int* p) { return &r == p; }
static bool SameReal(const double& r, const double* p) { return &r == p; }
static bool SameColor(const Color& r, const Color* p) { return &r == p; }
static bool SamePointer(char* const& r, char* const* p) { return &r == p; }
// The default argument binds to k at the call, as if k had been written there.
static bool ByDefault(const int* p, const int& r = k) { return &r == p; }
template <class T> bool Deduced(const T& r, const T* p) { return &r == p; }
static const int& Pass(const int& r) { return r; }
static const int& Get() { return k; }
static const int& Choose(bool which) { return which ? k : other; }

static void References() {
  const int local = 9;
  static const int staticLocal = 10;
  CHECK(Same(k, &k) && Same(Space::inSpace, &Space::inSpace) && Same(Holder::member, &Holder::member));
  CHECK(Same(local, &local) && Same(staticLocal, &staticLocal) && Same((k), &k));
  CHECK(SameReal(real, &real) && SameColor(color, &color) && SamePointer(pointer, &pointer));
  CHECK(ByDefault(&k) && Deduced(k, &k) && Deduced(real, &real) && &Pass(k) == &k);
  CHECK(&Get() == &k && &Choose(true) == &k && &Choose(false) == &other);
  CHECK(&Holder(k).r == &k);
  Holder holder(&k, k);
  delete new Holder(&local, local);
  Box box;
  CHECK(box == k && box(k, &k));
  Aggregate aggregate = {k};
  CHECK(&aggregate.r == &k);
  const int& bound = k;
  // Both choices are const int objects, so the conditional yields one of them and not a copy.
  const int& chosen = local == 9 ? k : other;
  CHECK(&bound == &k && &chosen == &k);
  int counter = 0;
  // The left side must still run once, and the result is the object on the right, so counter ends
  // at 1.
  const int& afterComma = (++counter, other);
  CHECK(&afterComma == &other && Same((0, k), &k) && &(counter, k) == &k && counter == 1);
}

// A template argument is a value, whichever object it was read from.
template <int N> struct Argument {
  // N is a plain value, here 5, so r binds to a temporary and its address differs from that of k.
  static bool Passed() { return Same(N, &k); }
  static bool Bound() {
    const int& r = N;
    return &r == &k;
  }
  bool ByDefault(const int& r = N) { return &r == &k; }
};
template <int N> struct Tag {};
template <int N> bool Deduced(Tag<N>) { return Same(N, &k); }

// A value that was computed from the constant is an object of its own.
static void Values() {
  CHECK(!Argument<k>::Passed() && !Argument<k>::Bound() && !Argument<k>().ByDefault());
  CHECK(!Deduced(Tag<k>()));
  CHECK(!Same(k + 0, &k) && !Same(+k, &k) && !Same(-(-k), &k));
  // The literal 1 makes the conditional a value rather than an object. Passing color as an int
  // also needs a converted temporary.
  CHECK(!Same(true ? k : 1, &k) && !SameReal(real * 1.0, &real) && !Same(color, (int*)&color));
  // The types differ, so the reference binds to a new int, with 2.5 truncated to 2.
  const int& converted = real;
  CHECK(converted == 2);
  // An array bound and a case label need constants: k gives 5 elements, and k - 2 matches the 3.
  int array[k];
  CHECK(sizeof array == 5 * sizeof(int));
  switch (3) {
    case k - 2: break;
    default: CHECK(0);
  }
}

int main() {
  References();
  Values();
  return FAILURES;
}
