/*
 * Draws through a view into a bitmap of 6 by 4 pixels and compares the result with a text sketch
 * of it. Most tests draw a few shapes and check the whole sketch, so a stray pixel fails them as
 * much as a missing one. The last test measures and copies fonts and leaves the bitmap alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/interface/Bitmap.h"
#include "tests/platform/driver/Driver.h"

namespace {

constexpr rgb_color kWhite = {255, 255, 255}, kBlack = {0, 0, 0}, kRed = {255, 0, 0};

// A view in a small bitmap, whose pixels read as text.
class DrawingTest : public testing::Test {
 protected:
  DrawingTest() { bitmap_.AddChild(view_); }

  rgb_color At(int x, int y) {
    // Pixels take four bytes, with blue first and red third, and rows are BytesPerRow apart.
    const uint8_t* bits = bitmap_.Bits() + y * bitmap_.BytesPerRow() + 4 * x;
    return {bits[2], bits[1], bits[0]};
  }

  // Gives four rows of six characters with a space between them, so row y starts at index 7 * y. A
  // question mark is any colour other than white, black and red.
  std::string Sketch() {
    std::string sketch;
    for (int y = 0; y < 4; y++) {
      for (int x = 0; x < 6; x++) {
        const rgb_color color = At(x, y);
        sketch += color == kWhite ? '.' : color == kBlack ? '#' : color == kRed ? 'r' : '?';
      }
      sketch += y < 3 ? " " : "";
    }
    return sketch;
  }

  // Comes first because the driver must exist before the bitmap's view and the fonts.
  Driver driver_;
  QoBitmap bitmap_{{0, 0, 5, 3}, QO_RGB_32_BIT, true};
  QoView* view_ = new QoView(bitmap_.Bounds(), "", QO_FOLLOW_NONE, 0);
};

TEST_F(DrawingTest, RectanglesAndLinesIncludeBothEnds) {
  view_->StrokeRect({0, 0, 3, 2});
  view_->AddLine({5, 3}, {5, 1}, kRed);
  // The right edge, 2, lies left of the left edge, 3, so this rectangle is empty and draws
  // nothing.
  view_->FillRect({3, 3, 2, 3});
  EXPECT_EQ(Sketch(), "####.. #..#.r ####.r .....r");
}

TEST_F(DrawingTest, ClipsToRegionAndAroundChildrenAsItScrolls) {
  view_->AddChild(new QoView({12, 21, 12, 21}, "child", QO_FOLLOW_NONE, 0));
  // Pixel (0, 0) now shows the point (10, 20). The child covers column 2 of row 1, and the
  // excluded part cuts row 2 off after column 2.
  view_->ScrollTo({10, 20});
  QoRegion region({10, 20, 14, 22});
  region.Exclude(QoRect(13, 22, 20, 30));
  view_->ConstrainClippingRegion(&region);
  view_->FillRect(view_->Bounds());
  EXPECT_EQ(Sketch(), "#####. ##.##. ###... ......");
}

TEST_F(DrawingTest, ModesCombineWithWhatIsThere) {
  constexpr rgb_color kUnder = {200, 100, 50}, kOver = {100, 150, 50};
  // Invert gives 255 less each part, so 200 becomes 55. Min and Max choose for each part by
  // itself. Select leaves this colour alone, as it is neither the high nor the low one.
  const std::pair<drawing_mode, rgb_color> cases[] = {{QO_OP_COPY, kOver},
                                                      {QO_OP_INVERT, {55, 155, 205}},
                                                      {QO_OP_MIN, {100, 100, 50}},
                                                      {QO_OP_MAX, {200, 150, 50}},
                                                      {QO_OP_SELECT, kUnder}};
  view_->SetHighColor(kOver);
  for (auto [mode, expected] : cases) {
    view_->SetDrawingMode(QO_OP_COPY);
    view_->AddLine({0, 0}, {0, 0}, kUnder);
    view_->SetDrawingMode(mode);
    view_->StrokeRect({0, 0, 0, 0});
    EXPECT_EQ(At(0, 0), expected) << mode;
  }
}

TEST_F(DrawingTest, SelectingTwiceRestores) {
  view_->FillRect({1, 0, 1, 3});
  view_->SetHighColor(kRed);
  view_->SetDrawingMode(QO_OP_SELECT);
  view_->FillRect({0, 0, 2, 1});
  // Select swaps red, the high colour, with white, the low one, and passes over the black column;
  // a second fill swaps them back.
  EXPECT_EQ(Sketch(), "r#r... r#r... .#.... .#....");
  view_->FillRect({0, 0, 2, 1});
  EXPECT_EQ(Sketch(), ".#.... .#.... .#.... .#....");
}

TEST_F(DrawingTest, CopiesOverlappingAreas) {
  view_->FillRect({0, 0, 0, 0});
  view_->AddLine({1, 1}, {1, 1}, kRed);
  // The areas overlap, so the source has to be read as it was: copying pixel by pixel from the top
  // left would put black over the red at (1, 1) before that moved to (2, 2).
  view_->CopyBits({0, 0, 4, 2}, {1, 1, 5, 3});
  EXPECT_EQ(Sketch(), "#..... .#.... ..r... ......");
}

TEST_F(DrawingTest, BitmapsKeepTheirHolesAndFollowTheirBits) {
  QoBitmap icon({0, 0, 2, 0}, QO_COLOR_8_BIT);
  const uint8_t bits[] = {index_for_color(kRed), QO_TRANSPARENT_8_BIT, index_for_color(kWhite)};
  // Taken before SetBits and written through later: the bits must stay at the same address, and
  // drawing must notice the change.
  uint8_t* kept = icon.Bits();
  icon.SetBits(bits, sizeof bits);
  view_->FillRect(view_->Bounds());
  // Copying paints the hole white, while QO_OP_OVER in the next row leaves the black beneath it.
  view_->DrawBitmap(&icon, {0, 0});
  view_->SetDrawingMode(QO_OP_OVER);
  view_->DrawBitmap(&icon, {0, 1});
  kept[1] = index_for_color(kRed);
  // Stretches two source pixels, now red and white, over four columns and two rows.
  view_->DrawBitmap(&icon, {1, 0, 2, 0}, {2, 2, 5, 3});
  EXPECT_EQ(Sketch(), "r..### r#.### ##rr.. ##rr..");
}

TEST_F(DrawingTest, PicturesReplayAtAPoint) {
  QoPicture picture;
  view_->BeginPicture(&picture);
  view_->AddLine({0, 0}, {1, 0}, kRed);
  view_->EndPicture();
  // Row 0 stays empty, since recording draws nothing; the replay moves the line by (3, 2).
  view_->DrawPicture(&picture, {3, 2});
  EXPECT_EQ(Sketch(), "...... ...... ...rr. ......");
}

TEST_F(DrawingTest, TextStandsOnItsBaselineAndMovesThePen) {
  view_->DrawString("H", {0, 2});
  EXPECT_EQ(view_->PenLocation(), QoPoint(view_->StringWidth("H"), 2));
  // Index 7 starts row 1, which must hold ink; from 14 on come the baseline row and the one below,
  // which stay empty.
  EXPECT_NE(Sketch().substr(7, 6), "......");
  EXPECT_EQ(Sketch().substr(14), "...... ......");
}

TEST_F(DrawingTest, FontsMeasureAndConvert) {
  const QoFont plain;
  EXPECT_EQ(plain.Height().ascent, 10);
  EXPECT_EQ(plain.Height().Line(), 16);
  // Widths simply add up, with no kerning between A and V.
  EXPECT_FLOAT_EQ(plain.StringWidth("AV…"), plain.StringWidth("A") + plain.StringWidth("V…"));
  float escapements[3];
  plain.GetEscapements("é…m", 3, escapements);
  // There is one escapement for each character, not each byte, in units of the font size.
  EXPECT_FLOAT_EQ((escapements[0] + escapements[1] + escapements[2]) * plain.Size(),
                  plain.StringWidth("é…m"));
  EXPECT_EQ(plain.Truncated("naïve text", plain.StringWidth("naï…") + 0.5f), "naï…");
  EXPECT_EQ(QoFont::Fixed().StringWidth("iii"), QoFont::Fixed().StringWidth("WWW"));

  QoFont font = QoFont::Fixed();
  font.SetFamilyAndStyle(QoFont::Bold().FamilyAndStyle());
  EXPECT_STREQ(font.Family(), plain.Family());
  EXPECT_STREQ(font.Style(), "Bold");
  // An unknown family and style fall back to those of the plain font.
  font.SetFamilyAndStyle("No Such Family", "No Such Style");
  EXPECT_EQ(font.FamilyAndStyle(), plain.FamilyAndStyle());

  // Stored and dragged records hold a font as its 48 bytes.
  font.SetSize(13);
  char record[48];
  std::memcpy(record, &font, sizeof record);
  QoFont copy;
  std::memcpy(&copy, record, sizeof record);
  EXPECT_EQ(copy, font);
  EXPECT_EQ(copy.StringWidth("Bold"), font.StringWidth("Bold"));
}

}  // namespace
