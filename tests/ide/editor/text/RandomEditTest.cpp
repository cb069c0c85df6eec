// Edits, undos and redos at random: the layout that each edit leaves equals a fresh layout of the
// whole text, the runs stay well-formed, and undoing everything gives the original bytes.
#include <gtest/gtest.h>

#include <random>

#include "tests/ide/editor/EditView.h"
#include "tests/platform/driver/Driver.h"

namespace {

std::string TextOf(STEngine& view) { return {view.Text(), size_t(view.TextLength())}; }

// Lays out the same text with the same styles from nothing.
void ExpectFreshLayout(EditView& view, float wrapWidth, const std::string& context) {
  if (view.TextLength() == 0) {
    // A fresh view holds no styles without text; this one keeps the style of what was removed.
    const LineTable& lines = view.Lines();
    // An empty text still has one line, and the table closes with an end entry, hence two entries.
    ASSERT_EQ(lines.Count(), 2) << context;
    const StyleRecord& style = view.Runs().Styles()[view.Runs()[0].styleIndex];
    EXPECT_EQ(lines[0].ascent, style.ascent) << context;
    // The end entry's top is the bottom of the last line, here the height of the one empty line in
    // the style that was kept.
    EXPECT_EQ(lines[1].top, style.ascent + style.descent) << context;
    return;
  }
  EditView fresh(view.Frame(), wrapWidth);
  // Frame, wrap width and tab width all bear on where lines break, so the fresh view must share
  // them or the tables would differ without a layout error.
  fresh.SetTabWidth(view.TabWidth());
  int32_t size;
  StyleRunArrayPtr runs(view.GetRunArray(0, view.TextLength(), &size));
  const std::string text = TextOf(view);
  fresh.SetText(text.data(), text.size(), runs.get());
  const LineTable& a = view.Lines();
  const LineTable& b = fresh.Lines();
  // Must be fatal: the loop below indexes both tables by the first one's count.
  ASSERT_EQ(a.Count(), b.Count()) << context;
  for (int32_t i = 0; i < a.Count(); i++) {
    ASSERT_EQ(a[i].offset, b[i].offset) << context << ", line " << i;
    ASSERT_FLOAT_EQ(a[i].top, b[i].top) << context << ", line " << i;
    // The end entry stands for no line, so its ascent isn't compared.
    if (i + 1 < a.Count()) {
      ASSERT_FLOAT_EQ(a[i].ascent, b[i].ascent) << context << ", line " << i;
    }
  }
  EXPECT_EQ(a[a.Count() - 1].offset, view.TextLength()) << context;
  EXPECT_FLOAT_EQ(view.TextRect().Height(), fresh.TextRect().Height()) << context;
}

// Checks the rules for runs: the first starts at 0, offsets rise strictly and stay below the
// text's length, neighbours differ in style, and each run's style is counted as in use.
void ExpectWellFormedRuns(EditView& view, const std::string& context) {
  StyleRuns& runs = view.Runs();
  if (view.TextLength() == 0) return;
  ASSERT_GT(runs.Count(), 0) << context;
  EXPECT_EQ(runs[0].offset, 0) << context;
  for (int32_t i = 1; i < runs.Count(); i++) {
    ASSERT_LT(runs[i - 1].offset, runs[i].offset) << context;
    ASSERT_LT(runs[i].offset, view.TextLength()) << context;
    // Two neighbours of equal style should have been merged into one run.
    ASSERT_FALSE(runs.StyleOf(i - 1) == runs.StyleOf(i)) << context << ", runs " << i;
  }
  for (int32_t i = 0; i < runs.Count(); i++) {
    ASSERT_GE(runs.Styles()[runs[i].styleIndex].refCount, 1) << context;
  }
}

class RandomEditTest : public testing::TestWithParam<uint32_t> {
 protected:
  Driver driver_;
};

TEST_P(RandomEditTest, IncrementalLayoutMatchesAFreshOneAndUndoRestoresTheText) {
  constexpr float kWrap = 180;
  std::mt19937 random(GetParam());
  auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  // Besides words, blanks and break characters, there are characters of two, three and four bytes,
  // and an identifier meant to be too long for a line.
  const char* pieces[] = {"a",
                          "word ",
                          "x",
                          " ",
                          "\t",
                          "\n",
                          "-",
                          "+=",
                          "\xC3\xA9",
                          "\xE2\x82\xAC",
                          "\xF0\x9D\x84\x9E",
                          "averyveryverylongidentifierhere",
                          "if (a < b) {\n",
                          "\t\treturn;\n",
                          "}\n"};
  // The first style stays at its defaults. The second changes only the colour, while the font
  // sizes 20 and 8 change widths and line heights and so force a new layout.
  TextStyle styles[4];
  styles[1].color = {200, 0, 0, 255};
  styles[2].font.SetSize(20);
  styles[3].font.SetSize(8);
  styles[3].kind = 2;

  EditView view(QoRect(0, 0, 300, 200), kWrap);
  const std::string original =
      "int main() {\n\treturn 0;\n}\n/* a comment that is long enough "
      "to wrap over the edge of the text rectangle */\n";
  view.SetText(original.data(), original.size());
  view.history.ClearUndo();
  // Marks the loaded text as the clean state, which undoing everything must reach again at the
  // end.
  view.history.SetModified(false);

  for (int step = 0; step < 400; step++) {
    const int32_t length = view.TextLength();
    const int32_t a = pick(length + 1), b = pick(length + 1);
    // Selections start and end between characters.
    auto boundary = [&](int32_t at) {
      while (at > 0 && at < length && (view.CharAt(at) & 0xC0) == 0x80) at--;
      // Steps back over continuation bytes to the lead byte: in a three-byte character at 5,
      // offset 7 becomes 5. Offsets 0 and length are returned as they are.
      return at;
    };
    const int32_t start = boundary(std::min(a, b)), end = boundary(std::max(a, b));
    std::string action;
    // Typing has three of the twelve cases, the other actions one each.
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        // Two times in three this is a bare caret, otherwise the typed piece replaces a selection.
        view.Select(start, pick(3) ? start : end);
        action = "type";
        view.Type(pieces[pick(std::size(pieces))]);
        break;
      case 3:
        view.Select(start, pick(2) ? start : end);
        action = "backspace";
        view.Backspace();
        break;
      case 4:
        view.Select(start, pick(2) ? start : end);
        action = "delete";
        view.ForwardDelete();
        break;
      case 5:
        view.Select(start, end);
        action = "cut or clear";
        pick(2) ? view.Cut() : view.Clear();
        break;
      case 6:
        view.Select(start, end);
        action = "paste";
        qo_clipboard->SetText(pieces[pick(std::size(pieces))]);
        view.Paste();
        break;
      case 7: {
        view.Select(start, end);
        action = "restyle";
        StyleRunArrayPtr runs(StyleRunArray::Allocate(1));
        const TextStyle& style = styles[pick(4)];
        // The run's offset counts from the start of the range it is applied to, so one run at 0
        // covers start to end.
        runs->Runs()[0] = {0, style.font, style.color, style.kind};
        view.ApplyRunArray(start, end, runs.get(), true);
        break;
      }
      case 8:
        view.Select(start, end);
        action = "shift";
        view.Shift(pick(2));
        break;
      case 11: {
        // Text dropped from elsewhere, with styles or with a damaged style block.
        view.Select(start, end);
        action = "drop";
        const std::string dropped = pieces[pick(std::size(pieces))];
        QoMessage drop(STEngine::kDragData);
        drop.AddData("text/plain", STEngine::kMimeType, dropped.data(), dropped.size());
        StyleRunArrayPtr runs(StyleRunArray::Allocate(1));
        const TextStyle& style = styles[pick(4)];
        runs->Runs()[0] = {0, style.font, style.color, style.kind};
        // Half the time the size is one byte short of the block, so the drop must cope with a
        // style block that is cut off. The layout and run checks below apply either way.
        drop.AddData("style", StyleRunArray::kType, runs.get(), runs->Size() - pick(2));
        view.MessageDropped(&drop, view.PointAt(b), {});
        break;
      }
      case 9:
        action = "undo";
        // Undo and redo may come up when there is no step to take; the checks after the switch run
        // all the same.
        view.history.UndoStep();
        break;
      case 10:
        action = "redo";
        view.history.RedoStep();
        break;
    }
    const std::string context = "step " + std::to_string(step) + " (" + action + ", " +
                                std::to_string(view.TextLength()) + " bytes)";
    // A fatal failure inside a helper only returns from the helper, so this wrapper is needed to
    // end the test at the first bad step.
    ASSERT_NO_FATAL_FAILURE(ExpectFreshLayout(view, kWrap, context));
    ASSERT_NO_FATAL_FAILURE(ExpectWellFormedRuns(view, context));
  }
  while (view.history.currentIndex >= 0) view.history.UndoStep();
  EXPECT_EQ(TextOf(view), original);
  // Undoing must restore the clean mark as well as the bytes.
  EXPECT_FALSE(view.history.IsModified());
  ExpectFreshLayout(view, kWrap, "after undoing everything");
  while (view.history.currentIndex < view.history.lastIndex) view.history.RedoStep();
  // Redoing runs up to the last recorded step, so the whole remaining history is replayed before
  // this layout check.
  ExpectFreshLayout(view, kWrap, "after redoing everything");
}

// Five fixed seeds of 400 steps each make 2000 edits, the same in each run.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest, testing::Values(1u, 2u, 3u, 42u, 2026u));

}  // namespace
