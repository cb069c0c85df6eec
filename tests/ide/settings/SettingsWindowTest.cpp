// The settings window driven as a user drives it: its panel list, saving, the save alert when a
// modified panel is left, Cancel, Revert, Factory Settings, and the Apply To menu with the message
// window as a target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsListView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/ide/settings/SettingsWindowFixture.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Each test here starts a fresh settings window and works it through clicks on rows, buttons,
// menus and alerts, then compares what the window shows with what was chosen. Most use the
// "Concurrent Compiles" menu of "Build Extras" as the value to change, reading the current choice
// first and picking a different one, so that the panel is really modified. The state of the Save
// button serves throughout as the sign of a modified panel. Leaving a modified panel raises an
// alert, which has to be answered before the test can look at the window again.
TEST_F(SettingsWindowTest, ListsThePanelsByGroupAndShowsTheChosenOne) {
  EXPECT_EQ(ListedRows(), (std::vector<std::string>{
                              "Editor", "Editor", "Font", "Syntax Styling", "General",
                              "Build Extras", "Key Bindings", "Editor Settings", "Project",
                              "Access Paths", "Target", "Language", "Code Generation", "Linker"}));
  EXPECT_EQ(Panel(), "Editor");
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_FALSE(Enabled("Revert Panel"));
  EXPECT_TRUE(Enabled("Factory Settings"));
  EXPECT_EQ(Marked("Apply To"), "New Projects");
  SaveScreenshot(driver, window, "settings-editor");
  ClickRow("General");
  // "General" is only a group, so clicking its row leaves the panel that was on show.
  EXPECT_EQ(Panel(), "Editor");
  ClickRow("Font");
  EXPECT_EQ(Panel(), "Font");
  // "Editor" names both a group and a panel; the click goes to the panel's row, otherwise "Font"
  // would stay on show.
  ClickRow("Editor");
  EXPECT_EQ(Panel(), "Editor");
  ClickRow("Font");
  EXPECT_EQ(Panel(), "Font");
  SaveScreenshot(driver, window, "settings-font");
  ClickRow("Build Extras");
  EXPECT_EQ(Panel(), "Build Extras");
  SaveScreenshot(driver, window, "settings-buildextras");
  // Each of the other built-in panels shows, loaded from the application's settings.
  for (const char* title :
       {"Syntax Styling", "Key Bindings", "Editor Settings", "Access Paths", "Target"}) {
    ClickRow(title);
    EXPECT_EQ(Panel(), title);
    EXPECT_FALSE(Enabled("Save")) << title;
    SaveScreenshot(driver, window, std::string("settings-") + title);
  }
}

TEST_F(SettingsWindowTest, SavesRevertsAndRestoresTheFactorySettings) {
  ClickRow("Build Extras");
  std::string before = Marked("Concurrent Compiles");
  // Differs from the current value, so choosing it is a change: "3" gives "2", and anything else
  // gives "3". It is also not "4", which the later steps use as their unsaved value.
  const char* other = before == "3" ? "2" : "3";
  Choose("Concurrent Compiles", other);
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_TRUE(Enabled("Revert Panel"));
  driver.Click(window, "Save");
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_FALSE(Enabled("Revert Panel"));

  // Revert Panel goes back to what was saved; changing a value back makes the panel clean.
  Choose("Concurrent Compiles", "4");
  driver.Click(window, "Revert Panel");
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_EQ(Marked("Concurrent Compiles"), other);
  Choose("Concurrent Compiles", "4");
  EXPECT_TRUE(Enabled("Save"));
  // The panel counts as modified by comparison with the saved value, not because a control was
  // touched.
  Choose("Concurrent Compiles", other);
  EXPECT_FALSE(Enabled("Save"));

  driver.Click(window, "Factory Settings");
  BuildExtrasPrefs factory{};
  BuildExtrasPrefsDefaults(&factory);
  EXPECT_EQ(Marked("Concurrent Compiles"), std::to_string(factory.concurrentCompiles));
  // Factory values are only put into the controls, not saved. Save is therefore enabled just when
  // they differ from the value saved above: with "3" saved and a factory value of 3, it stays
  // disabled.
  EXPECT_EQ(Enabled("Save"), factory.concurrentCompiles != std::atoi(other));
}

TEST_F(SettingsWindowTest, AsksBeforeAModifiedPanelIsLeft) {
  ClickRow("Build Extras");
  std::string before = Marked("Concurrent Compiles");
  const char* first = before == "2" ? "3" : "2";
  Choose("Concurrent Compiles", first);

  ClickRow("Font");
  EXPECT_EQ(driver.AnswerAlert("Cancel"), "Save changes to this preferences panel?");
  driver.Settle();
  EXPECT_EQ(Panel(), "Build Extras");
  EXPECT_TRUE(Enabled("Save"));
  // The click on "Font" may already have moved the list's selection, so Cancel has to leave the
  // selected row and the visible panel in agreement. The row's panel pointer is compared, since
  // names can repeat.
  bool selected = driver.Locked(window, [&] {
    int32_t row = -1;
    window->ListView()->FirstSelected(&row);
    return window->ListView()->RowAt(row)->panel == window->CurrentPanel();
  });
  EXPECT_TRUE(selected);

  ClickRow("Font");
  driver.AnswerAlert("Don't Save");
  driver.Settle();
  EXPECT_EQ(Panel(), "Font");

  ClickRow("Build Extras");
  // "Don't Save" dropped the change instead of keeping it in the hidden panel, so the old value is
  // back.
  EXPECT_EQ(Marked("Concurrent Compiles"), before);
  EXPECT_FALSE(Enabled("Save"));
  Choose("Concurrent Compiles", first);
  ClickRow("Editor");
  // Answering "Save" also completes the move to the row that was clicked.
  driver.AnswerAlert("Save");
  driver.Settle();
  EXPECT_EQ(Panel(), "Editor");
  EXPECT_FALSE(Enabled("Save"));
}

TEST_F(SettingsWindowTest, CancelRevertsAndHides) {
  ClickRow("Build Extras");
  std::string before = Marked("Concurrent Compiles");
  const char* changed = before == "4" ? "1" : "4";
  Choose("Concurrent Compiles", changed);
  driver.Click(window, "Cancel");
  driver.Settle();
  // Cancel only hides the window: the same object is shown again on the next line, with the old
  // value restored.
  EXPECT_EQ(driver.FindWindow("Settings"), nullptr);
  window->ShowSettings();
  driver.AwaitWindow("Settings");
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_EQ(Marked("Concurrent Compiles"), before);

  // The close box asks when the panel is modified, and "Cancel" keeps the window.
  Choose("Concurrent Compiles", changed);
  driver.ClickCloseBox(window);
  driver.AnswerAlert("Cancel");
  driver.Settle();
  EXPECT_NE(driver.FindWindow("Settings"), nullptr);
  EXPECT_TRUE(Enabled("Save"));
}

TEST_F(SettingsWindowTest, AppliesTheFontToTheMessageWindow) {
  ClickRow("Font");
  Choose("Apply To", "Message Window");
  EXPECT_EQ(Marked("Apply To"), "Message Window");
  Choose("Size", "17");
  driver.Click(window, "Save");
  driver.Settle();
  QoMessage settings;
  // The record is placed in the message before GetPrefs is called and read back from the same
  // message afterwards, so the check sees what the message window reports and not what the panel
  // holds.
  FontPrefs record{};
  settings.AddData(FontPrefs::kName, kSettingsType, &record, sizeof record);
  KzMessageWindow::Instance()->GetPrefs(&settings);
  const void* bytes = nullptr;
  ssize_t size = 0;
  ASSERT_EQ(settings.FindData(FontPrefs::kName, kSettingsType, &bytes, &size), QO_OK);
  std::memcpy(&record, bytes, sizeof record);
  EXPECT_EQ(record.size, 17);
  EXPECT_FALSE(Enabled("Save"));

  // A panel that can't edit the message window falls back to "New Projects".
  ClickRow("Build Extras");
  EXPECT_EQ(Marked("Apply To"), "New Projects");
  // The item stays in the menu but is disabled for this panel. The field is looked up by its view
  // name here, not by its label as in Marked().
  bool messageItemEnabled = driver.Locked(window, [&] {
    auto* field = static_cast<QoMenuField*>(window->FindView("applytobar"));
    return field->Menu()->FindItem("Message Window")->IsEnabled();
  });
  EXPECT_FALSE(messageItemEnabled);
}

}  // namespace

namespace {

TEST_F(SettingsWindowTest, AsksBeforeTheApplicationQuitsWithUnsavedSettings) {
  // With nothing modified both calls return without an alert, so they can be made directly from
  // the test's thread.
  EXPECT_TRUE(window->OkToQuit());
  EXPECT_TRUE(window->OkToCloseProject());
  ClickRow("Build Extras");
  std::string before = Marked("Concurrent Compiles");
  Choose("Concurrent Compiles", before == "1" ? "2" : "1");
  // Another target than the project's: closing a project asks nothing.
  EXPECT_TRUE(window->OkToCloseProject());
  // OkToQuit does not return until its alert is answered. It runs on another thread so that this
  // one is free to click the button; get() then collects the answer.
  auto refused = std::async(std::launch::async, [&] { return window->OkToQuit(); });
  EXPECT_EQ(driver.AnswerAlert("Cancel"), "Save changes to this preferences panel?");
  EXPECT_FALSE(refused.get());
  EXPECT_TRUE(Enabled("Save"));
  auto agreed = std::async(std::launch::async, [&] { return window->OkToQuit(); });
  driver.AnswerAlert("Don't Save");
  // Agreeing to quit without saving also puts the panel back to its saved value, as the next two
  // checks show.
  EXPECT_TRUE(agreed.get());
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_EQ(Marked("Concurrent Compiles"), before);
}

}  // namespace
