/*
 * Plays the user of a Gallery window through the Driver and compares what the window reports with
 * what the input should cause. The fixture starts an application and a new window for each test.
 * Reports collect in the journal, and Take returns them joined by semicolons and empties it, so
 * each check sees only what came since the last one. Control state is read under the window's
 * lock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"
#include "tests/platform/driver/Driver.h"
#include "tests/platform/interface/Gallery.h"
#include "tests/platform/interface/Journal.h"

namespace {

class ControlsTest : public testing::Test {
 protected:
  ControlsTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
    window_ = new Gallery([this](const std::string& entry) { journal_.Add(entry); });
    window_->Show();
    // Lets the window finish appearing and become active, since keys go to the active window.
    driver_.Settle();
  }

  template <class View = QoView>
  View* Find(const char* name) {
    return driver_.Find<View>(window_, name);
  }

  int32_t ValueOf(const char* label) {
    return driver_.Locked(window_, [&] { return Find<QoControl>(label)->Value(); });
  }

  // A view scrolls by moving its bounds, so their top is the distance scrolled.
  float ScrolledBy(QoView* view) {
    return driver_.Locked(view, [&] { return view->Bounds().top; });
  }

  void PressKeys(std::initializer_list<char> keys, uint32_t modifiers = 0) {
    for (char key : keys) driver_.PressKey(key, modifiers);
  }

  // Declared before the driver and so destroyed after it: the window can still report while the
  // driver ends the program.
  Journal journal_;
  Driver driver_;
  QoWindow* window_;
};

// Warnings starts on, so one click gives 0. The second click on x86 reports nothing, as it is
// already on. Profile, Both and Revert are disabled, and the drag lets go of Apply outside it, so
// none of them report.
TEST_F(ControlsTest, ClicksActOnlyOnEnabledControlsAndOnlyWhenReleasedInside) {
  for (const char* label :
       {"Warnings", "Profile", "x86", "x86", "Both", "Revert", "dot", "Apply"}) {
    driver_.Click(window_, label);
  }
  driver_.Drag(driver_.CenterOf(Find("Apply")), driver_.CenterOf(Find("Ask…")));
  EXPECT_EQ(journal_.Take(), "Warnings; x86; Dot; Apply");
  EXPECT_EQ(ValueOf("Warnings"), 0);
  EXPECT_EQ(ValueOf("PowerPC"), 0);
  EXPECT_EQ(ValueOf("x86"), 1);
  EXPECT_EQ(ValueOf("dot"), 1);
  EXPECT_EQ(ValueOf("Apply"), 0);

  // A value set by code still turns off the other radio buttons, but sends no message.
  driver_.Locked(window_, [&] { Find<QoControl>("PowerPC")->SetValue(1); });
  driver_.Settle();
  EXPECT_EQ(ValueOf("x86"), 0);
  EXPECT_EQ(journal_.Take(), "");
}

TEST_F(ControlsTest, TabSkipsWhatIsDisabledAndReturnPressesTheDefault) {
  // Two tabs reach Symbols and two more x86, past the disabled Profile. The next passes Both and
  // lands in the name field, whose text is reported when the focus leaves it. The line feed then
  // presses Apply, the default button.
  driver_.Type("\t\t \t\t \tWorld\t\n");
  driver_.PressKey(QO_TAB, QO_SHIFT_KEY);
  driver_.Type("Again\t ");
  PressKeys({QO_DOWN_ARROW, QO_ENTER});
  EXPECT_EQ(journal_.Take(), "Symbols; x86; Name World; Apply; Name Again; Library");
}

TEST_F(ControlsTest, MenusWorkByClicksByOneDragAndByKeys) {
  driver_.ChooseFromMenuBar(window_, {"File", "Open Recent", "Scanner.cpp"});
  // Save is disabled, so clicking it chooses nothing and the File menu stays open until Escape.
  driver_.ChooseFromMenuBar(window_, {"File", "Save"});
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  driver_.PressKey(QO_ESCAPE);

  driver_.Press(driver_.CenterOf(Find("kind")));
  driver_.MoveMouse(driver_.MenuItemCenter("Library"));
  driver_.Release();
  EXPECT_EQ(journal_.Take(), "Scanner.cpp; Library");

  driver_.PressKey(QO_FUNCTION_KEY, 0, QO_F10_KEY);
  // Down reaches Open Recent, Right and Left open and close its submenu, and the next Down skips
  // the separator and the disabled Save to land on Save As.
  PressKeys({QO_DOWN_ARROW, QO_RIGHT_ARROW, QO_LEFT_ARROW, QO_DOWN_ARROW, QO_ENTER});
  driver_.PressKey('f', QO_OPTION_KEY);
  PressKeys({QO_RIGHT_ARROW, 'd', QO_ENTER});
  PressKeys({'s', 'S'}, QO_COMMAND_KEY);
  EXPECT_EQ(journal_.Take(), "Save As; Details; Save As");
  EXPECT_EQ(driver_.CountOpenMenus(), 0);
  EXPECT_FALSE(window_->KeyMenuBar()->FindItem("Icons")->IsMarked());
}

TEST_F(ControlsTest, TextIsEditedByCharactersWordsAndTheClipboard) {
  auto* text = Find<QoTextView>("text");
  driver_.Click(text);
  driver_.PressKey('a', QO_COMMAND_KEY);
  driver_.Type("één two");
  driver_.PressKey(QO_ENTER, QO_OPTION_KEY);
  driver_.Type("three");
  // Takes one é from "één", then cuts "two" from the first line and pastes it at the end of the
  // text.
  PressKeys({QO_UP_ARROW, QO_HOME, QO_RIGHT_ARROW, QO_DELETE, QO_END});
  driver_.PressKey(QO_LEFT_ARROW, QO_COMMAND_KEY | QO_SHIFT_KEY);
  PressKeys({'x', QO_END, 'v'}, QO_COMMAND_KEY);
  EXPECT_EQ(driver_.TextOf(text), "én \nthreetwo");

  // With a top inset of 4 and lines of 16, y 28 falls in the second line, which is now the single
  // word "threetwo".
  driver_.DoubleClick(driver_.PointIn(text, {20, 28}));
  driver_.PressKey('c', QO_COMMAND_KEY);
  EXPECT_EQ(driver_.ClipboardText(), "threetwo");
  driver_.DropText(driver_.PointIn(text, {1, 8}), "> ");
  EXPECT_EQ(driver_.TextOf(text), "> én \nthreetwo");
}

TEST_F(ControlsTest, AFieldRefusesWhatDoesNotFit) {
  QoTextView* field = Find<QoTextControl>("name")->TextView();
  driver_.Locked(field, [&] {
    field->SetMaxBytes(4);
    field->DisallowChar('-');
    field->MakeFocus();
  });
  // The paste loses the hyphen and the line break, and é needs two bytes where one is left, which
  // gives "abc". Of the typed keys only d fits.
  driver_.SetClipboardText("a-\nbcé");
  driver_.PressKey('v', QO_COMMAND_KEY);
  driver_.Type("-de");
  EXPECT_EQ(driver_.TextOf(field), "abcd");
  EXPECT_EQ(driver_.CountBeeps(), 2);
}

TEST_F(ControlsTest, TextWrapsAndScrollsByWheelAndThumb) {
  auto* text = Find<QoTextView>("text");
  // Each of the four paragraphs wraps into two lines, and the last line break adds an empty one.
  EXPECT_EQ(text->CountLines(), 9);
  driver_.TurnWheel(driver_.CenterOf(text), 10);
  // Nine lines of 16 and two insets of 4 make 152, of which 112 show, so scrolling stops at 40.
  EXPECT_EQ(ScrolledBy(text), 9 * 16 + 8 - 112);
  const QoPoint thumb = driver_.CenterOf(text->ScrollBar(QO_VERTICAL));
  driver_.Drag(thumb, thumb - QoPoint(0, 200));
  EXPECT_EQ(ScrolledBy(text), 0);
  driver_.Click(thumb + QoPoint(0, 50));
  EXPECT_EQ(ScrolledBy(text), 40);

  driver_.Resize(window_, 900, 389);
  // At this width no paragraph wraps: five lines need 88 of the 112, so the scroll offset falls
  // back to 0.
  EXPECT_EQ(text->CountLines(), 5);
  EXPECT_EQ(ScrolledBy(text), 0);
}

TEST_F(ControlsTest, AnOutlineFoldsSelectsAndInvokes) {
  auto* list = Find<QoOutlineListView>("list");
  // Folds Sources, which hides the selected row 2 and leaves row 0 selected. Reported indexes
  // count visible rows: with Sources open again Libraries is row 7, and with both open the last
  // row is 13.
  driver_.Click(driver_.PointIn(list, {8, 10}));
  EXPECT_EQ(list->CountItems(), 2);
  PressKeys({QO_RIGHT_ARROW, QO_END, QO_RIGHT_ARROW, QO_END});
  EXPECT_GT(ScrolledBy(list), 0);
  PressKeys({QO_LEFT_ARROW});
  driver_.DoubleClick(driver_.PointIn(list, list->ItemFrame(9).Center()));
  EXPECT_EQ(journal_.Take(), "Select 0; Select 7; Select 13; Select 7; Select 9; Invoke 9");
}

TEST_F(ControlsTest, ThePaletteGivesTheColourThatItShows) {
  auto* colors = Find<QoColorControl>("colors");
  const QoPoint cell = driver_.PointIn(colors, {45, 37});
  // Read before the click, so that nothing the click draws can alter the pixel.
  const rgb_color shown = driver_.PixelAt(cell);
  driver_.Click(cell);
  EXPECT_EQ(journal_.Take(), "Color");
  EXPECT_EQ(colors->ValueAsColor(), shown);
}

TEST_F(ControlsTest, AnAlertAnswersToKeysAndItsCloseBox) {
  // Enter gives the last button, 2; D matches the shortcut in either case, 0; Escape gives Cancel,
  // 1. The zero stands for the close box, which also answers 1.
  for (char key : {QO_ENTER, 'D', QO_ESCAPE, '\0'}) {
    driver_.Click(window_, "Ask…");
    driver_.AwaitAlert();
    key ? driver_.PressKey(key) : driver_.ClickCloseBox(driver_.FindWindow("Closing"));
  }
  EXPECT_EQ(journal_.Take(), "Answer 2; Answer 0; Answer 1; Answer 1");
}

TEST_F(ControlsTest, PrintingMakesAPdfOfItsPages) {
  // The process id keeps test programs that run at the same time from sharing a file.
  const std::string path = testing::TempDir() + "gallery" + std::to_string(getpid()) + ".pdf";
  // No file cancels the dialog, a folder that doesn't exist makes the job fail, and the last path
  // succeeds.
  for (auto file : {std::optional<std::string>(), {"/no/such/folder.pdf"}, {path}}) {
    driver_.PrintTo(file);
    driver_.PressKey('p', QO_COMMAND_KEY);
  }
  EXPECT_EQ(journal_.Take(), "Not printed; Print failed; Printed");

  std::stringstream pdf;
  pdf << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  for (const char* part : {"%PDF-", "/Count 2", "DejaVuSans", "%%EOF"}) {
    EXPECT_NE(pdf.str().find(part), std::string::npos) << part;
  }
}

}  // namespace
