// Syntax styling: what the scanners make of C, C++ and Java text, and restyling after edits, which
// must leave the same styles as a fresh styling of the whole text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/editor/syntax/KeywordTable.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/interface/Clipboard.h"
#include "tests/platform/driver/Driver.h"

namespace {

// One letter for the run kind of each byte: . plain, b block comment, l line comment, s string,
// k keyword, d directive, i include name, 0 unstyled.
std::string KindsOf(KzIDETextView& view) {
  // A letter's place in the array is the kind's number, so kind 2 gives b and kind 9 gives i.
  // Kinds 6 and 7 and numbers out of range give a question mark, so a stray kind fails the string
  // comparison instead of reading past the array.
  static const char letters[] = "0.blsk??di";
  std::string kinds;
  StyleRuns& runs = view.Runs();
  for (int32_t i = 0; i < view.TextLength(); i++) {
    const int32_t kind = runs.StyleOf(runs.RunIndexAt(i)).kind;
    kinds += kind >= 0 && kind <= 9 ? letters[kind] : '?';
  }
  return kinds;
}

std::string TextOf(KzIDETextView& view) { return {view.Text(), size_t(view.TextLength())}; }

class StylerTest : public testing::Test {
 protected:
  std::string Styled(const std::string& text, int32_t kind = kKindCppSource) {
    KzIDETextView view(QoRect(0, 0, 400, 300), kind);
    view.SetText(text.data(), text.size());
    view.RestyleAll();
    return KindsOf(view);
  }

  Driver driver_;
};

TEST_F(StylerTest, KeywordTablesAreSortedAndLookWordsUp) {
  InitKeywordTables();
  for (const KzKeywordTable* table :
       {&CKeywordTable(), &DirectiveTable(), &PragmaTable(), &JavaKeywordTable()}) {
    for (int32_t i = 1; i < table->Count(); i++) {
      // Neighbours must rise strictly, which rules out duplicates as well as disorder.
      EXPECT_LT(std::string_view((*table)[i - 1].name, (*table)[i - 1].length),
                std::string_view((*table)[i].name, (*table)[i].length));
    }
  }
  // A word added to or dropped from either table has to change these counts too.
  EXPECT_EQ(CKeywordTable().Count(), 76);
  EXPECT_EQ(JavaKeywordTable().Count(), 60);
  // The starting value shows up below if a lookup reports success without writing its result.
  uint8_t value = 99;
  EXPECT_TRUE(DirectiveTable().Lookup("include", &value));
  EXPECT_EQ(value, kDirectiveInclude);
  EXPECT_TRUE(PragmaTable().Lookup("export", &value));
  EXPECT_EQ(value, kPragmaTakesList);
  // Lookups heed case: "int" is a keyword, "Int" is not.
  EXPECT_FALSE(CKeywordTable().Lookup("Int", &value));
  KzKeywordTable table;
  table.Init(0);
  // Commas, semicolons and spaces all separate words, and the repeated a is stored once, so four
  // words leave three entries.
  table.AddWords("b, a; c a", 3);
  EXPECT_EQ(table.Count(), 3);
  int32_t index;
  EXPECT_FALSE(table.Find("bb", &index));
  // A failed search still gives the place where the word would go: "bb" sorts after a and b and
  // before c, hence 2.
  EXPECT_EQ(index, 2);
}

TEST_F(StylerTest, ScannersStyleTheirLanguages) {
  struct Case {
    const char* text;
    const char* kinds;
    int32_t kind = kKindCppSource;
  };
  const Case cases[] = {
      {"int x; // c\n", "kkk....llll."},
      {"a /* x */ b", "..bbbbbbb.."},
      {"/*/ x */y", "bbbbbbbb."},
      {"s = \"a\\\"b\";", "....ssssss."},
      {"c = '\"'; d", ".........."},
      {"c = '\\\"'; d", "..........."},
      {"#pragma once on\nx", "ddddddddddddddd.."},
      {"#pragma mark word", "dddddddddddd....."},
      {"#include <a.h>\n", "dddddddd.iiiii."},
      {"  # define X", "..dddddddd.."},
      {"x # define", ".........."},
      {"intintintintintintintintintint x", "................................"},
      {"int_ int", ".....kkk"},
      {"\"open\nstring", "ssssssssssss"},
      {"class A extends B", "kkkkk...kkkkkkk..", kKindJavaSource},
      {"#define x\nint", "ddddddd...kkk", kKindCSource},
      {"# x\nnull int", "....kkkk.kkk", kKindJavaSource},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Styled(c.text, c.kind), c.kinds) << c.text;
  }
}

TEST_F(StylerTest, TypingOpensAndClosesAComment) {
  KzIDETextView view(QoRect(0, 0, 400, 300), kKindCSource);
  const std::string text = "int a;\nint b;\nint c; */ int d;\n";
  view.SetText(text.data(), text.size());
  view.RestyleAll();
  view.Select(4, 4);
  view.KeyDown("/", 1);
  view.KeyDown("*", 1);
  EXPECT_EQ(KindsOf(view), "kkk.bbbbbbbbbbbbbbbbbbbbb.kkk....");
  view.Select(4, 6);
  view.KeyDown("x", 1);
  EXPECT_EQ(KindsOf(view), "kkk.....kkk....kkk.......kkk....");
}

TEST_F(StylerTest, ARemovalRestylesWhatItJoinedOrUnquoted) {
  const struct {
    const char* text;
    int32_t from, to;
    const char* styled;
  } cases[] = {
      // A line joined to the end of a comment that began on the line before: no directive.
      {"x; /* a\nb */\n#define y\n", 12, 13, "...bbbbbbbbb.........."},
      // The quote that opened the second string goes: what stood in it is plain now.
      {"\"a\"\"bc\" d", 3, 4, "sss..sss"},
  };
  for (const auto& c : cases) {
    KzIDETextView view(QoRect(0, 0, 400, 300), kKindCppSource);
    view.SetText(c.text, strlen(c.text));
    view.RestyleAll();
    // The second case leaves "a"bc" d, where the quote that used to close bc now opens a string
    // reaching the end of the text.
    view.Select(c.from, c.to);
    view.Clear();
    KzIDETextView fresh(QoRect(0, 0, 400, 300), kKindCppSource);
    const std::string text = TextOf(view);
    fresh.SetText(text.data(), text.size());
    fresh.RestyleAll();
    // Checking the fresh view against the same string tells a wrong scanner, where both checks
    // fail, from wrong incremental restyling, where only the next one does.
    EXPECT_EQ(KindsOf(fresh), c.styled) << c.text;
    EXPECT_EQ(KindsOf(view), c.styled) << c.text;
  }
}

// Edits at random, each checked against a fresh styling of the whole text; then undoing every
// step gives the original bytes.
class RandomStylingTest : public testing::TestWithParam<uint32_t> {
 protected:
  Driver driver_;
};

TEST_P(RandomStylingTest, IncrementalStylingMatchesAFreshOne) {
  // The seed is the test's parameter, and the generator's sequence is fixed by the C++ standard,
  // so a failing seed repeats the same edits.
  std::mt19937 random(GetParam());
  // Gives 0 to n - 1; n must be above zero, which is why callers add 1 to a length that may be 0.
  auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  const char* pieces[] = {"a",  " ",    "\n",       "/",       "*",     "\"",   "'", "\\",
                          "#",  "int ", "//",       "/*",      "*/",    "<",    ">", "x",
                          "\t", "on",   "pragma",   "include", "{",     "}",    "(", ";",
                          "if", "e",    "\xC3\xA9", "mark",    "once ", "\"a\""};
  const std::string original =
      "#include <stdio.h>\n/* head */\nint main() {\n  // say \"hi\"\n  printf(\"hi\\n\");\n"
      "  return 0; /* end\n  more */\n}\n#pragma once on\n";
  // The generator isn't seeded again between the languages, so Java gets edits of its own.
  for (int32_t kind : {int32_t(kKindCppSource), int32_t(kKindJavaSource)}) {
    KzIDETextView view(QoRect(0, 0, 400, 300), kind);
    view.SetText(original.data(), original.size());
    view.RestyleAll();
    view.ClearUndo();
    for (int32_t step = 0; step < 400; step++) {
      const int32_t length = view.TextLength();
      // The end of the text can be picked too. Nothing moves these offsets to character
      // boundaries, so an edit may split the two bytes of an accented letter.
      const int32_t a = pick(length + 1), b = pick(length + 1);
      // Of 13 outcomes, five type, two erase, and clear, shift, undo, redo, paste and replace have
      // one each.
      const int32_t what = pick(13);
      std::string did;
      if (what < 5) {
        view.Select(a, a);
        const char* piece = pieces[pick(std::size(pieces))];
        for (const char* p = piece; *p; p++) {
          const char c = *p;
          if (c == '\n') {
            view.KeyDown("\n", 1);
          } else if ((c & 0xC0) == 0x80) {
            continue;
          } else {
            // A lead byte of the form 110xxxxx takes its second byte along in one key; the branch
            // above then skips that byte when the loop reaches it.
            const int32_t n = (c & 0xE0) == 0xC0 ? 2 : 1;
            view.KeyDown(p, n);
          }
        }
        did = "type \"" + std::string(piece) + "\" at " + std::to_string(a);
      } else if (what < 7) {
        view.Select(a, a);
        view.KeyDown(pick(2) ? "\x08" : "\x7F", 1);
        did = "erase at " + std::to_string(a);
      } else if (what < 8) {
        view.Select(std::min(a, b), std::max(a, b));
        view.Clear();
        did = "clear " + std::to_string(std::min(a, b)) + ".." + std::to_string(std::max(a, b));
      } else if (what < 9) {
        view.Select(std::min(a, b), std::max(a, b));
        pick(2) ? view.ShiftRightCommand() : view.ShiftLeftCommand();
        did = "shift";
      } else if (what < 10) {
        view.UndoStep();
        did = "undo";
      } else if (what < 11) {
        view.RedoStep();
        did = "redo";
      } else if (what < 12) {
        const char* piece = pieces[pick(std::size(pieces))];
        qo_clipboard->SetText(piece);
        view.Select(std::min(a, b), std::max(a, b));
        view.Paste();
        did = "paste \"" + std::string(piece) + "\"";
      } else {
        const char* piece = pieces[pick(std::size(pieces))];
        view.Select(std::min(a, b), std::max(a, b));
        view.ReplaceSelection(piece);
        did = "replace with \"" + std::string(piece) + "\"";
      }
      const std::string text = TextOf(view);
      KzIDETextView fresh(QoRect(0, 0, 400, 300), kind);
      fresh.SetText(text.data(), text.size());
      fresh.RestyleAll();
      // Stops at the first mismatch, since later steps build on the styles this one left. The
      // message names the step, the edit and the resulting text.
      ASSERT_EQ(KindsOf(view), KindsOf(fresh)) << "step " << step << ": " << did << "\n" << text;
    }
    while (view.History().currentIndex >= 0) view.UndoStep();
    // An index of -1 means that no step is left to undo, which is the state ClearUndo set right
    // after loading.
    EXPECT_EQ(TextOf(view), original);
  }
}

// The upper end is excluded: seeds 1 to 10, each making 400 edits in both languages.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomStylingTest, testing::Range(1u, 11u));

}  // namespace
