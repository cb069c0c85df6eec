/*
 * Types, clicks, cuts, pastes and drops into a text view and a text control, and checks the
 * resulting text, selection and messages. Both widgets send to one Listener, which turns message
 * codes into words in the fixture's journal. The constructor leaves the text view holding "Main"
 * with the focus, which is where each test starts. Changes() settles the driver and empties the
 * journal, so each call covers only what happened since the journal was last taken.
 */
#include "ide/app/widgets/KzTextView.h"

#include <climits>

#include "platform/interface/Window.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

constexpr uint32_t kFieldEdited = FourCC("FEdt");

// Notes the messages that the widgets send, by name.
class Listener : public QoHandler {
 public:
  explicit Listener(Journal& journal) : journal_(journal) {}

  void MessageReceived(QoMessage* message) override {
    journal_.Add(message->what == kTextChangedMessage ? "changed"
                 : message->what == kFieldEdited      ? "edited"
                                                      : "other");
  }

 private:
  Journal& journal_;
};

class KzTextViewTest : public WidgetFixture {
 protected:
  KzTextViewTest() {
    text_ = new KzTextView(QoRect(10, 10, 209, 29), "name", QO_FOLLOW_NONE,
                           QO_WILL_DRAW | QO_NAVIGABLE);
    control_ = new KzTextControl(QoRect(10, 50, 209, 70), "count", "Count:", "12",
                                 new QoMessage(kFieldEdited));
    Open({text_, control_});
    Locked([&] {
      // The listener has to belong to the window before the widgets can target it.
      window_->AddHandler(&listener_);
      text_->SetTarget(&listener_);
      control_->SetTarget(&listener_);
      text_->SetText("Main");
      text_->MakeFocus(true);
    });
    driver_.Settle();
  }

  ~KzTextViewTest() override {
    // The listener is a member and dies before the base fixture, so it is taken out of the window
    // first.
    Locked([&] { window_->RemoveHandler(&listener_); });
  }

  // Offsets count bytes, not characters: an é takes two.
  std::pair<int32_t, int32_t> Selection(QoTextView* view) {
    return Locked([&] {
      int32_t start, end;
      view->GetSelection(&start, &end);
      return std::pair(start, end);
    });
  }

  void Select(QoTextView* view, int32_t start, int32_t end) {
    Locked([&] { view->Select(start, end); });
  }

  std::string Changes() {
    driver_.Settle();
    return journal_.Take();
  }

  KzTextView* text_;
  KzTextControl* control_;
  Listener listener_{journal_};
};

TEST_F(KzTextViewTest, EveryChangeIsReportedAndEqualReplacementsToo) {
  EXPECT_EQ(Selection(text_), std::pair(0, 4));  // all of it, with the focus
  driver_.Type("ab");
  EXPECT_EQ(driver_.TextOf(text_), "ab");
  EXPECT_EQ(Changes(), "changed; changed");

  // One byte replaces one byte, so the length stays 2; the change must be reported even so.
  Select(text_, 0, 1);
  driver_.Type("x");
  EXPECT_EQ(driver_.TextOf(text_), "xb");
  EXPECT_EQ(Changes(), "changed");

  // Setting the text from code sends no message; the single "changed" below comes from the typed
  // key.
  Locked([&] { text_->SetText("été"); });
  Select(text_, 0, 2);  // one character of two bytes
  driver_.Type("e");
  EXPECT_EQ(driver_.TextOf(text_), "eté");
  EXPECT_EQ(Changes(), "changed");
  // The text is now e, t, é in four bytes, so 1 to 4 covers the t and both bytes of the é.
  Select(text_, 1, 4);
  driver_.PressKey(QO_BACKSPACE);
  EXPECT_EQ(driver_.TextOf(text_), "e");
  EXPECT_EQ(Changes(), "changed");

  driver_.PressKey(QO_LEFT_ARROW);
  EXPECT_EQ(Changes(), "");
  // Clearing the flag is reported too, although the text stays the same.
  Locked([&] { text_->SetChanged(false); });
  EXPECT_EQ(Changes(), "changed");
  EXPECT_FALSE(Locked([&] { return text_->Changed(); }));
}

TEST_F(KzTextViewTest, OnlyGainingTheFocusSelectsAll) {
  const QoPoint afterA = Locked([&] { return text_->ConvertToScreen(text_->PointAt(2)); });
  const QoPoint end = Locked([&] { return text_->ConvertToScreen(text_->PointAt(4)); });
  // The view already has the focus, so the click places the caret after "Ma" instead of selecting
  // all. The added 4 moves the point down from the top of the line.
  driver_.Click(afterA + QoPoint(0, 4));
  EXPECT_EQ(Selection(text_), std::pair(2, 2));
  driver_.HoldModifiers(QO_SHIFT_KEY);
  driver_.Click(end + QoPoint(0, 4));
  driver_.HoldModifiers(0);
  EXPECT_EQ(Selection(text_), std::pair(2, 4));

  // The focus has to leave first, since only gaining it selects everything.
  Locked([&] { control_->TextView()->MakeFocus(true); });
  Locked([&] { text_->MakeFocus(true); });
  EXPECT_EQ(Selection(text_), std::pair(0, 4));
}

TEST_F(KzTextViewTest, HomeEndAndThePageKeysAreIgnored) {
  Select(text_, 2, 2);
  for (char key : {QO_HOME, QO_END, QO_PAGE_UP, QO_PAGE_DOWN}) {
    driver_.PressKey(key);
    EXPECT_EQ(Selection(text_), std::pair(2, 2)) << int(key);
  }
  EXPECT_EQ(Changes(), "");
}

TEST_F(KzTextViewTest, DeleteRemovesTheWholeCharacterAfterTheCaret) {
  // In bytes, a is at 0, é at 1 to 2, the emoji at 3 to 6 and z at 7. With the caret at 1, the
  // first Delete takes two bytes and the second takes four.
  Locked([&] { text_->SetText("a\xC3\xA9\xF0\x9F\x98\x80z"); });  // a, é, an emoji, z
  Select(text_, 1, 1);
  driver_.PressKey(QO_DELETE);
  EXPECT_EQ(driver_.TextOf(text_), "a\xF0\x9F\x98\x80z");
  driver_.PressKey(QO_DELETE);
  EXPECT_EQ(driver_.TextOf(text_), "az");
  EXPECT_EQ(Changes(), "changed; changed");
  // At the end of the text there is nothing to delete, so nothing is reported.
  Select(text_, 2, 2);
  driver_.PressKey(QO_DELETE);
  EXPECT_EQ(driver_.TextOf(text_), "az");
  EXPECT_EQ(Changes(), "");

  // The control's field is the kit's, and does the same.
  QoTextView* field = control_->TextView();
  Locked([&] {
    // The literal is split because a hex escape would otherwise take in the digit 2 that follows.
    control_->SetText(
        "1\xC3\xA9"
        "2");
    field->MakeFocus(true);
    field->Select(1, 1);
  });
  driver_.PressKey(QO_DELETE);
  EXPECT_EQ(driver_.TextOf(control_), "12");
}

TEST_F(KzTextViewTest, TabMovesTheFocusAndOptionTabTypesATab) {
  driver_.PressKey(QO_TAB);
  EXPECT_EQ(Locked([&] { return window_->CurrentFocus(); }), control_->TextView());
  EXPECT_EQ(Changes(), "");

  Locked([&] { text_->MakeFocus(true); });
  Select(text_, 4, 4);
  // The Option key keeps Tab from moving the focus and puts the character at the caret.
  driver_.PressKey(QO_TAB, QO_OPTION_KEY);
  EXPECT_EQ(driver_.TextOf(text_), "Main\t");
  EXPECT_EQ(Changes(), "changed");
}

TEST_F(KzTextViewTest, CutPasteAndDroppedTextAreChanges) {
  Select(text_, 0, 2);
  // The cut leaves the caret at 0, so the paste restores "Main".
  driver_.PressKey('x', QO_COMMAND_KEY);
  EXPECT_EQ(driver_.TextOf(text_), "in");
  driver_.PressKey('v', QO_COMMAND_KEY);
  EXPECT_EQ(driver_.TextOf(text_), "Main");
  EXPECT_EQ(Changes(), "changed; changed");

  // The drop point is to the right of the text, so the dropped text lands at its end.
  driver_.DropText(driver_.PointIn(text_, {150, 5}), "Loop");
  EXPECT_EQ(driver_.TextOf(text_), "MainLoop");
  EXPECT_EQ(Changes(), "changed");
}

TEST_F(KzTextViewTest, TheControlSendsItsMessageAtEveryKeyCutAndPaste) {
  Locked([&] { control_->TextView()->MakeFocus(true); });
  driver_.Settle();
  // Throws away whatever setting up and moving the focus have noted.
  journal_.Take();
  driver_.Type("34");
  driver_.PressKey(QO_LEFT_ARROW);
  // The two digits, the arrow and select-all give one message each, which makes 4; the cut and the
  // paste give two each, for 8 in all.
  driver_.PressKey('a', QO_COMMAND_KEY);
  driver_.PressKey('x', QO_COMMAND_KEY);
  driver_.PressKey('v', QO_COMMAND_KEY);
  // With Command, the filter sees the key and then the cut or the paste that it makes.
  EXPECT_EQ(Changes(), "edited; edited; edited; edited; edited; edited; edited; edited");
  EXPECT_EQ(driver_.TextOf(control_), "34");

  // An empty messenger stops the messages, but typing still changes the text.
  Locked([&] { control_->SetTarget(QoMessenger()); });
  driver_.Type("5");
  EXPECT_EQ(Changes(), "");
  EXPECT_EQ(driver_.TextOf(control_), "345");
}

TEST_F(KzTextViewTest, TheControlReadsANumberHeldToInt32) {
  // Leading spaces and a sign are accepted, and reading stops at the first character that is no
  // digit, so "7 8" gives 7. No digits give 0, and values out of range are held at the nearer
  // limit.
  const std::pair<const char*, int32_t> cases[] = {
      {"42abc", 42},
      {"abc", 0},
      {"", 0},
      {"  -17", -17},
      {"+8", 8},
      {"2147483647", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"7 8", 7},
  };
  for (auto [text, value] : cases) {
    EXPECT_EQ(Locked([&] {
                control_->SetText(text);
                return control_->IntValue();
              }),
              value)
        << '"' << text << '"';
  }
}

}  // namespace
