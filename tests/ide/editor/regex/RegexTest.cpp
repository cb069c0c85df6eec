#include "ide/editor/regex/Regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/driver/Driver.h"

namespace {

std::vector<int32_t> reported;
void Note(int32_t code) { reported.push_back(code); }

struct Search {
  const char* pattern;
  std::string text;
  int32_t start;
  bool backward;
  int32_t matchStart;  // -1: no match
  int32_t matchEnd;
  bool ignoreCase = false;
  bool entireWord = false;
};

// What a search finds, as "start-end" or "none".
std::string Find(const Search& search) {
  auto program = RegexCompile(!search.ignoreCase, search.pattern, Note);
  if (!program) return "bad pattern";
  int32_t start, end;
  if (!program->FindInText(search.backward, search.entireWord, search.text.data(), search.start,
                           search.text.size(), &start, &end)) {
    return "none";
  }
  return std::to_string(start) + "-" + std::to_string(end);
}

TEST(RegexTest, FindsForwardsAndBackwards) {
  const Search searches[] = {
      // Literals, any character and lists
      {"abc", "xxabcxx", 0, false, 2, 5},
      {"abc", "xxabcxxabc", 3, false, 7, 10},
      {"a.c", "a\nc abc", 0, false, 4, 7},
      {"[b-d]+", "aaxcdbz", 0, false, 3, 6},
      {"[^a-c]", "abc\nd", 0, false, 3, 4},  // a list that excludes takes a newline
      {"[]x]", "a]b", 0, false, 1, 2},
      {"[a-]", "b-a", 0, false, 1, 2},
      {"\\.\\*", "a.*b", 0, false, 1, 3},
      {"a\\tb", "xa\tb", 0, false, 1, 4},
      {"\\n", "ab\ncd", 0, false, 2, 3},
      // Repeats: greedy, and backing off for what follows
      {"ab*c", "ac abbbc", 1, false, 3, 8},
      {"a+", "baaab", 0, false, 1, 4},
      {"colou?r", "color colour", 1, false, 6, 12},
      {"x*", "abc", 0, false, 0, 0},
      {"a.*b", "a1b2b\nb", 0, false, 0, 5},
      {"(ab)+c", "ababc", 0, false, 0, 5},
      {"(ab)*c", "xc", 0, false, 1, 2},
      {"(a|b)*abb", "babaabb", 0, false, 0, 7},
      // A literal that every match must hold
      {"x*abc", "zzabc", 0, false, 2, 5},
      {"a*bcd", "aaabc", 0, false, -1, -1},
      {"[0-9]+px", "12em 30px", 0, false, 5, 9},
      // Alternatives and groups
      {"cat|dog", "a dog and a cat", 0, false, 2, 5},
      {"a|", "bab", 0, false, 0, 0},
      {"()", "ab", 1, false, 1, 1},
      {"x(y|z)w", "xzw", 0, false, 0, 3},
      // Anchors: ^ first anchors every alternative; elsewhere it matches at line starts
      {"^ab", "ab\nab", 1, false, 3, 5},
      {"^b|a", "xa\nb", 0, false, 3, 4},
      {"^b|a", "ab\nb", 0, false, 0, 1},
      {"x^b", "x\nb", 0, false, -1, -1},
      {"b$", "ab\nb", 0, false, 1, 2},
      {"$", "ab", 0, false, 2, 2},
      {"^$", "a\n\nb", 0, false, 2, 2},
      // Case folding
      {"HeLLo", "say hello", 0, false, 4, 9, true},
      {"[A-C]+", "xxBca", 0, false, 2, 5, true},
      {"\\T", "a\tb", 0, false, 1, 2, true},
      {"abc", "ABC", 0, false, -1, -1},
      // Backwards: the first match before start
      {"ab", "ab ab ab", 8, true, 6, 8},
      {"ab", "ab ab ab", 6, true, 3, 5},
      {"ab", "ab ab ab", 1, true, 0, 2},
      {"ab", "ab", 0, true, -1, -1},  // nothing lies before 0
      {"^a", "a\na\na", 4, true, 2, 3},
      {"^$", "a\n\nb", 3, true, 2, 2},  // the empty line just before the start
      {"^x", "a\nb", 3, true, -1, -1},
      {"b+", "abbb", 3, true, 2, 4},
      {"z", "azaz", 3, true, 1, 2},
      // Entire words
      {"ab", "xab ab", 0, false, 4, 6, false, true},
      {"ab", "ab_ ab", 0, false, 4, 6, false, true},
      {"ab", "abab ab", 7, true, 5, 7, false, true},
      {"a.", "a-b", 0, false, 0, 2, false, true},
      {"ab", "ab", 0, false, 0, 2, false, true},
      {"[a-z]+", "ab", 2, true, 0, 2, false, true},  // "b" is refused, then "ab" taken
      {"abc+", "xabcc", 0, false, 1, 5},             // + takes the last character alone
  };
  for (const Search& search : searches) {
    const std::string expected = search.matchStart < 0 ? "none"
                                                       : std::to_string(search.matchStart) + "-" +
                                                             std::to_string(search.matchEnd);
    EXPECT_EQ(Find(search), expected)
        << search.pattern << " in " << testing::PrintToString(search.text) << " from "
        << search.start << (search.backward ? " backwards" : "");
  }
}

TEST(RegexTest, ReportsBadPatternsWithTheirMessages) {
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"(", "Unmatching parenthesis."},
      {"a)", "Unmatching parenthesis."},
      {"(a|b", "Unmatching parenthesis."},
      {"*a", "Cannot use ?+*."},
      {"a|+", "Cannot use ?+*."},
      {"a**", "Expression too complicated."},
      {"a+?", "Expression too complicated."},
      {"(a*)*", "Cannot use *+."},
      {"(|a)+", "Cannot use *+."},
      {"^*", "Cannot use *+."},
      {"[z-a]", "Invalid [] range."},
      {"[ab", "Unmatched bracket."},
      {"[", "Unmatched bracket."},
      {"ab\\", "Pattern ends with an extra ."},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "Too many sub-expressions."},
  };
  for (const auto& c : cases) {
    reported.clear();
    EXPECT_FALSE(RegexCompile(true, c.pattern, Note)) << c.pattern;
    ASSERT_EQ(reported.size(), 1u) << c.pattern;
    EXPECT_STREQ(RegexErrorText(reported[0]), c.message) << c.pattern;
  }
  EXPECT_TRUE(RegexCompile(true, "(a)(b)(c)(d)(e)(f)(g)(h)(i)", Note));
  EXPECT_TRUE(RegexCompile(true, "(a*)?", Note));  // ? may follow what can be empty
  EXPECT_STREQ(RegexErrorText(REGEX_NULL_NODE), "Regular expression internal error.");
  EXPECT_EQ(RegexErrorText(0), nullptr);
}

TEST(RegexTest, StopsOnceWhenMatchingNestsTooDeeply) {
  // Each repetition of a group nests one level deeper.
  std::string text;
  for (int i = 0; i < 2000; i++) text += "ab";
  text += "c";
  auto program = RegexCompile(true, "(ab)*c", Note);
  ASSERT_TRUE(program);
  reported.clear();
  int32_t start, end;
  EXPECT_FALSE(program->FindInText(false, false, text.data(), 0, text.size(), &start, &end));
  EXPECT_EQ(reported, std::vector<int32_t>{REGEX_TOO_DEEP});
  // A shorter text stays within the limit.
  reported.clear();
  const std::string shorter = "ababc";
  EXPECT_TRUE(program->FindInText(false, false, shorter.data(), 0, shorter.size(), &start, &end));
  EXPECT_TRUE(reported.empty());
}

TEST(RegexTest, SearchesOnlyUpToTheLimitAndWritesNothing) {
  // A NUL is a character like any other; the limit ends the text.
  const char text[] = {'a', '\0', 'b', 'x', 'b'};
  auto program = RegexCompile(true, "a.b", Note);
  int32_t start, end;
  ASSERT_TRUE(program->FindInText(false, false, text, 0, 3, &start, &end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  auto atEnd = RegexCompile(true, "b$", Note);
  ASSERT_TRUE(atEnd->FindInText(false, false, text, 0, 3, &start, &end));
  EXPECT_EQ(end, 3);
  EXPECT_FALSE(RegexCompile(true, "x", Note)->FindInText(false, false, text, 0, 3, &start, &end));
  EXPECT_EQ(text[3], 'x');
}

// A pattern of one branch is tried only where its leading literal, or the literal that every match
// holds, stands. With an alternative that never matches it takes no such hint and is tried at every
// place, and must find the same.
TEST(RegexTest, LiteralHintsFindWhatTryingEveryPlaceFinds) {
  const char* const patterns[] = {"ab[cd]+", "abc", "x*abc", "ab?c", "a\nb", "b+a",
                                  "ABd",     "a",   "ab$",   "^ab",  "a\\*b"};
  reported.clear();
  uint32_t seed = 3;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 16;
  };
  for (const char* pattern : patterns) {
    for (bool caseSensitive : {true, false}) {
      auto hinted = RegexCompile(caseSensitive, pattern, Note);
      auto everywhere = RegexCompile(caseSensitive, (std::string(pattern) + "|q").c_str(), Note);
      ASSERT_TRUE(hinted && everywhere) << pattern;
      for (int round = 0; round < 500; round++) {
        std::string text;
        const size_t length = next() % 40;
        for (size_t i = 0; i < length; i++) text += "abcdxAB\n"[next() % 8];
        const int32_t from = int32_t(next() % (length + 1));
        const int32_t limit = from + int32_t(next() % (length - from + 1));
        // Backwards, the search starts before the limit.
        for (const auto& [backward, entireWord] :
             {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
          auto found = [&](RegexProgram& program) {
            int32_t start, end;
            if (!program.FindInText(backward, entireWord, text.data(), backward ? limit : from,
                                    limit, &start, &end))
              return std::string("none");
            return std::to_string(start) + "-" + std::to_string(end);
          };
          ASSERT_EQ(found(*hinted), found(*everywhere))
              << pattern << (caseSensitive ? "" : " without case") << (backward ? " back" : "")
              << " in " << testing::PrintToString(text) << " from " << from << " to " << limit;
        }
      }
    }
  }
  EXPECT_TRUE(reported.empty());
}

TEST(RegexTest, SubstitutesTheMatchAndItsGroups) {
  auto program = RegexCompile(true, "([a-z]+)=([0-9]*)(x)?", Note);
  const std::string text = "  key=42;";
  int32_t start, end;
  ASSERT_TRUE(program->FindInText(false, false, text.data(), 0, text.size(), &start, &end));
  EXPECT_EQ(text.substr(start, end - start), "key=42");
  EXPECT_EQ(program->Substitute("\\2:\\1"), "42:key");
  EXPECT_EQ(program->Substitute("[&] [\\0]"), "[key=42] [key=42]");
  EXPECT_EQ(program->Substitute("\\&\\\\\\3|\\t"), "&\\|\t");
  EXPECT_EQ(program->GroupStart(3), -1);
  EXPECT_EQ(program->Substitute("<\\9>"), "<>");     // a group that took no part adds nothing
  EXPECT_EQ(program->Substitute("end\\"), "end\\");  // a last backslash stays
  // Only the first 255 bytes of a replacement count.
  EXPECT_EQ(program->Substitute(std::string(300, 'r').c_str()), std::string(255, 'r'));

  ASSERT_TRUE(RegexPrepare(false, "B+", Note));
  ASSERT_TRUE(RegexFindInText(false, false, "abbbc", 0, 5, &start, &end));
  char* replaced = RegexSubstitute("<&>");
  EXPECT_STREQ(replaced, "<bbb>");
  free(replaced);
  EXPECT_FALSE(RegexPrepare(true, "(", Note));
  EXPECT_EQ(RegexCurrentProgram(), nullptr);
  EXPECT_FALSE(RegexFindInText(false, false, "abbbc", 0, 5, &start, &end));
}

}  // namespace

namespace {

TEST(RegexErrorAlertTest, NotesTheCodeAndShowsItsMessage) {
  Driver driver;
  std::thread reporter([] { RegexErrorAlert(REGEX_BAD_RANGE); });
  EXPECT_EQ(driver.AnswerAlert("OK"), "Invalid [] range.");
  reporter.join();
  EXPECT_EQ(RegexLastError, REGEX_BAD_RANGE);
  RegexLastError = 0;
}

}  // namespace
