// The settings window with add-ons whose panels name groups, or none, and whose linkers differ.
// The add-on keeper keeps their linkers for the rest of the process, so this runs in a program
// of its own.
#include <gtest/gtest.h>

#include "ide/build/folders/IdeDirectories.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/ide/settings/SettingsWindowFixture.h"

namespace {

// With add-ons whose panels name groups, or none, and whose linkers differ.
class PlugInPanelsTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    InitIDEDirectoriesAt(PANEL_ADD_ONS_IDE, "/bin", "/tmp");
    SettingsWindowTest::SetUp();
  }
  void TearDown() override {
    SettingsWindowTest::TearDown();
    // The other tests' windows find no add-ons.
    InitIDEDirectoriesAt(root.c_str(), "/bin", "/tmp");
  }
  void ChangeLinker(const char* name) {
    QoMessage message(kLinkerChanged);
    message.AddString("NewLinkerName", name);
    window->PostMessage(&message);
    driver.Settle();
  }
};

TEST_F(PlugInPanelsTest, ListsThePanelsOfAddOnsByGroupAndFollowsTheLinker) {
  const std::vector<std::string> builtIn = {"Editor",         "Editor",         "Font",
                                            "Syntax Styling", "General",        "Build Extras",
                                            "Key Bindings",   "Editor Settings"};
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> rows = builtIn;
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
  };
  EXPECT_EQ(ListedRows(), with({"Project", "Access Paths", "Target", "Language", "Alpha",
                                "Code Generation", "Linker", "Gamma", "Other", "Beta"}));
  ClickRow("Alpha");
  EXPECT_EQ(Panel(), "Language/Alpha");
  auto* shown = driver.Locked(window, [&] { return window->CurrentPanel(); });
  EXPECT_STREQ(shown->Name(), "shepard:Language/Alpha");
  SaveScreenshot(driver, window, "settings-addon");

  ChangeLinker("lnkA");
  EXPECT_EQ(ListedRows(), with({"Project", "Access Paths", "Target", "Language", "Alpha",
                                "Code Generation", "Linker", "Other", "Beta"}));
  // A built-in panel shown stays shown.
  ClickRow("Font");
  ChangeLinker("lnkB");
  EXPECT_EQ(ListedRows(), with({"Project", "Access Paths", "Target", "Language", "Code Generation",
                                "Linker", "Gamma", "Other"}));
  ChangeLinker("lnkA");
  EXPECT_EQ(ListedRows(), with({"Project", "Access Paths", "Target", "Language", "Alpha",
                                "Code Generation", "Linker", "Other", "Beta"}));
  // The panel shown leaves the list: the Target panel is shown instead.
  ClickRow("Alpha");
  ChangeLinker("lnkB");
  EXPECT_EQ(Panel(), "Target");
}

}  // namespace
