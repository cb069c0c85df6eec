#include <gtest/gtest.h>

#include <string>

#include "ide/editor/text/TextStorage.h"
#include "tests/platform/driver/Driver.h"

namespace {

std::string Contents(TextGapBuffer& text) { return {text.Text(), size_t(text.Length())}; }

TEST(TextGapBufferTest, GrowsBeforeItFillsAndShrinksAfterLargeRemovals) {
  TextGapBuffer text;
  const std::string full(TextGapBuffer::kBlockSize, 'x');
  text.InsertText(full.data(), full.size(), 0);
  // The gap grew first, so the NUL of Text still has room.
  EXPECT_GE(text.GapLength(), 1);
  EXPECT_EQ(Contents(text), full);

  TextGapBuffer large;
  const std::string bytes(10000, 'y');
  large.InsertText(bytes.data(), bytes.size(), 0);
  large.RemoveText(2000, 7000);
  EXPECT_EQ(large.Length(), 5000);
  EXPECT_EQ(large.GapLength(), TextGapBuffer::kBlockSize / 2);
  EXPECT_EQ(Contents(large), std::string(5000, 'y'));
}

TEST(TextGapBufferTest, ReadsRangesAcrossTheGapAndClampsOffsets) {
  TextGapBuffer text;
  text.InsertText("helloworld", 10, 0);
  text.InsertText(", ", 2, 5);  // the gap now stands after ", "
  ASSERT_EQ(text.GapStart(), 7);
  EXPECT_EQ(std::string(text.GetRange(3, 6), 6), "lo, wo");
  EXPECT_STREQ(text.GetRange(3, 0), "");
  text.InsertText("!", 1, 99);
  text.RemoveText(-5, 1);
  EXPECT_EQ(Contents(text), "ello, world!");
  EXPECT_EQ(text.CharAt(-1), 0);
  EXPECT_EQ(text.CharAt(12), 0);
  int32_t count = 12;
  ASSERT_TRUE(text.FindChar('w', 0, &count));
  EXPECT_EQ(count, 6);
}

TEST(Utf8LengthTest, GivesTheWholeSequenceOrOneForBytesOutsideOne) {
  const struct {
    std::string text;
    int32_t offset;
    int32_t length;
  } cases[] = {
      {"a", 0, 1},
      {"\xC3\xA9", 0, 2},          // é, at its lead
      {"\xC3\xA9", 1, 2},          // and at its last byte
      {"\xE2\x82\xAC", 2, 3},      // €
      {"\xF0\x9D\x84\x9E", 0, 4},  // a character outside the basic plane
      {"\xF0\x9D\x84\x9E", 3, 4},
      {"\x80zz", 0, 1},                 // a stray continuation byte
      {"\xE2\x82z", 0, 1},              // a sequence cut short
      {"\xC0\xAF", 0, 1},               // an overlong form
      {"\xED\xA0\x80", 0, 1},           // a surrogate
      {"a\xF0\x9D\x84\x9E\x80", 5, 1},  // a continuation byte too many
  };
  for (const auto& c : cases) {
    TextGapBuffer text;
    text.InsertText(c.text.data(), c.text.size(), 0);
    EXPECT_EQ(Utf8LengthAt(text, c.offset), c.length)
        << testing::PrintToString(c.text) << " at " << c.offset;
  }
}

TEST(LineTableTest, FindsLinesAndRemovesTheLinesOfARange) {
  LineTable lines;
  const LineEntry entries[] = {{10, 12, 9}, {20, 24, 9}, {30, 36, 9}};
  lines.InsertLines(entries, 3, 1);
  lines[4] = {40, 48, 0};  // the sentinel
  EXPECT_EQ(lines.OffsetToLine(-3), 0);
  EXPECT_EQ(lines.OffsetToLine(19), 1);
  EXPECT_EQ(lines.OffsetToLine(20), 2);
  EXPECT_EQ(lines.OffsetToLine(40), 3);
  EXPECT_EQ(lines.OffsetToLine(99), 3);
  EXPECT_EQ(lines.PixelToLine(25), 2);
  lines.RemoveLineRange(15, 32);  // from inside line 1 into line 3
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1].offset, 10);
  EXPECT_EQ(lines[2].offset, 23);
}

class StyleRunsTest : public testing::Test {
 protected:
  StyleRunsTest() {
    red_.color = {255, 0, 0, 255};
    blue_.color = {0, 0, 255, 255};
    big_.font.SetSize(30);
  }

  // Each run as "offset:r|b|p|B", p the plain style, B big.
  std::string Runs() {
    std::string shown;
    for (int32_t i = 0; i < runs_.Count(); i++) {
      const TextStyle& style = runs_.StyleOf(i);
      const char name = style == red_ ? 'r' : style == blue_ ? 'b' : style == big_ ? 'B' : 'p';
      shown += std::to_string(runs_[i].offset) + ":" + name + " ";
    }
    return shown;
  }

  Driver driver_;
  TextStyle plain_, red_, blue_, big_;
  StyleRuns runs_{plain_};
};

TEST_F(StyleRunsTest, SplitsJoinsAndNeverLeavesTwoEqualNeighbours) {
  runs_.SetStyleRange(0, 30, 30, STYLE_ALL, &plain_);
  EXPECT_EQ(Runs(), "0:p ");
  runs_.SetStyleRange(0, 30, 30, STYLE_ALL, &plain_);
  EXPECT_EQ(Runs(), "0:p ");
  runs_.SetStyleRange(10, 20, 30, STYLE_ALL, &red_);
  EXPECT_EQ(Runs(), "0:p 10:r 20:p ");
  runs_.SetStyleRange(20, 25, 30, STYLE_COLOR, &red_);
  EXPECT_EQ(Runs(), "0:p 10:r 25:p ");
  runs_.SetStyleRange(5, 30, 30, STYLE_ALL, &plain_);
  EXPECT_EQ(Runs(), "0:p ");
  runs_.SetStyleRange(10, 20, 30, STYLE_ALL, &blue_);
  runs_.RemoveStyleRange(10, 20);  // the blue run goes and the plain ones join
  EXPECT_EQ(Runs(), "0:p ");
}

TEST_F(StyleRunsTest, RemovingARangeKeepsTheRunsAroundIt) {
  runs_.SetStyleRange(0, 40, 40, STYLE_ALL, &plain_);
  runs_.SetStyleRange(10, 20, 40, STYLE_ALL, &red_);
  runs_.SetStyleRange(20, 30, 40, STYLE_ALL, &blue_);
  runs_.RemoveStyleRange(15, 25);
  EXPECT_EQ(Runs(), "0:p 10:r 15:b 20:p ");
  runs_.RemoveStyleRange(0, 15);  // the start of the text, up into the blue run
  EXPECT_EQ(Runs(), "0:b 5:p ");
}

TEST_F(StyleRunsTest, ModesCopyPartsOfAStyleAndSizesCanBeAdded) {
  runs_.SetStyleRange(0, 10, 10, STYLE_ALL, &red_);
  TextStyle sized;
  sized.font.SetSize(5);
  runs_.SetStyleRange(0, 10, 10, STYLE_SIZE | STYLE_ADD_SIZE, &sized);
  EXPECT_EQ(runs_.StyleOf(0).color, red_.color);
  EXPECT_EQ(runs_.StyleOf(0).font.Size(), red_.font.Size() + 5);
  // A caret takes the style for what is typed next.
  runs_.SetStyleRange(4, 4, 10, STYLE_ALL, &blue_);
  TextStyle next;
  runs_.GetNullStyle(&next);
  EXPECT_EQ(next, blue_);
}

TEST_F(StyleRunsTest, RunArraysCarryStylesAndBadOnesAreRefused) {
  runs_.SetStyleRange(0, 30, 30, STYLE_ALL, &plain_);
  runs_.SetStyleRange(10, 20, 30, STYLE_ALL, &big_);
  StyleRunArrayPtr array(runs_.GetStyleRange(12, 25));
  ASSERT_EQ(array->count, 2);
  EXPECT_EQ(array->Runs()[0].offset, 0);
  EXPECT_EQ(array->Runs()[0].Style(), big_);
  EXPECT_EQ(array->Runs()[1].offset, 8);

  StyleRunArrayPtr copy(StyleRunArray::FromBytes(array.get(), array->Size(), 13));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Runs()[1].Style(), plain_);
  auto accepted = [&](size_t size, int32_t textLength) {
    return StyleRunArrayPtr(StyleRunArray::FromBytes(array.get(), size, textLength)) != nullptr;
  };
  EXPECT_FALSE(accepted(array->Size() - 1, 13));   // short
  EXPECT_FALSE(accepted(array->Size() + 60, 13));  // long
  EXPECT_FALSE(accepted(array->Size(), 8));        // past the text
  array->Runs()[0].offset = 9;
  EXPECT_FALSE(accepted(array->Size(), 13));  // descending
  array->Runs()[0].offset = -1;
  EXPECT_FALSE(accepted(array->Size(), 13));
  array->count = -1;
  EXPECT_FALSE(accepted(64, 13));
}

TEST(WidthCacheTest, MeasuresCharactersOnceAndGrowsItsTables) {
  Driver driver;
  // The cache lasts as long as the process: take a size that nothing has measured yet, so that the
  // test starts from an empty table also when it runs again.
  QoFont font;
  font.SetSize(17.5);
  while (WidthCache::TableSizeOf(font) != 0) font.SetSize(font.Size() + 0.25f);
  TextGapBuffer text;
  text.InsertText("a\tb", 3, 0);
  EXPECT_FLOAT_EQ(WidthCache::Width(text, 0, 3, font), font.StringWidth("ab"));
  EXPECT_EQ(WidthCache::Width(text, 0, 0, font), 0);
  // 2 characters so far; the 90th distinct one reaches 0.7 of 128 entries.
  std::string many;
  for (char c = '!'; c <= '`'; c++) many += c;
  for (char c = 'c'; c <= 'z'; c++) many += c;
  TextGapBuffer wide;
  wide.InsertText(many.data(), many.size(), 0);
  WidthCache::Width(wide, 0, 87, font);
  EXPECT_EQ(WidthCache::TableSizeOf(font), 128);
  EXPECT_FLOAT_EQ(WidthCache::Width(wide, 0, 88, font), font.StringWidth(many));
  EXPECT_EQ(WidthCache::TableSizeOf(font), 256);
  EXPECT_FLOAT_EQ(WidthCache::Width(text, 0, 3, font), font.StringWidth("ab"));
  // A sequence cut by the end of the range is measured by its bytes within it.
  TextGapBuffer cut;
  cut.InsertText("x\xE2\x82\xAC", 4, 0);
  EXPECT_FLOAT_EQ(WidthCache::Width(cut, 0, 2, font),
                  font.StringWidth("x") + font.StringWidth("\xE2"));
}

}  // namespace
