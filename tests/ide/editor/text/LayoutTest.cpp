#include <gtest/gtest.h>

#include <thread>

#include "tests/ide/editor/EditView.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Counts the lines that are laid out.
class CountingView : public EditView {
 public:
  using EditView::EditView;
  int32_t FindLineBreak(int32_t offset, float* ascent, float* descent, float width) override {
    breaks++;
    return EditView::FindLineBreak(offset, ascent, descent, width);
  }
  int32_t breaks = 0;
};

class LayoutTest : public testing::Test {
 protected:
  // The lines of a text laid out to a width, as the text of each between bars.
  std::string Lines(const std::string& text, float width) {
    EditView view(QoRect(0, 0, 400, 300), width);
    view.SetText(text.data(), text.size());
    std::string shown;
    for (int32_t line = 0; line + 1 < view.Lines().Count(); line++) {
      shown +=
          "|" + text.substr(view.LineStart(line), view.LineStart(line + 1) - view.LineStart(line));
    }
    return shown + "|";
  }
  float Width(const std::string& text) { return QoFont().StringWidth(text); }

  Driver driver_;
};

TEST_F(LayoutTest, AKeyLaysOutItsOwnLineAndNotTheWholeText) {
  std::string text;
  for (int i = 0; i < 3000; i++) text += "line number " + std::to_string(i) + "\n";
  CountingView view(QoRect(0, 0, 400, 300), 300);
  view.SetText(text.data(), text.size());
  const float height = view.TextRect().Height();
  view.Select(20000, 20000);
  view.breaks = 0;
  view.Type("x");
  EXPECT_LE(view.breaks, 4);
  view.breaks = 0;
  view.Type("\n");  // a new line shifts the lines after it as a whole
  EXPECT_LE(view.breaks, 4);
  EXPECT_GT(view.TextRect().Height(), height);
  view.breaks = 0;
  view.Backspace();
  view.Backspace();
  EXPECT_LE(view.breaks, 4);
  EXPECT_EQ(view.TextRect().Height(), height);
}

TEST_F(LayoutTest, WrapsAfterWordsAndCutsWordsThatFitNowhere) {
  const float word = Width("abcd ");
  // Words that fit stay; the next goes to a line of its own.
  EXPECT_EQ(Lines("abcd abcd abcd", word * 2.5f), "|abcd abcd |abcd|");
  // A click past the end of a wrapped line that ends in a space goes before the space.
  {
    EditView view(QoRect(0, 0, 400, 300), word * 2.5f);
    view.SetText("abcd abcd abcd", 14);
    EXPECT_EQ(view.OffsetAt({350, view.PointAt(0).y + 2}), 9);
    EXPECT_EQ(view.OffsetAt({350, view.PointAt(10).y + 2}), 14);
  }
  // A word's trailing spaces may pass the edge: the line ends after them.
  EXPECT_EQ(Lines("abcd     abcd", Width("abcd  ")), "|abcd     |abcd|");
  // An LF ends a line and belongs to it; an empty line is one LF.
  EXPECT_EQ(Lines("ab\n\ncd", word * 4), "|ab\n|\n|cd|");
  // A word wider than the line is cut between characters, never inside one.
  EXPECT_EQ(Lines("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", Width("\xC3\xA9\xC3\xA9") + 1),
            "|\xC3\xA9\xC3\xA9|\xC3\xA9\xC3\xA9|");
  // Other break characters end a word after them.
  EXPECT_EQ(Lines("aaaa+bbbb", Width("aaaa+b")), "|aaaa+|bbbb|");
}

TEST_F(LayoutTest, AWordCutOverLinesMovesUpWhenAnEditShortensIt) {
  // The long word doesn't fit after "-" and is cut; "+" at the start of the cut's second line
  // ends the word there, and its first ten letters then fit after "-".
  const float width = Width("-aaaaaaaaaa") + 1;
  const std::string text = "-" + std::string(30, 'a');
  EditView view(QoRect(0, 0, 400, 300), width);
  view.SetText(text.data(), text.size());
  ASSERT_EQ(view.LineStart(1), 1);
  ASSERT_LT(view.LineStart(2), 20);
  const int32_t at = view.LineStart(2);
  view.Select(at, at);
  view.Insert("+", 1, nullptr);
  std::string edited = text;
  edited.insert(at, "+");
  std::string laidOut;
  for (int32_t line = 0; line + 1 < view.Lines().Count(); line++) {
    laidOut +=
        "|" + edited.substr(view.LineStart(line), view.LineStart(line + 1) - view.LineStart(line));
  }
  EXPECT_EQ(laidOut + "|", Lines(edited, width));
  EXPECT_EQ(view.LineStart(1), at);
}

TEST_F(LayoutTest, TabsAdvanceToTheNextStop) {
  EditView view(QoRect(0, 0, 400, 300));
  view.SetTabWidth(40);
  view.SetText("a\tb\t\tc", 6);
  const float left = view.PointAt(0).x;
  EXPECT_FLOAT_EQ(view.PointAt(2).x - left, 40);
  EXPECT_FLOAT_EQ(view.PointAt(5).x - left, 120);
  // A click in a tab's right half goes after it.
  const float y = view.PointAt(0).y + 2;
  EXPECT_EQ(view.OffsetAt({view.TextRect().left + 35, y}), 2);
  EXPECT_EQ(view.OffsetAt({view.TextRect().left + 15, y}), 1);
}

TEST_F(LayoutTest, TheEmptyLastLineAfterAnLFCounts) {
  EditView view(QoRect(0, 0, 400, 300));
  view.SetText("ab\ncd\n", 6);
  EXPECT_EQ(view.CountLines(), 3);
  EXPECT_EQ(view.OffsetToLine(6), 1);
  float height;
  const QoPoint end = view.PointAt(6, &height);
  EXPECT_FLOAT_EQ(end.y, view.PointAt(3).y + height);
  view.Select(6, 6);
  EXPECT_EQ(view.CurrentLine(), 2);
  EXPECT_EQ(view.OffsetAt({300, view.PointAt(0).y + 1}), 2);  // past a line's end: before its LF
}

TEST_F(LayoutTest, ViewsInSeveralThreadsShareTheWidthCache) {
  auto measure = [](std::string text) {
    EditView view(QoRect(0, 0, 400, 300), 150);
    for (int i = 0; i < 50; i++) text += char('A' + i % 50);
    view.SetText(text.data(), text.size());
    return view.TextRect().Height();
  };
  float a = 0, b = 0;
  std::thread first([&] { a = measure("first thread with words "); });
  std::thread second([&] { b = measure("second thread, other words "); });
  first.join();
  second.join();
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
}

}  // namespace
