// The "Editor", "Font" and "Build Extras" panels, each in a window of its own: what they show of
// a record, how they edit it, and when they count as modified.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/EditorPanels.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "tests/ide/settings/PanelWindow.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

class PanelApp : public QoApplication {
 public:
  PanelApp() : QoApplication("application/x-vnd.test-panels") {}
};

// A size below sizeof(Record) sends a truncated record, as the test of another size does. It must
// not be larger, or bytes past the record would be read.
template <class Record>
QoMessage MessageWith(const Record& record, size_t size = sizeof(Record)) {
  QoMessage message;
  message.AddData(Record::kName, kSettingsType, &record, size);
  return message;
}

// Shows one panel of the given type in a window. PanelHost is built first, so its driver and
// window are ready when Show() starts the application and returns the panel that the tests then
// use.
template <class Panel>
class PanelTest : public PanelHost {
 protected:
  PanelTest() : panel(Show<PanelApp, Panel>()) {}

  // Loads the panel as the settings window does.
  template <class Record>
  void Load(const Record& record, size_t size = sizeof(Record)) {
    driver.Locked(window, [&] {
      QoMessage message = MessageWith(record, size);
      panel->SetData(&message);
      // Saves whatever SetData() left in the panel, so a value that the panel adjusted while
      // loading counts as the saved one.
      panel->SavePrefs();
      return 0;
    });
  }
  template <class Record>
  Record Stored() {
    return driver.Locked(window, [&] {
      QoMessage message;
      panel->GetData(&message, false);
      const void* bytes = nullptr;
      ssize_t size = 0;
      Record record{};
      // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and can't
      // stand in a function that returns one.
      EXPECT_EQ(message.FindData(Record::kName, kSettingsType, &bytes, &size), QO_OK);
      EXPECT_EQ(size, ssize_t(sizeof record));
      // Copied out because the bytes belong to the message, which ends with this block.
      std::memcpy(static_cast<void*>(&record), bytes, sizeof record);
      return record;
    });
  }
  bool Dirty() {
    driver.Settle();
    return driver.Locked(window, [&] { return panel->IsDirty(); });
  }
  // Gives the label of the marked item, or "" both when no item is marked and when the window has
  // no such menu field.
  std::string MarkedIn(const char* menuName) {
    auto* field = driver.Find<QoMenuField>(window, menuName);
    return driver.Locked(window, [&] {
      QoMenuItem* marked = field ? field->Menu()->FindMarked() : nullptr;
      return std::string(marked ? marked->Label() : "");
    });
  }
  // Works through the real menu: a click on the field opens it, and the item is then picked by its
  // label. It settles at the end so that the next check sees the new choice.
  void Choose(const char* fieldName, const char* label) {
    driver.Click(window, fieldName);
    driver.ClickMenuItem(label);
    driver.Settle();
  }

  Panel* panel;
};

using EditorPanelTest = PanelTest<KzEditorView>;
using FontPanelTest = PanelTest<KzFontView>;
using BuildExtrasPanelTest = PanelTest<KzBuildExtras>;

TEST_F(EditorPanelTest, ChoosesOneFontSourceAndIsCleanWhenTheChoiceComesBack) {
  EditorPrefs record;
  EditorPrefsDefaults(&record);
  // Exactly one of the three font sources is set, as radio buttons require.
  record.useDocumentFont = 1;
  record.useProjectFont = record.useNewProjectsFont = 0;
  record.legacyFlashDelay = 99;
  Load(record);
  EXPECT_EQ(driver.Find<QoRadioButton>(window, "Use document font settings")->Value(), 1);
  SaveScreenshot(driver, window, "editor");
  driver.Click(window, "Use project font settings");
  driver.Settle();
  EXPECT_TRUE(Dirty());
  // The window hears of each change between clean and modified, not just of the first edit:
  // loading didn't count, this click makes 1, and the click that restores the choice makes 2.
  EXPECT_EQ(window->modified, 1);
  EditorPrefs edited = Stored<EditorPrefs>();
  EXPECT_EQ(edited.useProjectFont, 1);
  EXPECT_EQ(edited.useDocumentFont, 0);
  driver.Click(window, "Use document font settings");
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(window->modified, 2);

  // Factory settings replace the whole record, also what the panel doesn't show.
  driver.Locked(window, [&] {
    panel->FactorySettings();
    return 0;
  });
  // Starts from {} because the memcmp below compares every byte, also any that the defaults don't
  // set.
  EditorPrefs factory{};
  EditorPrefsDefaults(&factory);
  EditorPrefs stored = Stored<EditorPrefs>();
  EXPECT_EQ(std::memcmp(&factory, &stored, sizeof factory), 0);
  EXPECT_TRUE(Dirty());
}

TEST_F(EditorPanelTest, TakesNoRecordOfAnotherSize) {
  EditorPrefs record;
  EditorPrefsDefaults(&record);
  // This field passes through the panel unchanged, so 1234 shows which record the panel holds.
  record.legacyFlashDelay = 1234;
  Load(record);
  EditorPrefs other = record;
  other.legacyFlashDelay = 5;
  // One byte short, the record must be refused whole: the 5 in it never arrives, and the 1234
  // loaded before stays.
  Load(other, sizeof other - 1);
  EXPECT_EQ(Stored<EditorPrefs>().legacyFlashDelay, 1234);
  // A message without the record leaves the panel as it was too; it isn't a reset to defaults.
  QoMessage empty;
  driver.Locked(window, [&] {
    panel->SetData(&empty);
    return 0;
  });
  EXPECT_EQ(Stored<EditorPrefs>().legacyFlashDelay, 1234);
}

TEST_F(FontPanelTest, ShowsAStoredSizeOutsideTheMenuAsTwelve) {
  FontPrefs record;
  FontPrefsDefaults(&record);
  // The menu has no 30, so the panel takes 12 as the size itself, not just as the mark. It is
  // still clean, because Load() saves after the size was replaced.
  record.size = 30;
  Load(record);
  EXPECT_EQ(MarkedIn("Size"), "12");
  EXPECT_EQ(Stored<FontPrefs>().size, 12);
  EXPECT_FALSE(Dirty());
  // A size between two items is treated differently: "10" is marked, but the stored size stays
  // 10.5 and isn't rounded.
  record.size = 10.5;
  Load(record);
  EXPECT_EQ(MarkedIn("Size"), "10");
  EXPECT_EQ(Stored<FontPrefs>().size, 10.5);
  SaveScreenshot(driver, window, "font");
}

TEST_F(FontPanelTest, EditsTheFontSizeTabsAndIndent) {
  FontPrefs record;
  FontPrefsDefaults(&record);
  Load(record);
  std::string fontLabel = MarkedIn("Font");
  EXPECT_EQ(fontLabel, std::string(record.family) + " " + record.style);

  Choose("Size", "14");
  EXPECT_EQ(Stored<FontPrefs>().size, 14);
  EXPECT_TRUE(Dirty());
  // Picks the size that was loaded, by its label. This needs a default size that is a whole number
  // and is in the menu.
  Choose("Size", std::to_string(int(record.size)).c_str());
  EXPECT_FALSE(Dirty());

  // Choosing the same font again leaves the record as it was.
  Choose("Font", fontLabel.c_str());
  EXPECT_FALSE(Dirty());

  auto* tabs = driver.Find<KzTextControl>(window, "tc1");
  driver.Click(tabs);
  driver.PressKey(0x7f);  // select-all is taken on focus; delete what is there
  // The "x" is refused for not being a digit, and the "3" because the field already holds two
  // characters, so "12" remains.
  driver.Type("12x3");
  driver.Settle();
  EXPECT_EQ(driver.TextOf(tabs), "12");
  EXPECT_EQ(Stored<FontPrefs>().tabSize, 12);
  driver.Click(window, "Auto Indent");
  driver.Settle();
  FontPrefs edited = Stored<FontPrefs>();
  // The click turns the loaded value around, whichever it was, and the tab size typed before must
  // survive it.
  EXPECT_EQ(edited.autoIndent, !record.autoIndent);
  EXPECT_EQ(edited.tabSize, 12);
  EXPECT_TRUE(Dirty());

  driver.Locked(window, [&] {
    panel->RevertPrefs();
    return 0;
  });
  EXPECT_FALSE(Dirty());
  // The revert must refresh the text field too, not only the record behind it.
  EXPECT_EQ(driver.TextOf(tabs), std::to_string(record.tabSize));
}

TEST_F(FontPanelTest, MarksTheFixedFontForOneThatIsNotInstalled) {
  FontPrefs record;
  FontPrefsDefaults(&record);
  // Unlike a size that the menu lacks, an unknown family is kept in the record. Only the mark
  // falls back to the fixed font, so saving the settings doesn't lose the user's font.
  std::strcpy(record.family, "No Such Family");
  Load(record);
  QoFont fixed = QoFont::Fixed();
  EXPECT_EQ(MarkedIn("Font"), std::string(fixed.Family()) + " " + fixed.Style());
  EXPECT_STREQ(Stored<FontPrefs>().family, "No Such Family");
  EXPECT_FALSE(Dirty());
}

TEST_F(BuildExtrasPanelTest, MarksOnlyCountsItCanShow) {
  BuildExtrasPrefs record;
  BuildExtrasPrefsDefaults(&record);
  // The menu has no item for 8, so nothing is marked, rather than the nearest count.
  record.concurrentCompiles = 8;
  Load(record);
  EXPECT_EQ(MarkedIn("Concurrent Compiles"), "");
  SaveScreenshot(driver, window, "buildextras");
  Choose("Concurrent Compiles", "2");
  EXPECT_EQ(Stored<BuildExtrasPrefs>().concurrentCompiles, 2);
  EXPECT_TRUE(Dirty());
  driver.Locked(window, [&] {
    panel->FactorySettings();
    return 0;
  });
  BuildExtrasPrefs factory{};
  BuildExtrasPrefsDefaults(&factory);
  EXPECT_EQ(Stored<BuildExtrasPrefs>().concurrentCompiles, factory.concurrentCompiles);
  // Holds only while the factory count is one that the menu offers.
  EXPECT_EQ(MarkedIn("Concurrent Compiles"), std::to_string(factory.concurrentCompiles));
}

}  // namespace
