/*
 * Checks an edit view's undo history by making edits, stepping back and forth, and comparing the
 * text, the selection, the menu labels and the modified mark with literal values. The tests share
 * a fixture that owns the view and starts it on a short two-line text with an empty history. Most
 * edits go through the view, which records them itself; the add-on and drag tests drive the
 * history directly, and there the order of recording and editing matters. Offsets are byte
 * offsets, so a character of several bytes moves them by more than one.
 */
#include <gtest/gtest.h>

#include "platform/interface/Menu.h"
#include "tests/ide/editor/EditView.h"
#include "tests/platform/driver/Driver.h"

namespace {

class UndoTest : public testing::Test {
 protected:
  // In this text "one" is 0-3, "two" 4-7, the first newline is at 7, "three" is 8-13, and the
  // length is 14. The offsets in the tests rely on it.
  UndoTest() { SetText("one two\nthree\n"); }

  void SetText(const std::string& text) {
    view_.SetText(text.data(), text.size());
    view_.history.ClearUndo();
    // ClearUndo keeps the modified mark, so it has to be cleared separately for a test to start
    // from a saved state.
    view_.history.SetModified(false);
  }
  std::string Text() { return {view_.Text(), size_t(view_.TextLength())}; }
  std::string Selection() {
    int32_t start, end;
    view_.GetSelection(&start, &end);
    return std::to_string(start) + "-" + std::to_string(end);
  }
  // The labels of the Undo and Redo items.
  std::string Items() {
    view_.history.UpdateUndoItems(&undoItem_, &redoItem_);
    return std::string(undoItem_.Label()) + (undoItem_.IsEnabled() ? "" : " (off)") + " / " +
           redoItem_.Label() + (redoItem_.IsEnabled() ? "" : " (off)");
  }
  void Undo() { view_.history.UndoStep(); }
  void Redo() { view_.history.RedoStep(); }
  KzUndoHistory& history() { return view_.history; }

  // Members are built in this order and destroyed in reverse, so the driver exists before the view
  // and outlives it.
  Driver driver_;
  EditView view_{QoRect(0, 0, 400, 300)};
  QoMenuItem undoItem_{"Undo", nullptr};
  QoMenuItem redoItem_{"Redo", nullptr};
};

TEST_F(UndoTest, TypingIsOneStepUntilTheCaretMovesAway) {
  EXPECT_EQ(Items(), "Can't Undo (off) / Can't Redo (off)");
  view_.Select(3, 3);
  view_.Type("a");
  view_.Type("b");
  view_.Type("\xC3\xA9");
  EXPECT_EQ(Text(), "oneab\xC3\xA9 two\nthree\n");
  EXPECT_EQ(Items(), "Undo Typing / Can't Redo (off)");
  // One step takes out all three Type calls, four bytes in total.
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Items(), "Can't Undo (off) / Redo Typing");
  Redo();
  EXPECT_EQ(Text(), "oneab\xC3\xA9 two\nthree\n");
  EXPECT_EQ(Selection(), "7-7");

  view_.Select(0, 0);  // a click elsewhere
  view_.Type("X");
  // Indices count from 0, so 1 means two records: the redone typing and the "X". Typing at 0 did
  // not extend the record that ended at 7.
  EXPECT_EQ(view_.history.lastIndex, 1);
  Undo();
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  // A new action after Undo drops what could be redone.
  view_.Select(8, 13);
  view_.Clear();
  EXPECT_EQ(Items(), "Undo Clear / Can't Redo (off)");
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Selection(), "8-13");
}

TEST_F(UndoTest, TypingOverASelectionAndBackspacingRestoreWhatWentFirst) {
  view_.Select(4, 7);
  view_.Type("2");
  view_.Type("!");
  EXPECT_EQ(Text(), "one 2!\nthree\n");
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Selection(), "4-7");
  Redo();
  EXPECT_EQ(Text(), "one 2!\nthree\n");

  // Backspacing over text that was there before the record collects it.
  SetText("one two\nthree\n");
  view_.Select(7, 7);
  view_.Backspace();
  view_.Backspace();
  view_.Backspace();
  view_.Type("6");
  EXPECT_EQ(Text(), "one 6\nthree\n");
  // The three backspaces and the "6" share one record, so a single Undo brings back "two".
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Selection(), "7-7");

  // Forward deletes, and a character of several bytes as one.
  SetText(
      "a\xE2\x82\xAC"
      "bc");
  view_.Select(1, 1);
  // The first delete takes the three bytes at 1-4, the second the "b" that has moved up to 1.
  view_.ForwardDelete();
  view_.ForwardDelete();
  EXPECT_EQ(Text(), "ac");
  Undo();
  EXPECT_EQ(Text(),
            "a\xE2\x82\xAC"
            "bc");
}

TEST_F(UndoTest, NothingToRemoveMakesNoStepAndKeepsWhatCanBeRedone) {
  view_.Select(0, 0);
  view_.Type("x");
  Undo();
  view_.Select(0, 0);
  view_.Backspace();
  view_.Select(view_.TextLength(), view_.TextLength());
  view_.ForwardDelete();
  // Had either key left an empty record, it would have cut off the typing that can still be
  // redone.
  EXPECT_EQ(Items(), "Can't Undo (off) / Redo Typing");
  Redo();
  EXPECT_EQ(Text(), "xone two\nthree\n");
}

TEST_F(UndoTest, TheModifiedMarkClearsOnlyWhereTheTextWasSaved) {
  view_.Select(0, 0);
  view_.Type("a");
  EXPECT_TRUE(view_.history.IsModified());
  Undo();
  EXPECT_FALSE(view_.history.IsModified());
  Redo();
  EXPECT_TRUE(view_.history.IsModified());

  view_.history.SetModified(false);  // saved with the "a"
  // The caret still stands right after the "a", so only the save separates the two records.
  // Joined, they would leave no step at which the text equals the saved one.
  view_.Type("b");                   // typed after the save: a step of its own
  Undo();
  EXPECT_EQ(Text(), "aone two\nthree\n");
  EXPECT_FALSE(view_.history.IsModified());
  Undo();
  EXPECT_TRUE(view_.history.IsModified());
  // Cutting off the saved step leaves no way back to the saved text.
  view_.Select(0, 0);
  view_.Type("z");
  // The text is back to "one two", but the saved text was "aone two", so the mark must stay.
  Undo();
  EXPECT_TRUE(view_.history.IsModified());
  // Dropping the history keeps unsaved changes marked.
  view_.history.ClearUndo();
  EXPECT_TRUE(view_.history.IsModified());
  EXPECT_EQ(view_.history.typingRecord, nullptr);
  view_.Type("q");  // a fresh record after the history went
  EXPECT_EQ(view_.history.lastIndex, 0);
}

TEST_F(UndoTest, ClipboardRecordsUndoAndRedoTheirEdits) {
  view_.Select(4, 8);
  view_.Cut();
  EXPECT_EQ(Text(), "one three\n");
  EXPECT_EQ(driver_.ClipboardText(), "two\n");
  qo_clipboard->SetText("other");
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  Redo();
  EXPECT_EQ(Text(), "one three\n");
  // Redoing a cut fills the clipboard again, replacing the "other" put there in between.
  EXPECT_EQ(driver_.ClipboardText(), "two\n");

  view_.Select(0, 3);
  qo_clipboard->SetText("ONE!");
  view_.Paste();
  EXPECT_EQ(Text(), "ONE! three\n");
  EXPECT_EQ(Items(), "Undo Paste / Can't Redo (off)");
  Undo();
  EXPECT_EQ(Text(), "one three\n");
  EXPECT_EQ(Selection(), "0-3");
  Redo();
  EXPECT_EQ(Text(), "ONE! three\n");
  EXPECT_EQ(Selection(), "0-4");
}

TEST_F(UndoTest, ShiftsKeepWholeLinesAndUndoRestoresThem) {
  SetText("a\nb\n c\n");
  view_.Select(2, 2);  // a caret at the start of a line
  view_.Shift(true);
  EXPECT_EQ(Text(), "a\n\tb\n c\n");
  // The caret has become a selection of the whole shifted line: tab, "b" and newline, 2 to 5.
  EXPECT_EQ(Selection(), "2-5");
  EXPECT_EQ(Items(), "Undo Indent / Can't Redo (off)");
  Undo();
  EXPECT_EQ(Text(), "a\nb\n c\n");
  Redo();
  EXPECT_EQ(Text(), "a\n\tb\n c\n");

  view_.Select(0, 7);
  view_.Shift(false);
  // Each line loses at most one leading tab or space here; "a" has none and stays as it is.
  EXPECT_EQ(Text(), "a\nb\nc\n");
  Undo();
  EXPECT_EQ(Text(), "a\n\tb\n c\n");
  view_.Select(0, 1);
  view_.Shift(false);  // nothing to take away: Undo and Redo change nothing
  Undo();
  Redo();
  EXPECT_EQ(Text(), "a\n\tb\n c\n");
}

TEST_F(UndoTest, AnAddOnsEditsAreOneStepAndNoneLeaveNoStep) {
  KzUndoHistory& history = view_.history;
  history.BeginAddOnRecord();
  history.EndAddOnRecord();
  // -1 is the index of an empty history.
  EXPECT_EQ(history.lastIndex, -1);

  history.BeginAddOnRecord();
  view_.Select(0, 3);
  history.AddOnDelete();
  history.AddOnInsert("ONE", 3);
  view_.Select(8, 13);  // a range stays in place after an insertion
  history.AddOnInsert(">", 1);
  history.EndAddOnRecord();
  EXPECT_EQ(Text(), "ONE two\n>three\n");
  EXPECT_EQ(Items(), "Undo Addon Action / Can't Redo (off)");
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  Redo();
  EXPECT_EQ(Text(), "ONE two\n>three\n");
  // The ">" went in at 8, before the selected "three", so the range 8-13 moved on by one.
  EXPECT_EQ(Selection(), "9-14");
}

TEST_F(UndoTest, DragsUndoMovesAndCopies) {
  // A move of "one " to after "two".
  view_.Select(0, 4);
  history().EndTyping();
  // The record is pushed before the text changes, while 0-4 is still selected. The drop offset 7
  // counts in the text before the move; with the four dragged bytes gone, the insertion lands at 7
  // - 4 = 3.
  history().currentRecord = new KzDragUndoer(&view_, "one ", 4, 7, true);
  history().PushRecord();
  view_.Delete();
  view_.Select(3, 3);
  view_.Insert("one ", 4, nullptr);
  EXPECT_EQ(Text(), "twoone \nthree\n");
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Selection(), "0-4");
  Redo();
  EXPECT_EQ(Text(), "twoone \nthree\n");
  EXPECT_EQ(Selection(), "3-7");

  // A copy from elsewhere leaves the selection in the text.
  SetText("one two\nthree\n");
  view_.Select(0, 3);
  // With false nothing is taken out, so the drop offset 8 is also where the text goes in.
  history().currentRecord = new KzDragUndoer(&view_, "XY", 2, 8, false);
  history().PushRecord();
  view_.Select(8, 8);
  view_.Insert("XY", 2, nullptr);
  Undo();
  EXPECT_EQ(Text(), "one two\nthree\n");
  EXPECT_EQ(Selection(), "0-3");
  Redo();
  EXPECT_EQ(Text(), "one two\nXYthree\n");
}

}  // namespace
