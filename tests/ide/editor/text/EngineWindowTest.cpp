// The engine in a window, driven by mouse and keys as a user would.
#include <gtest/gtest.h>

#include "ide/app/widgets/KzListView.h"
#include "platform/interface/ScrollBar.h"
#include "tests/ide/editor/EditView.h"
#include "tests/platform/driver/Driver.h"

namespace {

class EngineWindowTest : public testing::Test {
 protected:
  EngineWindowTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
    window_ = new QoWindow(QoRect(100, 100, 500, 330), "Styled", QO_DOCUMENT_WINDOW, 0);
    view_ = new EditView(QoRect(0, 0, 385, 230 - 1), 360);
    window_->AddChild(
        new QoScrollView("scroll", view_, QO_FOLLOW_ALL, 0, false, true, QO_NO_BORDER));
    window_->Show();
    driver_.Locked(window_, [&] { view_->MakeFocus(); });
    driver_.Settle();
  }

  void SetText(const std::string& text) {
    driver_.Locked(window_, [&] {
      view_->SetText(text.data(), text.size());
      view_->history.ClearUndo();
    });
    driver_.Settle();
  }
  std::string Text() {
    return driver_.Locked(window_, [&] { return std::string(view_->Text(), view_->TextLength()); });
  }
  std::string Selection() {
    return driver_.Locked(window_, [&] {
      int32_t start, end;
      view_->GetSelection(&start, &end);
      return std::to_string(start) + "-" + std::to_string(end);
    });
  }
  // The screen point at an offset of the text, dx pixels to its right and halfway down its line.
  QoPoint At(int32_t offset, float dx = 0) {
    const QoPoint where = driver_.Locked(window_, [&] {
      float height;
      const QoPoint point = view_->PointAt(offset, &height);
      return QoPoint(point.x + 1 + dx, point.y + height / 2);
    });
    return driver_.PointIn(view_, where);
  }
  float CharWidth(int32_t offset) {
    return driver_.Locked(window_,
                          [&] { return view_->PointAt(offset + 1).x - view_->PointAt(offset).x; });
  }

  Driver driver_;
  QoWindow* window_;
  EditView* view_;
};

TEST_F(EngineWindowTest, TypesAndDeletesWholeCharacters) {
  SetText("ab\n");
  driver_.Click(At(1));
  driver_.Type("x\xC3\xA9y");
  EXPECT_EQ(Text(), "ax\xC3\xA9yb\n");
  driver_.PressKey(QO_LEFT_ARROW);
  driver_.PressKey(QO_BACKSPACE);
  EXPECT_EQ(Text(), "axyb\n");
  EXPECT_EQ(Selection(), "2-2");
  driver_.PressKey(QO_RIGHT_ARROW, QO_SHIFT_KEY);
  driver_.PressKey(QO_RIGHT_ARROW, QO_SHIFT_KEY);
  EXPECT_EQ(Selection(), "2-4");
  driver_.Type("Z");
  EXPECT_EQ(Text(), "axZ\n");
  driver_.PressKey(QO_DELETE);
  driver_.PressKey(QO_DELETE);
  driver_.PressKey(QO_DELETE);  // at the end: nothing
  EXPECT_EQ(Text(), "axZ");
}

TEST_F(EngineWindowTest, ClicksPlaceTheCaretAndCountToLines) {
  SetText("hello world\nsecond line\n");
  const float w = CharWidth(1);
  driver_.Click(At(1, w * 0.3f));
  EXPECT_EQ(Selection(), "1-1");
  driver_.Click(At(1, w * 0.7f));  // the right half of a character puts the caret after it
  EXPECT_EQ(Selection(), "2-2");
  driver_.Click(driver_.PointIn(view_, {350, At(0).y - driver_.PointIn(view_, {0, 0}).y}));
  EXPECT_EQ(Selection(), "11-11");  // past the end of a line: before its LF

  const QoPoint word = At(14);
  driver_.Click(word);
  driver_.Click(word);
  EXPECT_EQ(Selection(), "12-18");  // a double click: the word
  driver_.Click(word);
  EXPECT_EQ(Selection(), "12-24");  // a triple click: the line with its LF
  driver_.Click(word);
  EXPECT_EQ(Selection(), "14-14");  // and a fourth starts afresh

  driver_.Click(At(3));
  driver_.HoldModifiers(QO_SHIFT_KEY);
  driver_.Click(At(8));
  EXPECT_EQ(Selection(), "3-8");
  driver_.Click(At(5));  // within the selection, after its start: the start stays
  EXPECT_EQ(Selection(), "3-5");
  driver_.Click(At(1));  // before the start: the end stays
  EXPECT_EQ(Selection(), "1-5");
  driver_.HoldModifiers(0);
}

TEST_F(EngineWindowTest, DragsSelectAndTheClipboardKeysCutCopyAndPaste) {
  SetText("one two three\n");
  driver_.Drag(At(4), At(7));
  EXPECT_EQ(Selection(), "4-7");
  driver_.PressKey('c', QO_COMMAND_KEY);
  EXPECT_EQ(driver_.ClipboardText(), "two");
  driver_.Click(At(13));
  driver_.PressKey('v', QO_COMMAND_KEY);
  EXPECT_EQ(Text(), "one two threetwo\n");
  driver_.Drag(At(0), At(4));
  driver_.PressKey('x', QO_COMMAND_KEY);
  EXPECT_EQ(Text(), "two threetwo\n");
  EXPECT_EQ(driver_.ClipboardText(), "one ");
}

TEST_F(EngineWindowTest, DropsMoveOwnTextAndInsertOthers) {
  SetText("alpha beta gamma\n");
  driver_.Locked(window_, [&] { view_->Select(0, 6); });  // "alpha "
  driver_.Drag(At(2), At(3));                             // inside the selection: nothing
  EXPECT_EQ(Text(), "alpha beta gamma\n");
  driver_.Drag(At(2), At(11));  // after "beta ": moved there and selected
  EXPECT_EQ(Text(), "beta alpha gamma\n");
  EXPECT_EQ(Selection(), "5-11");

  // Text from elsewhere goes in without taking the selection away.
  driver_.DropText(At(16), "!");
  EXPECT_EQ(Text(), "beta alpha gamma!\n");
}

TEST_F(EngineWindowTest, HomeAndEndScrollWithoutMovingTheCaret) {
  std::string text;
  for (int i = 0; i < 80; i++) text += "line " + std::to_string(i) + "\n";
  SetText(text);
  driver_.Click(At(2));
  driver_.PressKey(QO_END);
  const float scrolled = driver_.Locked(window_, [&] { return view_->Bounds().top; });
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(Selection(), "2-2");
  driver_.PressKey(QO_HOME);
  EXPECT_EQ(driver_.Locked(window_, [&] { return view_->Bounds().top; }), 0);
  EXPECT_EQ(Selection(), "2-2");

  driver_.Locked(window_, [&] {
    EXPECT_EQ(view_->CountLines(), 81);  // with the empty last line
    view_->GoToLine(200);
    EXPECT_EQ(view_->CurrentLine(), 80);
    view_->GoToLine(3);
    int32_t start, end;
    view_->GetSelection(&start, &end);
    EXPECT_EQ(start, 21);
  });
}

}  // namespace

namespace {

TEST_F(EngineWindowTest, DrawsStylesTheSelectionAndTheCaret) {
  SetHiliteColor({255, 230, 120, 255});  // apart from the greys at the edges of glyphs
  SetText("int main() {\n\treturn 0;  // done\n}\n");
  driver_.Locked(window_, [&] {
    TextStyle keyword, comment, big;
    keyword.color = {0, 0, 200, 255};
    keyword.kind = 2;
    comment.color = {200, 0, 0, 255};
    big.font = QoFont::Bold();
    big.font.SetSize(20);
    auto apply = [&](int32_t from, int32_t to, const TextStyle& style) {
      StyleRunArrayPtr runs(StyleRunArray::Allocate(1));
      runs->Runs()[0] = {0, style.font, style.color, style.kind};
      view_->ApplyRunArray(from, to, runs.get(), true);
    };
    apply(0, 3, keyword);
    apply(14, 20, big);
    apply(25, 32, comment);
    view_->Select(4, 8);  // "main"
  });
  driver_.Settle();
  auto colorIn = [&](int32_t from, int32_t to, rgb_color wanted) {
    // Whether some pixel of the characters from..to has about the colour (the edges of glyphs are
    // mixed with what lies behind them).
    auto near = [&](rgb_color c) {
      return std::abs(c.red - wanted.red) + std::abs(c.green - wanted.green) +
                 std::abs(c.blue - wanted.blue) <
             24;
    };
    for (int32_t offset = from; offset < to; offset++) {
      const QoPoint left = At(offset, 0);
      for (float dx = 0; dx < CharWidth(offset); dx++) {
        for (float dy = -6; dy <= 6; dy++) {
          if (near(driver_.PixelAt({left.x + dx, left.y + dy}))) return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(colorIn(0, 3, {0, 0, 200}));
  EXPECT_TRUE(colorIn(25, 32, {200, 0, 0}));
  EXPECT_TRUE(colorIn(4, 8, HiliteColor()));
  EXPECT_FALSE(colorIn(9, 12, HiliteColor()));
  // The bigger line is taller than the others.
  driver_.Locked(window_, [&] {
    float first, second;
    view_->PointAt(0, &first);
    view_->PointAt(14, &second);
    EXPECT_GT(second, first);
  });

  // A caret: a dark line at the offset. It would blink at each pulse.
  driver_.Locked(window_, [&] { window_->SetPulseRate(0); });
  driver_.Click(At(1));
  const QoPoint caret = driver_.PointIn(view_, driver_.Locked(window_, [&] {
    float height;
    const QoPoint point = view_->PointAt(1, &height);
    return QoPoint(point.x, point.y + height / 2);
  }));
  EXPECT_FALSE(colorIn(4, 8, HiliteColor()));
  const rgb_color shown = driver_.PixelAt(caret);
  EXPECT_LT(shown.red + shown.green + shown.blue, 3 * 128);

  // The line being typed in is drawn off screen and copied.
  driver_.Locked(window_, [&] { view_->MakeOffscreen(QO_RGB_32_BIT); });
  driver_.Click(At(32));
  driver_.Type(" and more");
  EXPECT_EQ(Text(), "int main() {\n\treturn 0;  // done and more\n}\n");
  EXPECT_TRUE(colorIn(33, 41, {200, 0, 0}));
  EXPECT_TRUE(colorIn(14, 20, {0, 0, 0}));
}

}  // namespace
