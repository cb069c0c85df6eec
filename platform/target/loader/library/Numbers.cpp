// <math.h>, and the arithmetic and conversions of <stdlib.h>.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/target/loader/library/Service.h"

namespace {

// These pick the overload for double.
template <double (*kFunction)(double)>
double Unary(double x) {
  return kFunction(x);
}
template <double (*kFunction)(double, double)>
double Binary(double x, double y) {
  return kFunction(x, y);
}

double Ldexp(double x, int32_t exponent) { return std::ldexp(x, exponent); }

double Frexp(GuestMemory& memory, double x, Address exponentOut) {
  int exponent;
  // The fraction's magnitude is in [0.5, 1), or zero for zero: 8.0 gives 0.5 and stores the
  // exponent 4.
  double fraction = std::frexp(x, &exponent);
  memory.Store(exponentOut, exponent);
  return fraction;
}

double Modf(GuestMemory& memory, double x, Address wholeOut) {
  double whole;
  // Both parts carry the sign of x: -3.25 returns -0.25 and stores -3.0, as the eight bytes of a
  // double.
  double fraction = std::modf(x, &whole);
  memory.Store(wholeOut, std::bit_cast<uint64_t>(whole), sizeof whole);
  return fraction;
}

// Runs one of the host's conversions and tells the program where it stopped.
template <typename Convert, typename... Base>
auto Parse(GuestMemory& memory, Text text, Address endOut, Convert convert, Base... base) {
  char* end = const_cast<char*>(text.data());
  auto value = convert(text.data(), &end, base...);
  // The host's end pointer means nothing to the program, so its distance from the start is added
  // to the program's own address: "42abc" at 0x1000 stores 0x1002. If nothing converts, the
  // distance is 0. A null endOut asks for no end.
  if (endOut != 0) memory.Store(endOut, text.address + (end - text.data()));
  return value;
}

double Strtod(GuestMemory& memory, Text text, Address end) {
  return Parse(memory, text, end, strtod);
}

// strtol and strtoul read with room to spare, and then see whether the value fits.
int64_t Strtoll(GuestMemory& memory, Text text, Address end, int32_t base) {
  return Parse(memory, text, end, strtoll, base);
}

int32_t Strtol(GuestMemory& memory, Text text, Address end, int32_t base) {
  int64_t value = Strtoll(memory, text, end, base);
  // "3000000000" fits in 64 bits but not in 32, so it becomes 2147483647 with ERANGE. Text beyond
  // 64 bits arrives already saturated by strtoll and is clamped the same way.
  int64_t clamped = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
  if (clamped != value) errno = ERANGE;
  return clamped;
}

uint32_t Strtoul(GuestMemory& memory, Text text, Address end, int32_t base) {
  int64_t value = Strtoll(memory, text, end, base);
  // A minus sign is valid here and negates modulo 2^32, so "-1" returns 0xFFFFFFFF without an
  // error. Only a magnitude above UINT32_MAX is out of range.
  if (value >= -int64_t{UINT32_MAX} && value <= UINT32_MAX) return value;
  errno = ERANGE;
  return UINT32_MAX;
}

double Atof(Text text) { return std::atof(text.data()); }
int32_t Atol(GuestMemory& memory, Text text) { return Strtol(memory, text, 0, 10); }
// Widening first keeps the negation of INT32_MIN from overflowing: it gives 2147483648, which the
// unsigned result can hold.
uint32_t Abs(int32_t value) { return std::abs(int64_t{value}); }

int32_t Rand(Process& process) {
  // The whole state is kept, but only bits 16 to 30 are returned, so results run from 0 to 32767.
  // Seed 1 makes the state 1103527590 and returns 16838.
  process.randomSeed = process.randomSeed * 1103515245 + 12345;
  return process.randomSeed >> 16 & 0x7FFF;
}
void Srand(Process& process, uint32_t seed) { process.randomSeed = seed; }

// atoi and atol share one function, as do abs and labs, because both integer types are handled as
// 32 bits here.
constexpr Service kServices[] = {
    Offer<Unary<acos>>("acos"),
    Offer<Unary<asin>>("asin"),
    Offer<Unary<atan>>("atan"),
    Offer<Unary<cos>>("cos"),
    Offer<Unary<sin>>("sin"),
    Offer<Unary<tan>>("tan"),
    Offer<Unary<cosh>>("cosh"),
    Offer<Unary<sinh>>("sinh"),
    Offer<Unary<tanh>>("tanh"),
    Offer<Unary<exp>>("exp"),
    Offer<Unary<log>>("log"),
    Offer<Unary<log10>>("log10"),
    Offer<Unary<sqrt>>("sqrt"),
    Offer<Unary<ceil>>("ceil"),
    Offer<Unary<floor>>("floor"),
    Offer<Unary<fabs>>("fabs"),
    Offer<Binary<atan2>>("atan2"),
    Offer<Binary<pow>>("pow"),
    Offer<Binary<fmod>>("fmod"),
    Offer<Ldexp>("ldexp"),
    Offer<Frexp>("frexp"),
    Offer<Modf>("modf"),

    Offer<Strtod>("strtod"),
    Offer<Strtol>("strtol"),
    Offer<Strtoul>("strtoul"),
    Offer<Atof>("atof"),
    Offer<Atol>("atoi"),
    Offer<Atol>("atol"),
    Offer<Abs>("abs"),
    Offer<Abs>("labs"),
    Offer<Rand>("rand"),
    Offer<Srand>("srand"),
};

}  // namespace

std::span<const Service> NumberServices() { return kServices; }
