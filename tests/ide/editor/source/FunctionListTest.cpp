// The function scanner's languages and options, and the line-end helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"

namespace {

// Joins the entries' names with "|" in list order and adds "*" to one that holds the caret. A
// negative count becomes "none", which keeps a kind that is not scanned apart from a scanned text
// without functions, which gives "". The default caret of -1 lies before the text, so the expected
// strings carry no star.
std::string Names(const char* text, int32_t kind, bool qualified = true, int32_t caret = -1) {
  FunctionList list(text, caret, kind, qualified);
  if (list.Count() < 0) return "none";
  std::string names;
  for (int32_t i = 0; i < list.Count(); i++) {
    if (!names.empty()) names += "|";
    names += list.EntryAt(i).name;
    if (list.EntryAt(i).flags & FunctionEntry::kHoldsCaret) names += "*";
  }
  return names;
}

TEST(FunctionListTest, FindsCDefinitionsStrictlyOrRelaxed) {
  const char* source =
      "#include <a.h>\n"
      "class A {\n  int inl() { return 1; }\n};\n"
      "int proto(int);\n"
      "int A::get() const { return 2; }\n"
      "A::~A() {}\n"
      "A::A() : x(1), y(2) {}\n"
      "#pragma mark -\n"
      "#pragma mark Helpers\n"
      "bool operator==(const A& a, const A& b) { return true; }\n"
      "template <class T> T Box<T>::take(T t) { return t; }\n"
      "static void old(x)\n  int x;\n{ }\n"
      "void tail(void) { if (1) { \"}\"; } }\n";
  // The setting is static and so shared by later lists, which is why the test puts it back to
  // false. Strict parsing leaves out old, whose parameter declaration stands between ")" and "{";
  // relaxed parsing lists it. Neither lists the prototype or inl, which is defined inside its
  // class.
  FunctionList::SetRelaxedParsing(false);
  EXPECT_EQ(Names(source, kKindCppSource),
            "A::get|A::~A|A::A|-|Helpers|operator ==|Box<T>::take|tail");
  EXPECT_EQ(Names(source, kKindCppSource, false), "get|~A|A|-|Helpers|operator ==|take|tail");
  FunctionList::SetRelaxedParsing(true);
  EXPECT_EQ(Names(source, kKindCppSource),
            "A::get|A::~A|A::A|-|Helpers|operator ==|Box<T>::take|old|tail");
  FunctionList::SetRelaxedParsing(false);

  // The caret is put inside the body of A::get, so the first entry must carry the flag.
  FunctionList list(source, int32_t(strstr(source, "return 2") - source), kKindCppSource, true);
  ASSERT_GT(list.Count(), 0);
  const FunctionEntry& get = list.EntryAt(0);
  EXPECT_TRUE(get.flags & FunctionEntry::kHoldsCaret);
  EXPECT_EQ(std::string(source + get.nameStart, get.nameEnd - get.nameStart), "A::get");
  // An entry's end is exclusive and takes in the line's newline. Its start lies at the return
  // type, while nameStart and nameEnd enclose just the qualified name.
  EXPECT_EQ(source[get.end - 1], '\n');
  EXPECT_EQ(std::string(source + get.start, 4), "int ");
  // Sorting changes which entry stands at index 0, so the checks on A::get come before it. "-"
  // sorts ahead of the letters.
  list.SortByName();
  EXPECT_STREQ(list.EntryAt(0).name, "-");

  EXPECT_EQ(Names("int x;\n", kKindCSource), "");
  EXPECT_EQ(Names("int f() {}", kKindUnknown), "none");
}

TEST(FunctionListTest, CutsLongNamesAndStopsAtTheTextsEnd) {
  std::string text = "void A";
  // The name grows to 351 characters: "A", ten parts of 8 and thirty of 9. The entry keeps 127 of
  // them.
  for (int i = 0; i < 40; i++) text += "::Name_" + std::to_string(i);
  text += "() {}\n";
  FunctionList list(text.c_str(), 0, kKindCppSource, true);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(strlen(list.EntryAt(0).name), 127u);
  // Texts that end inside a construct; a body left open at the end still counts.
  const std::pair<const char*, int32_t> tails[] = {{"int f(\"\\", 0},   {"/* x", 0},
                                                   {"#define x \\", 0}, {"int f<", 0},
                                                   {"x::", 0},          {"int f() { '\\", 1}};
  // Several tails end in a backslash, where skipping an escaped character would step over the
  // terminating NUL. Only the last has opened a body, so only it counts 1.
  for (auto [tail, count] : tails) {
    FunctionList open(tail, 0, kKindCppSource, true);
    EXPECT_EQ(open.Count(), count) << tail;
  }
}

TEST(FunctionListTest, FindsJavaMethodsAndDumpHunks) {
  const char* java =
      "public abstract class Shape {\n"
      "  int sides = count();\n"
      "  abstract double area();\n"
      "  native void draw();\n"
      "  void prototype();\n"
      "  public String name() { return \"s\"; }\n"
      "}\n"
      "interface Named { String label(); }\n";
  // area, draw and label have no body but are listed, being abstract, native and an interface's
  // method. The plain prototype and the call that initializes sides are not.
  EXPECT_EQ(Names(java, kKindJavaSource), "Shape.area|Shape.draw|Shape.name|Named.label");
  const char* dump =
      "Hunk: HUNK_GLOBAL_CODE \"main\"\n code\n\nHunk: HUNK_LOCAL_CODE \"helper\"\n more\n";
  FunctionList hunks(dump, 0, kKindDump, true);
  ASSERT_EQ(hunks.Count(), 2);
  EXPECT_STREQ(hunks.EntryAt(0).name, "main");
  // The caret at 0 falls in the first hunk. The flags are compared whole, so this also shows that
  // a global hunk is not marked local.
  EXPECT_EQ(hunks.EntryAt(0).flags, FunctionEntry::kHoldsCaret);
  EXPECT_STREQ(hunks.EntryAt(1).name, "helper");
  EXPECT_EQ(hunks.EntryAt(1).flags, FunctionEntry::kLocalHunk);
}

TEST(FunctionListTest, LineEndsAreDetectedAndConvertedOverTheWholeLength) {
  // The first break decides the kind, whatever follows; a text without a break counts as
  // newline-ended.
  EXPECT_EQ(DetectLineEndings("a\rb\r\n"), kCarriageReturnEnds);
  EXPECT_EQ(DetectLineEndings("a\r\nb\r"), kCrLfEnds);
  EXPECT_EQ(DetectLineEndings("a\nb\r"), kNewlineEnds);
  EXPECT_EQ(DetectLineEndings("no break"), kNewlineEnds);

  // The explicit length keeps the bytes after the NUL. The two pairs shrink by a byte each, so 10
  // becomes 8, and the lone return turns into a newline too.
  std::string crlf("a\r\nb\rc\0d\r\n", 10);
  int64_t length = crlf.size();
  ConvertToNewlines(crlf.data(), &length, kCrLfEnds);
  EXPECT_EQ(std::string(crlf.data(), length), std::string("a\nb\nc\0d\n", 8));

  std::string cr("a\rb\0\r", 5);
  length = cr.size();
  ConvertToNewlines(cr.data(), &length, kCarriageReturnEnds);
  EXPECT_EQ(std::string(cr.data(), length), std::string("a\nb\0\n", 5));

  // Read and written back with the breaks of other forms noted, every mixture keeps its bytes.
  for (const std::string& mixed :
       {std::string("a\r\nb\rc\nd\r\r\n\n\r"), std::string("a\rb\nc\r\nd\n\n\r\0\r", 13)}) {
    // The conversion works in place, so it gets a copy and mixed stays for the comparison.
    std::string text = mixed;
    length = text.size();
    const int32_t kind = DetectLineEndings(text.c_str());
    std::vector<StrayLineEnd> strays;
    ConvertToNewlines(text.data(), &length, kind, &strays);
    EXPECT_EQ(std::count(text.data(), text.data() + length, '\r'), 0);
    // Breaks are all newlines by now, so strays is what tells which of them were not of the main
    // kind. The length goes in as the converted size and comes out as the size of the new buffer,
    // which the caller frees.
    char* back = ConvertFromNewlines(text.data(), &length, kind, strays);
    EXPECT_EQ(std::string(back, length), mixed) << testing::PrintToString(mixed);
    free(back);
  }

  const std::string lf("a\nb\0\n", 5);
  for (auto [kind, expected] :
       {std::pair{kCrLfEnds, std::string("a\r\nb\0\r\n", 7)},
        std::pair{kCarriageReturnEnds, std::string("a\rb\0\r", 5)}, std::pair{kNewlineEnds, lf}}) {
    // The call overwrites length, so each round sets it again; with CR LF, for one, 5 grows to 7.
    length = lf.size();
    char* converted = ConvertFromNewlines(lf.data(), &length, kind);
    EXPECT_EQ(std::string(converted, length), expected);
    free(converted);
  }
}

}  // namespace
