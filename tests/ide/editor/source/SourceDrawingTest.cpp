// A styled source view in a window, edited as a user edits: after every edit the window shows
// exactly what it shows when all of it is drawn again, so that no edit leaves old lines, old
// styles or a stale band below the text behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/editor/undo/TextUndoer.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Forty lines of C, some of them longer than the view is wide.
std::string Source() {
  std::string text = "#include <stdio.h>\n";
  for (int32_t i = 0; i < 13; i++) {
    const std::string n = std::to_string(i);
    text += "/* step " + n + " */ static int f" + n + "(int v) { return v + " + n + "; }\n";
    text +=
        "const char* s" + n + " = \"text " + n + "\";  // a comment that runs on past the edge\n";
    text += "\n";
  }
  return text;
}

class SourceDrawingTest : public testing::Test {
 protected:
  SourceDrawingTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
    window_ = new QoWindow(QoRect(100, 100, 420, 340), "Source", QO_DOCUMENT_WINDOW, 0);
    view_ = new KzIDETextView(QoRect(0, 0, 320, 240), kKindCppSource);
    window_->AddChild(view_);
    window_->Show();
    const std::string text = Source();
    driver_.Locked(window_, [&] {
      view_->SetText(text.data(), text.size());
      view_->RestyleAll();
      // With the history emptied here, undoing everything in the last step stops at this text and
      // not before it.
      view_->ClearUndo();
    });
    driver_.Settle();
  }

  // Reads the view row by row. Both edges count, so a width of 320 gives 321 pixels a row.
  std::vector<rgb_color> Shown() {
    const QoRect frame = driver_.Locked(window_, [&] { return view_->Frame(); });
    const QoPoint origin = driver_.PointIn(view_, QoPoint(0, 0));
    std::vector<rgb_color> pixels;
    for (float y = 0; y <= frame.Height(); y++) {
      for (float x = 0; x <= frame.Width(); x++)
        pixels.push_back(driver_.PixelAt(origin + QoPoint(x, y)));
    }
    return pixels;
  }

  // Where the window differs from a whole redraw: empty, or the count and the first place.
  std::string AgainstAWholeRedraw() {
    // The edited picture has to be read before Invalidate, which has the whole view drawn again
    // and would cover up whatever the edit left behind.
    const std::vector<rgb_color> edited = Shown();
    driver_.Locked(window_, [&] { view_->Invalidate(); });
    driver_.Settle();
    const std::vector<rgb_color> redrawn = Shown();
    const QoRect frame = driver_.Locked(window_, [&] { return view_->Frame(); });
    const int32_t width = int32_t(frame.Width()) + 1;
    int32_t count = 0, first = -1;
    for (size_t i = 0; i < edited.size(); i++) {
      if (edited[i] == redrawn[i]) continue;
      if (count++ == 0) first = int32_t(i);
    }
    // An index turns back into a place by the row width: with 321 pixels a row, index 645 is
    // (3,2).
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at (" +
           std::to_string(first % width) + "," + std::to_string(first / width) + ")";
  }

  int32_t LineStart(int32_t line) {
    const std::string text(view_->Text(), view_->TextLength());
    int32_t offset = 0;
    for (int32_t i = 0; i < line && offset < int32_t(text.size()); i++) {
      offset = int32_t(text.find('\n', offset)) + 1;
    }
    return offset;
  }

  Driver driver_;
  QoWindow* window_;
  KzIDETextView* view_;
};

TEST_F(SourceDrawingTest, EveryEditShowsWhatAWholeRedrawShows) {
  struct Step {
    const char* what;
    // Runs later, under the window's lock, so a LineStart inside it is worked out on the text that
    // the earlier steps left.
    std::function<void()> edit;
  };
  const Step steps[] = {
      {"a comment opened at the top",
       [&] {
         view_->Select(0, 0);
         view_->KeyDown("/", 1);
         view_->KeyDown("*", 1);
       }},
      {"the comment taken back",
       [&] {
         view_->KeyDown("\x08", 1);
         view_->KeyDown("\x08", 1);
       }},
      {"a line joined to the one before",
       [&] {
         // Backspace at a line's start removes the newline before it, and the lines below move up
         // by one.
         view_->Select(LineStart(3), LineStart(3));
         view_->KeyDown("\x08", 1);
       }},
      {"three lines replaced by one word and the replacement undone",
       [&] {
         // The replacement and its undo run under one lock, and the pictures are compared only
         // after both.
         view_->Select(LineStart(2), LineStart(5));
         view_->ReplaceSelection("word");
         view_->UndoStep();
       }},
      {"lines pasted in the middle",
       [&] {
         view_->Select(LineStart(6) + 3, LineStart(8));
         view_->ReplaceSelection("a\n\"b\nc */\nd\n");
       }},
      {"all but the first lines removed",
       [&] {
         // Few lines remain, so the space below them must be cleared of the old ones.
         view_->Select(LineStart(4), view_->TextLength());
         view_->Clear();
       }},
      {"the text emptied",
       [&] {
         view_->SelectAll();
         view_->Clear();
       }},
      {"typed into the empty text",
       [&] {
         // The keys leave a line comment closed by its newline, then a string that is never
         // closed.
         for (const char* key : {"i", "f", " ", "(", "\n", "/", "/", "x", "\n", "\""})
           view_->KeyDown(key, 1);
       }},
      {"everything undone",
       [&] {
         while (view_->History().currentIndex >= 0) view_->UndoStep();
       }},
  };
  for (const Step& step : steps) {
    driver_.Locked(window_, step.edit);
    driver_.Settle();
    // EXPECT lets the later steps run after a difference, and the step's name tells which edit
    // caused it.
    EXPECT_EQ(AgainstAWholeRedraw(), "") << step.what;
  }
  // Equal pictures would not reveal a wrong text, so the undone text is compared with the source
  // as well.
  EXPECT_EQ(
      driver_.Locked(window_, [&] { return std::string(view_->Text(), view_->TextLength()); }),
      Source());
}

}  // namespace
