/*
 * Checks the decoder of mangled C++ names against a table of names and their expected texts. The
 * same table then supplies the raw material for randomly damaged names. Other tests cover
 * malformed names, which must come back unchanged, and buffers too small for the result.
 */
#include "common/support/CDemangle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Either decoder can be passed, as both take a name, a buffer and its size. The buffer has room
// for the longest name used here, so nothing is cut.
std::string Demangled(std::string_view name, decltype(CDemangle_Name) decode = CDemangle_Name) {
  std::vector<char> buffer(4096);
  decode(name, buffer.data(), buffer.size());
  return buffer.data();
}

// A class's number counts its characters, arguments included, as in 7List<i>. The last two entries
// differ only in that number: the class text has 24 characters, so 23 doesn't fit and the name
// stays as it is.
constexpr std::pair<std::string_view, std::string_view> kNames[] = {
    {"foo__3BarFi", "Bar::foo(int)"},
    {".f__FiPc", "f(int,char*)"},
    {"_#f__Fv", "f()"},
    {"x__3Foo", "Foo::x"},
    {"g__Q21A1BCVFde", "A::B::g(double,...) const volatile"},
    {"__x___Fe", "__x_(...)"},
    {"__ct__3BarFv", "Bar::Bar()"},
    {"__dt__Q23Foo3BarFv", "Foo::Bar::~Bar()"},
    {"__ct__7List<i>FRC7List<i>", "List<int>::List(const List<int>&)"},
    {"__dt", "destructor declaration"},
    {"__pl__FRC7ComplexRC7Complex", "operator +(const Complex&,const Complex&)"},
    {"__aad__1AFi", "A::operator &=(int)"},
    {"__opPCc__3FooCFv", "Foo::operator const char*() const"},
    {"__open__Fi", "__open(int)"},
    {"__assert__Fi", "__assert(int)"},
    {"__vt__1C", "C::__vt"},
    {"f__FbScUcwUsUlxUxfDr",
     "f(bool,signed char,unsigned char,wchar_t,unsigned short,unsigned long,long long,"
     "unsigned long long,float,short double,long double)"},
    {"f__FPCPCc", "f(const char* const*)"},
    {"f__FPFiPce_Pv", "f(void* (*)(int, char*, ...))"},
    {"f__FRA3_A4_iPFv_v", "f(int (&)[3][4],void (*)())"},
    {"f__FM1AiM1AFi_v", "f(int A::*,void (A::*)(int))"},
    {"f__FPstructenumi", "f(struct*,enum,int)"},
    {"n__23A<4B<c>,10,-1,&v__1N,=7>", "n__23A<4B<c>,10,-1,&v__1N,=7>"},
    {"n__24A<4B<c>,10,-1,&v__1N,=7>", "A<B<char>, 10, -1, &v__1N, 7>::n"},
};

TEST(CDemangle, DecodesEveryForm) {
  for (auto [name, text] : kNames) EXPECT_EQ(Demangled(name), text);
  EXPECT_EQ(Demangled("Q21A4B<i>", CDemangle_ClassName), "A::B<int>");
  EXPECT_EQ(Demangled("Queue<Pc,3>", CDemangle_ClassName), "Queue<char*, 3>");
  EXPECT_EQ(Demangled("Queue<z>", CDemangle_ClassName), "Queue<z>");
}

// Some lengths promise more than follows, as in f__9A. The 20-digit one is 2^64 + 1, which would
// wrap to 1 in 64 bits and then fit the A.
TEST(CDemangle, CopiesWhatIsMalformed) {
  const std::string names[] = {"main",
                               "__",
                               "f__",
                               "f__F",
                               "f__Fz",
                               "f__9A",
                               "f__Q01A",
                               "f__Q21A",
                               "__ct__Fv",
                               "f__FPFi",
                               "f__FA3i",
                               "f__3A<i",
                               "f__Fei",
                               "f__18446744073709551617A",
                               "f__F" + std::string(300, 'P') + "i",
                               std::string(256, 'n') + "__Fv"};
  for (const std::string& name : names) EXPECT_EQ(Demangled(name), name);
}

TEST(CDemangle, CutsToTheBuffer) {
  char buffer[] = "########";
  CDemangle_Name("foo__3BarFi", buffer, 0);
  EXPECT_STREQ(buffer, "########");
  // A size of 7 leaves six characters and the terminator, and the byte after them must stay
  // untouched.
  CDemangle_Name("foo__3BarFi", buffer, 7);
  EXPECT_STREQ(buffer, "Bar::f");
  EXPECT_EQ(buffer[7], '#');
}

TEST(CDemangle, SurvivesDamagedNames) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(1);
  constexpr std::string_view kAlphabet = "_0129QPRMAFCe<>,&=iv";
  for (int round = 0; round < 200; ++round) {
    for (auto [original, text] : kNames) {
      // Drops up to two characters from the end. The shortest name has four, so the modulo below
      // never divides by zero.
      std::vector<char> name(original.begin(), original.end() - random() % 3);
      name[random() % name.size()] = kAlphabet[random() % kAlphabet.size()];
      // The name is passed without a terminator, so the decoder has to go by its length.
      EXPECT_FALSE(Demangled({name.data(), name.size()}).empty());
    }
  }
}

}  // namespace
