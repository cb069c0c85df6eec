// The "Target" panel: its table's order, the buttons that edit it, its flags and when the edited
// table counts as modified.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ide/addons/KzPlugInLinker.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/TargetPanel.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "tests/ide/settings/PanelWindow.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Shows the Target panel in a window that records the linker messages it is sent, and checks the
// panel through its table, buttons and menus. Load() sends a Target record and its TargetRec rows
// as separate message fields and saves them, which sets the state that later edits are compared
// with. The tests then select rows, change the controls and press Add, Change or Remove. Stored()
// and Keys() read the table back in its current order, and Buttons() shows which edits the panel
// allows at that moment. RowSortsBefore is also tested directly, as the rule behind the order.
class TargetWindow : public PanelWindow {
 public:
  using PanelWindow::PanelWindow;
  bool Take(QoMessage* message) override {
    if (message->what != kLinkerChanged) return false;
    const char* name = nullptr;
    if (message->FindString("NewLinkerName", &name) == QO_OK) linker = name;
    ++linkerChanges;
    return true;
  }
  // Atomic because the window's thread counts while the test reads it without the lock.
  std::atomic<int32_t> linkerChanges{0};
  std::string linker;
};

class TargetApp : public QoApplication {
 public:
  TargetApp() : QoApplication("application/x-vnd.test-target") {}
};

// Starts from a zeroed row, so bytes behind the texts are equal in rows built alike. The texts are
// copied without a length check and must fit their fields with the ending zero: at most 7
// characters for an extension and 63 for a tool.
TargetRec Row(const char* type, const char* extension, uint8_t stage, const char* tool,
              uint16_t flags = 0) {
  TargetRec row{};
  std::strcpy(row.fileType, type);
  std::strcpy(row.extension, extension);
  std::strcpy(row.toolName, tool);
  row.stage = stage;
  row.flags = flags;
  return row;
}

class TargetPanelTest : public testing::Test {
 protected:
  TargetPanelTest() {
    driver.Launch<TargetApp>();
    panel = new KzTargetView(nullptr, kPanelFrame.OffsetToCopy(0, 0));
    window = new TargetWindow(panel);
    window->Show();
    driver.AwaitWindow("Panel");
    // The tool names fill the "Tool Name:" menu with these two only, which is what makes "yacc" an
    // unknown tool further down.
    Run([&] {
      QoList names;
      for (const char* name : {"kzcc", "kzrc"}) names.AddItem(const_cast<char*>(name));
      panel->SetToolNames(&names);
    });
  }
  // Runs before the members are destroyed, so the driver still exists while the window quits. Quit
  // is called with the window locked.
  ~TargetPanelTest() override {
    if (window->Lock()) window->Quit();
  }
  template <class Do>
  void Run(Do&& action) {
    RunLocked(driver, window, action);
  }
  // Loads the panel as the settings window does: the record, then the rows (of `rowBytes`).
  void Load(const std::vector<TargetRec>& rows, const char* linker = "kzldx86",
            size_t rowBytes = SIZE_MAX, int32_t count = -1) {
    Target record{};
    record.version = 7;
    // A negative count means the true number of rows. Passing another one lets a test claim more
    // rows than it sends.
    record.rowCount = count < 0 ? int32_t(rows.size()) : count;
    std::strcpy(record.linkerName, linker);
    QoMessage message;
    message.AddData(Target::kName, kSettingsType, &record, sizeof record);
    // Without rows the field is left out altogether, so the panel meets a record whose rows are
    // missing.
    if (!rows.empty())
      message.AddData(Target::kRowsName, kSettingsType, rows.data(),
                      std::min(rowBytes, rows.size() * sizeof(TargetRec)));
    // SavePrefs makes the loaded table the saved one; without it, Dirty() and RevertPrefs would
    // refer to an earlier state.
    Run([&] {
      panel->SetData(&message);
      panel->SavePrefs();
    });
  }
  std::vector<TargetRec> Stored(Target* record = nullptr) {
    return driver.Locked(window, [&] {
      QoMessage message;
      panel->GetData(&message, false);
      const void* bytes = nullptr;
      ssize_t size = 0;
      std::vector<TargetRec> rows;
      EXPECT_EQ(message.FindData(Target::kName, kSettingsType, &bytes, &size), QO_OK);
      if (record) std::memcpy(static_cast<void*>(record), bytes, sizeof *record);
      // A message without the rows field counts as an empty table and not as a failure.
      if (message.FindData(Target::kRowsName, kSettingsType, &bytes, &size) == QO_OK) {
        rows.resize(size / sizeof(TargetRec));
        std::memcpy(static_cast<void*>(rows.data()), bytes, size);
      }
      return rows;
    });
  }
  // Writes each row's key as type, dot, extension: ".c" has no type and "text/plain." has no
  // extension.
  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const TargetRec& row : Stored())
      keys.push_back(std::string(row.fileType) + "." + row.extension);
    return keys;
  }
  bool Dirty() {
    driver.Settle();
    return driver.Locked(window, [&] { return panel->IsDirty(); });
  }
  void Select(int32_t row) {
    Run([&] { panel->List()->SelectRow(row, false, true); });
  }
  // Which of Add, Change and Remove are enabled, as "ACR" with "-" for a disabled one.
  std::string Buttons() {
    driver.Settle();
    return driver.Locked(window, [&] {
      std::string state;
      for (const char* label : {"Add", "Change", "Remove"}) {
        auto* button = driver.Find<QoButton>(window, label);
        // A button that is not found shows as "-" too.
        state += button && button->IsEnabled() ? label[0] : '-';
      }
      return state;
    });
  }
  // Lists the marked labels in menu order, not in the order they were picked.
  std::string Marked(QoMenu* menu) {
    return driver.Locked(window, [&] {
      std::string marked;
      for (int32_t i = 0; i < menu->CountItems(); ++i)
        if (menu->ItemAt(i)->IsMarked())
          marked += std::string(marked.empty() ? "" : ",") + menu->ItemAt(i)->Label();
      return marked;
    });
  }
  QoMenu* MenuOf(const char* field) { return driver.Find<QoMenuField>(window, field)->Menu(); }
  QoMenu* Flags() { return driver.Find<KzPictureMenuField>(window, "flags")->Menu(); }
  void Pick(QoMenu* menu, const char* label) {
    Run([&] {
      QoMenuItem* item = menu->FindItem(label);
      ASSERT_NE(item, nullptr) << label;
      // Only a radio menu gets its mark here. In the flags menu the panel moves the marks itself
      // when the item is invoked, and a mark set beforehand would disturb that.
      if (menu->IsRadioMode()) item->SetMarked(true);
      item->Invoke(window);
    });
  }
  void TypeInto(const char* control, const char* text) {
    auto* field = driver.Find<KzTextControl>(window, control);
    driver.Click(field);
    driver.Type(text);
    driver.Settle();
  }

  Driver driver;
  KzTargetView* panel = nullptr;
  TargetWindow* window = nullptr;
};

TEST_F(TargetPanelTest, FactorySettingsFillTheTableInOrderAndRevertBringsTheSavedBack) {
  Load({Row("", "c", 2, "kzcc")});
  EXPECT_FALSE(Dirty());
  Run([&] { panel->FactorySettings(); });
  EXPECT_TRUE(Dirty());
  EXPECT_EQ(window->modified, 1);
  Target record{};
  std::vector<TargetRec> rows = Stored(&record);
  EXPECT_EQ(record.rowCount, 26);
  EXPECT_STREQ(record.linkerName, "kzldx86");
  ASSERT_EQ(rows.size(), 26u);
  // Asks only that no row sorts before the one ahead of it, so neighbours with equal keys are
  // allowed.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(RowSortsBefore(rows[i], rows[i - 1])) << i;
  // The factory linker's item, or the first when that linker is not installed.
  std::string factoryLinker = driver.Locked(window, [&] {
    KzPlugInLinker* linker = KzPlugInKeeper::FindLinker("kzldx86");
    return std::string(linker ? linker->GetTargetName() : MenuOf("Target:")->ItemAt(0)->Label());
  });
  EXPECT_EQ(Marked(MenuOf("Target:")), factoryLinker);
  SaveScreenshot(driver, window, "target");

  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(Keys(), std::vector<std::string>{".c"});
}

// A row with a type goes ahead of one without; rows then sort by type and by extension. The rows
// are loaded out of order, so the table has to sort them on arrival.
TEST_F(TargetPanelTest, RowsWithATypeComeFirstAndEqualKeysKeepTheirArrival) {
  Load({Row("", "c", 2, "kzcc"), Row("text/x-source", "cpp", 2, "kzcc"), Row("", "a", 3, ""),
        Row("text/plain", "", 0, ""), Row("text/x-source", "c", 2, "kzcc")});
  EXPECT_EQ(Keys(), (std::vector<std::string>{"text/plain.", "text/x-source.c", "text/x-source.cpp",
                                              ".a", ".c"}));
  // A plain text comparison would put the empty type first, so this pair shows that having a type
  // outranks the alphabet.
  EXPECT_TRUE(RowSortsBefore(Row("z/z", "", 0, ""), Row("", "a", 0, "")));
  // The tool is not part of the key. Neither of two equal keys sorts before the other, which lets
  // them stay in order of arrival.
  EXPECT_FALSE(RowSortsBefore(Row("", "c", 0, "x"), Row("", "c", 0, "y")));
}

TEST_F(TargetPanelTest, AddsOnlyNewKeysChangesInPlaceAndRemovingAndAddingBackIsClean) {
  Load({Row("", "c", 2, "kzcc"), Row("", "r", 2, "kzrc", TargetRec::kHasResources)});
  EXPECT_EQ(Buttons(), "---");
  TypeInto("ext", "h");
  // "h" is a key the table lacks, so Add is offered; Change and Remove need a selected row.
  EXPECT_EQ(Buttons(), "A--");
  Pick(Flags(), "Compile Stage");
  driver.Click(window, "Add");
  driver.Settle();
  EXPECT_TRUE(Dirty());
  // Add puts the new row at its sorted place, between ".c" and ".r", not at the end.
  EXPECT_EQ(Keys(), (std::vector<std::string>{".c", ".h", ".r"}));
  EXPECT_EQ(Stored()[1].stage, 2);

  // A loaded row that is left as it is can be neither added nor changed.
  Select(0);
  EXPECT_EQ(Buttons(), "--R");
  // The key "c" is already in the table, so Add stays disabled, but the tool now differs from the
  // selected row's and Change becomes available.
  Pick(MenuOf("Tool Name:"), "kzrc");
  EXPECT_EQ(Buttons(), "-CR");
  // Changing a row to a key that exists is allowed, and the row stays where it was.
  auto* ext = driver.Find<KzTextControl>(window, "ext");
  Run([&] { ext->SetText("r"); });
  driver.Click(window, "Change");
  driver.Settle();
  // The changed row is not sorted again, and two rows now share the key ".r".
  EXPECT_EQ(Keys(), (std::vector<std::string>{".r", ".h", ".r"}));
  EXPECT_STREQ(Stored()[0].toolName, "kzrc");

  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  // After the revert the table is ".c", ".r" again, so this selects the row with the resources
  // flag.
  Select(1);
  driver.Click(window, "Remove");
  EXPECT_TRUE(Dirty());
  // The controls still show the removed row, which Add does not take as an edit.
  EXPECT_EQ(Buttons(), "---");
  // Selecting ".c" loads its values into the controls. The next three lines turn them into the
  // removed row: extension "r", tool "kzrc" and the resources flag, with the stage of 2 that both
  // rows share.
  Select(0);
  Run([&] { ext->SetText("r"); });
  Pick(MenuOf("Tool Name:"), "kzrc");
  Pick(Flags(), "Has Resources");
  // All three are possible: the key "r" is free again, the controls differ from the selected ".c",
  // and a row is selected.
  EXPECT_EQ(Buttons(), "ACR");
  driver.Click(window, "Add");
  // The row returns to index 1 with its old contents, so the table equals the saved one. Modified
  // means different from the saved table, not edited since.
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(Stored()[1].flags, TargetRec::kHasResources);
}

TEST_F(TargetPanelTest, ARowWhoseToolIsNotInTheMenuKeepsItsTool) {
  Load({Row("", "c", 2, "kzcc"), Row("", "y", 2, "yacc")});
  Select(0);
  EXPECT_EQ(Marked(MenuOf("Tool Name:")), "kzcc");
  Select(1);
  EXPECT_EQ(Marked(MenuOf("Tool Name:")), "");
  // An unmarked tool menu must not count as an edit, or merely selecting this row would enable
  // Change.
  EXPECT_EQ(Buttons(), "--R");
  Pick(Flags(), "Has Resources");
  driver.Click(window, "Change");
  std::vector<TargetRec> rows = Stored();
  // Change takes the flags from the controls but keeps the tool that the menu can't show, instead
  // of storing an empty one.
  EXPECT_STREQ(rows[1].toolName, "yacc");
  EXPECT_EQ(rows[1].flags, TargetRec::kHasResources);
  EXPECT_TRUE(Dirty());
}

// The saved table holds two identical rows. Comparing keys alone, or asking whether each saved row
// still occurs somewhere, would miss the change, since the first row still matches both.
TEST_F(TargetPanelTest, ChangingOneOfTwoEqualRowsIsAChange) {
  Load({Row("", "c", 2, "kzcc"), Row("", "c", 2, "kzcc")});
  Select(1);
  Pick(Flags(), "Link Stage");
  driver.Click(window, "Change");
  EXPECT_TRUE(Dirty());
  EXPECT_EQ(Stored()[1].stage, 3);
}

TEST_F(TargetPanelTest, StageChoicesLeaveExactlyOneStageMarked) {
  Load({});
  QoMenu* flags = Flags();
  // With no row loaded the controls already show one stage.
  EXPECT_EQ(Marked(flags), "Ignored by Make");
  Pick(flags, "Compile Stage");
  EXPECT_EQ(Marked(flags), "Compile Stage");
  // Picking the marked stage again takes its mark away, and "Ignored by Make" steps in so that one
  // stage remains.
  Pick(flags, "Compile Stage");
  EXPECT_EQ(Marked(flags), "Ignored by Make");
  // The resources flag is separate from the stages: it survives a change of stage, and picking it
  // again clears it alone.
  Pick(flags, "Has Resources");
  Pick(flags, "PostLink Stage");
  EXPECT_EQ(Marked(flags), "PostLink Stage,Has Resources");
  Pick(flags, "Has Resources");
  EXPECT_EQ(Marked(flags), "PostLink Stage");
}

TEST_F(TargetPanelTest, TakesNoMoreRowsThanTheMessageHoldsAndEndsTheirTexts) {
  TargetRec damaged = Row("", "", 9, "");
  // Fills both fields to the last byte and so leaves them without an ending zero. The panel has to
  // end them itself, at the cost of the last character: 7 of 8 and 63 of 64 remain.
  std::memset(damaged.extension, 'e', sizeof damaged.extension);
  std::memset(damaged.toolName, 't', sizeof damaged.toolName);
  // Three rows claimed, two and a half sent.
  Load({Row("", "c", 2, "kzcc"), damaged, Row("", "z", 2, "")}, "kzldx86",
       2 * sizeof(TargetRec) + 70, 3);
  std::vector<TargetRec> rows = Stored();
  // The count of 3 is held against the bytes that arrived: two whole rows fit, and the 70 bytes of
  // the third are dropped.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::string(rows[1].extension), "eeeeeee");
  EXPECT_EQ(std::string(rows[1].toolName).size(), 63u);
  Select(1);
  EXPECT_EQ(Marked(Flags()), "");  // a stage that the menu can't show marks none

  // A count without rows leaves the table empty; a message without the record changes nothing.
  Load({}, "kzldx86", 0, 4);
  EXPECT_TRUE(Stored().empty());
  QoMessage empty;
  // Gives the table a row first, so that a message that wrongly cleared it would be noticed.
  Load({Row("", "c", 2, "kzcc")});
  Run([&] { panel->SetData(&empty); });
  EXPECT_EQ(Keys(), std::vector<std::string>{".c"});
}

// Load() saves once, so exactly one message is expected, carrying the record's linker name even
// though it is not the factory one.
TEST_F(TargetPanelTest, SavingTellsTheWindowTheLinker) {
  Load({}, "kzld-other");
  EXPECT_EQ(window->linkerChanges, 1);
  EXPECT_EQ(window->linker, "kzld-other");
  // After this load the panel asks for a recompile and not for a mere relink.
  EXPECT_TRUE(panel->ProjectRequiresUpdate(kRequiresRecompile));
  EXPECT_FALSE(panel->ProjectRequiresUpdate(kRequiresRelink));
}

}  // namespace
