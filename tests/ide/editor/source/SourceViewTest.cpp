// The source view's editing: auto-indent, balance, shifts, motions by word and line, deletions to
// the line's end, paste with carriage returns, and the leading comment of a declaration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/interface/Clipboard.h"
#include "tests/platform/driver/Driver.h"

namespace {

class SourceViewTest : public testing::Test {
 protected:
  void SetText(const std::string& text) {
    view_.SetText(text.data(), text.size());
    view_.RestyleAll();
    view_.ClearUndo();
    view_.SetModified(false);
  }
  std::string Text() { return {view_.Text(), size_t(view_.TextLength())}; }
  std::string Selected() {
    int32_t start, end;
    view_.GetSelection(&start, &end);
    return Text().substr(start, end - start);
  }
  std::pair<int32_t, int32_t> Selection() {
    int32_t start, end;
    view_.GetSelection(&start, &end);
    return {start, end};
  }
  void Command(uint32_t what) {
    QoMessage message(what);
    view_.MessageReceived(&message);
  }

  Driver driver_;
  KzIDETextView view_{QoRect(0, 0, 400, 300), kKindCppSource};
};

TEST_F(SourceViewTest, ReturnIndentsLikeTheLineBefore) {
  view_.SetAutoIndent(true);
  struct Case {
    const char* text;
    int32_t caret;
    const char* result;
  };
  const Case cases[] = {
      {"    abc\n", 7, "    abc\n    \n"},  // after the line's last character
      {"    abc\n", 2, "  \n    abc\n"},    // after the second space
      {"    abc\n", 0, "\n    abc\n"},      // at the line's start
      {"    a\n\n", 6, "    a\n\n\n"},      // right after an LF
  };
  for (const Case& c : cases) {
    SetText(c.text);
    view_.Select(c.caret, c.caret);
    view_.KeyDown("\n", 1);
    EXPECT_EQ(Text(), c.result) << c.caret;
    view_.UndoStep();
    EXPECT_EQ(Text(), c.text) << c.caret;
  }
}

TEST_F(SourceViewTest, BalanceWidensToEachEnclosingPair) {
  SetText("f(a, b[1], c);");
  view_.Select(8, 8);  // after the digit
  view_.Balance();
  EXPECT_EQ(Selected(), "1");
  view_.Balance();
  EXPECT_EQ(Selected(), "a, b[1], c");
  const int32_t beeps = driver_.CountBeeps();
  view_.Balance();
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);
  EXPECT_EQ(Selected(), "a, b[1], c");
}

TEST_F(SourceViewTest, ShiftsWholeLinesAndUndoesThem) {
  SetText("a\n b\nc\n");
  view_.Select(0, 0);
  view_.ShiftRightCommand();
  EXPECT_EQ(Text(), "\ta\n b\nc\n");
  EXPECT_EQ(Selected(), "\ta\n");
  view_.Select(1, 5);
  view_.ShiftLeftCommand();
  EXPECT_EQ(Text(), "a\nb\nc\n");
  EXPECT_EQ(Selected(), "a\nb\n");
  view_.UndoStep();
  view_.UndoStep();
  EXPECT_EQ(Text(), "a\n b\nc\n");
  // Back where it was loaded: clean again.
  EXPECT_FALSE(view_.IsModified());
  // The last, empty line: the selection holds no line after it.
  SetText("x\n");
  view_.Select(0, 2);
  view_.ShiftLeftCommand();
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(0, 2)));
}

TEST_F(SourceViewTest, WordAndLineMotionsAndDeletions) {
  SetText("int my_var2 = 1;\n  next   word\n");
  view_.Select(6, 6);
  Command(3023);  // select previous word
  EXPECT_EQ(Selected(), "my");
  view_.Select(6, 6);
  Command(3003);  // move word left
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>(4, 4)));
  view_.Select(23, 23);  // in the run of spaces
  Command(3024);         // select next word
  EXPECT_EQ(Selected(), "   word");
  view_.Select(4, 4);
  Command(3018);  // delete to end of line
  EXPECT_EQ(Text(), "int \n  next   word\n");
  view_.Select(18, 18);
  Command(3018);  // on the last line: the LF stays
  EXPECT_EQ(Text(), "int \n  next   word\n");
  view_.UndoStep();
  EXPECT_EQ(Text(), "int my_var2 = 1;\n  next   word\n");

  // Two line motions keep the column across a shorter line.
  SetText("abcdef\nab\nabcdef\n");
  view_.Select(5, 5);
  Command(3028);
  Command(3028);
  EXPECT_EQ(Selected(), "f\nab\nabcde");
}

TEST_F(SourceViewTest, PasteTurnsCarriageReturnsIntoNewlines) {
  driver_.SetClipboardText("a\r\nb");
  SetText("x");
  view_.Select(1, 1);
  view_.Paste();
  EXPECT_EQ(Text(), "xa\n\nb");
  EXPECT_EQ(driver_.ClipboardText(), "a\n\nb");
  view_.UndoStep();
  EXPECT_EQ(Text(), "x");
  // Nothing to paste makes no step.
  driver_.SetClipboardText("");
  qo_clipboard->Lock();
  qo_clipboard->Clear();
  qo_clipboard->Commit();
  qo_clipboard->Unlock();
  view_.Paste();
  EXPECT_EQ(view_.History().currentIndex, -1);
}

TEST_F(SourceViewTest, ADeclarationComesWithTheCommentsAboveIt) {
  const std::string text =
      "int a;\n"
      "// One.\n"
      "/* Two\n   lines */\n"
      "\n"
      "void f();\n"
      "int b;\n";
  SetText(text);
  EXPECT_EQ(view_.FindStatementStart(int32_t(text.find("void"))), int32_t(text.find("// One")));
  EXPECT_EQ(view_.FindStatementStart(int32_t(text.find("int b"))), int32_t(text.find("int b")));
}

}  // namespace

namespace {

// A key restyles near the edit only: a run far below that was given another style on purpose
// keeps it, while the edited line is styled anew.
TEST(IncrementalStylingTest, AKeyRestylesOnlyNearTheEdit) {
  Driver driver;
  KzIDETextView view(QoRect(0, 0, 400, 300), kKindCppSource);
  std::string text;
  for (int i = 0; i < 2000; i++) text += "int value" + std::to_string(i) + " = 0;\n";
  view.SetText(text.data(), text.size());
  view.RestyleAll();
  const int32_t far = int32_t(text.size()) - 10;
  TextStyle marked = view.Styler().StyleOfKind(KzSyntaxStyler::kString);
  view.Runs().SetStyleRange(far, far + 3, view.TextLength(), STYLE_ALL, &marked);
  view.Select(0, 0);
  view.KeyDown("/", 1);
  view.KeyDown("/", 1);
  StyleRuns& runs = view.Runs();
  EXPECT_EQ(runs.StyleOf(runs.RunIndexAt(0)).kind, KzSyntaxStyler::kLineComment);
  EXPECT_EQ(runs.StyleOf(runs.RunIndexAt(10)).kind, KzSyntaxStyler::kLineComment);
  EXPECT_EQ(runs.StyleOf(runs.RunIndexAt(18)).kind, KzSyntaxStyler::kKeyword);  // next line
  EXPECT_EQ(runs.StyleOf(runs.RunIndexAt(far + 2 + 1)).kind, KzSyntaxStyler::kString);
}

TEST(PrintTest, PrintsTheTextPageByPage) {
  Driver driver;
  const std::string pdf = testing::TempDir() + "/print-" + std::to_string(getpid()) + ".pdf";
  driver.PrintTo(pdf);
  KzIDETextView view(QoRect(0, 0, 400, 300), kKindCppSource);
  std::string text;
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + "\n";
  view.SetText(text.data(), text.size());
  view.RestyleAll();
  view.Print();
  FILE* file = fopen(pdf.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  fseek(file, 0, SEEK_END);
  EXPECT_GT(ftell(file), 1000);
  fclose(file);
  remove(pdf.c_str());
  driver.PrintTo(std::nullopt);
  view.Print();  // a cancelled setup prints nothing and returns
}

}  // namespace
