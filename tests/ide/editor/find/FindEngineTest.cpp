// The find engine over one text: the plain search and its folding and word rules, the passes of
// Find with wrap, finding and replacing in a source view, and the batch rows of the message window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/build/messages/MessageView.h"
#include "ide/editor/find/FindEngine.h"
#include "tests/platform/driver/Driver.h"

namespace {

struct PlainCase {
  const char* pattern;
  std::string text;
  int32_t start;
  bool forward;
  bool entireWord;
  bool caseSensitive;
  int32_t expected;
};

TEST(PlainSearchTest, FindsTheFirstMatchForwardAndTheLastBackward) {
  const PlainCase cases[] = {
      {"abc", "xxabcxxabc", 0, true, false, true, 2},
      {"abc", "xxabcxxabc", 3, true, false, true, 7},
      {"abc", "xxabcxxabc", 8, true, false, true, -1},
      {"abc", "xxabcxxabc", 10, false, false, true, 7},  // ends at start
      {"abc", "xxabcxxabc", 9, false, false, true, 2},
      {"abc", "xxabcxxabc", 4, false, false, true, -1},
      {"aab", "aaaab", 0, true, false, true, 2},  // the skip must not pass a match
      {"aab", "aabaaab", 7, false, false, true, 4},
      {"ABC", "xxabc", 0, true, false, true, -1},
      {"ABC", "xxabc", 0, true, false, false, 2},
      {"", "abc", 0, true, false, false, -1},  // an empty find string finds nothing
      // Entire Word: between non-word characters, unless the pattern begins and ends with one.
      {"in", "print in", 0, true, true, true, 6},
      {"in", "print in", 8, false, true, true, 6},
      {"in", "print", 0, true, true, true, -1},
      {"->", "a->b", 0, true, true, true, 1},
      {"a-a", "xa-a-a", 0, true, true, true, 3},  // overlaps a rejected match
      {"a-a", "a-a-ax", 6, false, true, true, 0},
      {"_x", "a_x", 0, true, true, true, -1},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(PlainFind(c.pattern, strlen(c.pattern), c.text.c_str(), c.text.size(), c.start,
                        c.forward, c.entireWord, c.caseSensitive),
              c.expected)
        << c.pattern << " in \"" << c.text << "\" from " << c.start;
  }
}

TEST(PlainSearchTest, ReadsNothingAtOrPastTheLimit) {
  // No NUL after the bytes: reading text[limit] is a fault that AddressSanitizer sees.
  const char bytes[] = {'x', 'a', 'b'};
  std::vector<char> text(bytes, bytes + sizeof bytes);
  EXPECT_EQ(PlainSearchForward("ab", 2, text.data(), 3, 0, true), 1);
  EXPECT_EQ(PlainSearchForward("abc", 3, text.data(), 3, 0, true), -1);
  EXPECT_EQ(PlainSearchForward("ab", 2, text.data(), 2, 0, true), -1);
  EXPECT_EQ(PlainSearchBackward("xa", 2, text.data(), 3, 3, true), 0);
}

TEST(PlainSearchTest, FoldsAccentedLettersOnlyOutsideUtf8) {
  // A pattern that is not UTF-8 folds by the old 8-bit table: 0x8A is the lower case of 0x80.
  EXPECT_EQ(PlainFind("\x8A", 1, "x\x80", 2, 0, true, false, false), 1);
  EXPECT_TRUE(TextMatchesPattern("\x8A", "\x80", true));
  EXPECT_FALSE(TextMatchesPattern("\x8A", "\x80", false));
  // In UTF-8, "Ê" (C3 8A) is not "À" (C3 80), and ASCII letters still fold.
  const std::string text = "\xC3\x80 \xC3\x8A Cafe";
  EXPECT_EQ(PlainFind("\xC3\x8A", 2, text.c_str(), text.size(), 0, true, false, false), 3);
  EXPECT_EQ(PlainFind("cAFE", 4, text.c_str(), text.size(), 0, true, false, false), 6);
}

TEST(PlainSearchTest, CountsLinesAndFindsLineEnds) {
  const char* text = "a\nbb\r\nccc\n";
  int32_t lineStart = 0;
  EXPECT_EQ(CountLinesBefore(text, 3, 0, &lineStart), 1);
  EXPECT_EQ(lineStart, 2);
  EXPECT_EQ(CountLinesBefore(text, 9, 1, &lineStart), 2);
  EXPECT_EQ(lineStart, 6);
  EXPECT_EQ(LineEndOffset(text, 2, 10), 4);  // stops at the CR
  EXPECT_EQ(LineEndOffset(text, 6, 8), 8);   // and at the length
}

// Forwards with case, and the lines before a place, as looking at every byte finds them, in texts
// of a few letters, NULs and line ends, with many LFs in a row.
TEST(PlainSearchTest, FindsAndCountsWhatLookingAtEveryByteFinds) {
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 16;
  };
  const std::string alphabet("ab\0\n\n\n\xC3", 7);
  for (int round = 0; round < 2000; round++) {
    std::string text, pattern;
    const size_t length = next() % (round % 10 == 0 ? 3000 : 60);
    for (size_t i = 0; i < length; i++) text += alphabet[next() % alphabet.size()];
    for (size_t i = 0, size = 1 + next() % 4; i < size; i++) pattern += alphabet[next() % 3];
    const int32_t start = int32_t(next() % (length + 1));
    const int32_t limit = start + int32_t(next() % (length - start + 1));
    int32_t expected = -1;
    for (int32_t at = start; expected < 0 && at + int32_t(pattern.size()) <= limit; at++) {
      if (text.compare(size_t(at), pattern.size(), pattern) == 0) expected = at;
    }
    ASSERT_EQ(PlainSearchForward(pattern.data(), int32_t(pattern.size()), text.data(), limit, start,
                                 true),
              expected)
        << testing::PrintToString(pattern) << " in " << testing::PrintToString(text) << " from "
        << start << " to " << limit;
    int32_t lineStart = start, expectedStart = start;
    const int32_t lines = CountLinesBefore(text.data(), limit, 5, &lineStart);
    const int32_t expectedLines =
        5 + int32_t(std::count(text.begin() + start, text.begin() + limit, '\n'));
    for (int32_t at = start; at < limit; at++) {
      if (text[size_t(at)] == '\n') expectedStart = at + 1;
    }
    ASSERT_EQ(lines, expectedLines) << testing::PrintToString(text) << " from " << start;
    ASSERT_EQ(lineStart, expectedStart);
  }
}

struct FindCase {
  const char* pattern;
  std::string text;
  int32_t start;
  bool forward;
  bool wrap;
  bool regexp;
  int32_t matchStart;  // -1: none
  int32_t matchLength;
};

TEST(FindSearchTest, SearchesFromTheStartThenTheWholeText) {
  const FindCase cases[] = {
      {"ab", "ab ab", 5, true, true, false, 0, 2},    // from the end with wrap: the first
      {"ab", "ab ab", 5, true, false, false, -1, 0},  // without wrap, nothing
      {"ab", "ab ab", 0, false, true, false, 3, 2},   // backward from 0 with wrap: the last
      {"ab", "ab ab", 0, false, false, false, -1, 0},
      {"abc", "xabcx", 2, true, true, false, 1, 3},  // a match around the start, on the wrap
      {"abc", "xabcx", 2, false, true, false, 1, 3},
      {"b+", "abbbc", 0, true, false, true, 1, 3},
      {"b+", "abbbcbb", 7, false, false, true, 6, 1},  // backward: the last start before 7
      {"^y", "x\ny", 0, true, false, true, 2, 1},
      {"x$", "x\ny", 0, true, false, true, 0, 1},
      {"b", "abc", 0, false, false, true, -1, 0},  // backward from 0 reads nothing before it
  };
  for (const FindCase& c : cases) {
    FindSettings settings;
    settings.forward = c.forward;
    settings.regexp = c.regexp;
    settings.ignoreCase = false;
    strcpy(settings.findString, c.pattern);
    FindSearch search(settings);
    int32_t matchStart = -1, matchLength = 0;
    const bool found =
        search.Find(c.text.c_str(), c.text.size(), c.start, &matchStart, &matchLength, c.wrap);
    EXPECT_EQ(found ? matchStart : -1, c.matchStart) << c.pattern << " from " << c.start;
    if (found) {
      EXPECT_EQ(matchLength, c.matchLength) << c.pattern;
    }
  }
}

TEST(FindSearchTest, RegexIgnoreCaseFoldsWhatTheCLibraryFolds) {
  FindSettings settings;
  settings.regexp = true;
  strcpy(settings.findString, "caf\x8A");
  FindSearch search(settings);
  int32_t start, length;
  EXPECT_FALSE(search.Find("CAF\x80", 4, 0, &start, &length, false));
  strcpy(search.settings.findString, "cafe");
  EXPECT_TRUE(search.Find("x CAFE", 6, 0, &start, &length, false));
  EXPECT_EQ(start, 2);
}

// A source view of its own, without a window.
class ViewTest : public testing::Test {
 protected:
  void SetUp() override {
    view_ = std::make_unique<KzIDETextView>(QoRect(0, 0, 400, 300), 0);
    settings_.ignoreCase = false;
  }
  void SetText(const std::string& text) {
    view_->SetText(text.data(), text.size());
    view_->SetModified(false);
  }
  std::string Text() const { return {view_->Text(), size_t(view_->TextLength())}; }
  std::pair<int32_t, int32_t> Selection() const {
    int32_t start, end;
    view_->GetSelection(&start, &end);
    return {start, end};
  }
  FindSearch Search(const char* find, const char* replace, bool regexp = false) {
    FindSettings settings = settings_;
    strcpy(settings.findString, find);
    strcpy(settings.replaceString, replace);
    settings.regexp = regexp;
    return FindSearch(settings);
  }

  Driver driver_;
  std::unique_ptr<KzIDETextView> view_;
  FindSettings settings_;
};

TEST_F(ViewTest, FindsAndReplacesTheSelection) {
  SetText("one two one two");
  FindSearch search = Search("two", "2");
  ASSERT_TRUE(search.FindInView(view_.get(), true));
  EXPECT_EQ(Selection(), std::make_pair(4, 7));
  ASSERT_TRUE(search.ReplaceSelection(view_.get()));
  EXPECT_EQ(Text(), "one 2 one two");
  EXPECT_EQ(Selection(), std::make_pair(4, 5));
  EXPECT_TRUE(view_->IsModified());

  // A selection that isn't a match beeps and changes nothing.
  const int32_t beeps = driver_.CountBeeps();
  view_->Select(0, 3);
  EXPECT_FALSE(search.ReplaceSelection(view_.get()));
  EXPECT_EQ(Text(), "one 2 one two");
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);

  // Undo takes the replacement back.
  view_->UndoStep();
  EXPECT_EQ(Text(), "one two one two");
}

TEST_F(ViewTest, ReplacesAllMatchesFromTheStart) {
  SetText("ab xab ab");
  view_->Select(9, 9);
  settings_.entireWord = true;
  FindSearch search = Search("ab", "[&]");
  EXPECT_TRUE(search.ReplaceAllInView(view_.get()));
  EXPECT_EQ(Text(), "[&] xab [&]");

  // Regular expressions with groups, and empty matches, which go on one character further.
  settings_.entireWord = false;
  const struct {
    const char* find;
    const char* replace;
    const char* text;
    const char* result;
  } cases[] = {
      {"([a-z]+)=([0-9]+)", "\\2=\\1", "a=1 bc=22", "1=a 22=bc"},
      {"x*", "-", "ab", "-a-b-"},
      {"$", ";", "a\nb", "a;\nb;"},
      {"^", "> ", "a\n\nb", "> a\n> \n> b"},
      {"\xC3\xA9*", "|", "\xC3\xA9t\xC3\xA9", "|t|"},
  };
  for (const auto& c : cases) {
    SetText(c.text);
    FindSearch regex = Search(c.find, c.replace, true);
    regex.ReplaceAllInView(view_.get());
    EXPECT_EQ(Text(), c.result) << c.find;
  }
}

TEST_F(ViewTest, ReplaceAllInAReadOnlyViewChangesNothing) {
  SetText("ab ab");
  view_->SetEditable(false);
  FindSearch search = Search("ab", "x");
  EXPECT_FALSE(search.ReplaceAllInView(view_.get()));
  EXPECT_EQ(Text(), "ab ab");
  KzFindThing engine;
  engine.Settings() = search.settings;
  const int32_t beeps = driver_.CountBeeps();
  engine.ReplaceAllInView(view_.get(), true);
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);
}

// The batch rows, in a message window of a running application.
class MessagesApp : public QoApplication {
 public:
  MessagesApp() : QoApplication("application/x-vnd.test-find") {}
  void ReadyToRun() override { new KzMessageWindow; }
};

class BatchTest : public testing::Test {
 protected:
  BatchTest() {
    driver_.Launch<MessagesApp>();
    driver_.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
    window_ = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
  }
  std::vector<InfoStruct> Rows() {
    KzMessageWindow::AwaitPostedMessages();
    return driver_.Locked(window_, [&] {
      auto* list = dynamic_cast<KzMessageView*>(window_->FindView("Message View"));
      std::vector<InfoStruct> rows;
      for (int32_t i = 0; i < list->CountRows(); ++i) {
        InfoStruct row;
        const KzMessageItem* item = list->ShownRow(i);
        strncpy(row.text, item->text.data, sizeof row.text - 1);
        rows.push_back(row);
      }
      return rows;
    });
  }

  Driver driver_;
  KzMessageWindow* window_ = nullptr;
};

TEST_F(BatchTest, ListsEveryMatchWithItsLineAndPlace) {
  std::string text;
  for (int i = 0; i < 45; i++) text += "line " + std::to_string(i) + " key\n";
  FindSettings settings;
  settings.forward = false;  // a batch always searches forward
  strcpy(settings.findString, "KEY");
  FindSearch search(settings);
  entry_ref ref;
  ref.name = "keys.txt";
  EXPECT_TRUE(search.Batch(text.data(), text.size(), &ref, "keys.txt"));
  const std::vector<InfoStruct> rows = Rows();
  ASSERT_EQ(rows.size(), 45u);
  // The window shows each row as the file, the line from 1, and the line's text.
  EXPECT_STREQ(rows[0].text, "keys.txt line 1\n   line 0 key");
  EXPECT_STREQ(rows[44].text, "keys.txt line 45\n   line 44 key");
  EXPECT_FALSE(search.settings.forward);

  // The record itself.
  InfoStruct info;
  FindSearch::FillInfo(&info, text.data(), text.size(), 18, 3, 1, "keys.txt");
  EXPECT_EQ(info.line, 1);
  EXPECT_STREQ(info.text, "line 1 key");
  EXPECT_EQ(info.token.selectionStart, 18);
  EXPECT_EQ(info.token.selectionLength, 3);
  EXPECT_EQ(info.token.prefixLength, 3);
  EXPECT_STREQ(info.token.prefix, "key");
  EXPECT_STREQ(info.name, "keys.txt");
}

TEST_F(BatchTest, EndsAfterEmptyMatchesAndCutsLongLines) {
  FindSettings settings;
  settings.regexp = true;
  strcpy(settings.findString, "$");
  FindSearch search(settings);
  EXPECT_TRUE(search.Batch("a\nb\nc", 5, nullptr, "Untitled"));
  EXPECT_EQ(Rows().size(), 3u);

  // A row keeps 255 bytes of its line, never half a character.
  const std::string line = std::string(254, 'x') + "\xC3\xA9" + "tail";
  InfoStruct info;
  FindSearch::FillInfo(&info, line.data(), line.size(), 0, 40, 0, "long");
  EXPECT_EQ(strlen(info.text), 254u);
  EXPECT_EQ(info.token.prefixLength, 31);
  EXPECT_EQ(strlen(info.token.prefix), 31u);
}

}  // namespace
