// The "Shell Tool" panel of Conchpanelx86 as it is installed, in the settings window: it edits the
// options of new projects and the current project, and saves, reverts and resets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ide/build/folders/IdeDirectories.h"
#include "platform/display/Keys.h"
#include "platform/interface/TextView.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/ide/settings/SettingsWindowFixture.h"

namespace {

constexpr uint32_t kSettingsType = 0x74446853;

class ShellSettingsTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    InitIDEDirectoriesAt(IDE_FOLDER, "/bin", "/tmp");
    SettingsWindowTest::SetUp();
  }
  std::string Shown() { return driver.TextOf(driver.Find<QoTextView>(window, "textview")); }
  // The options that the panel writes in a settings message, after its version 1, big-endian.
  std::string Written() {
    return driver.Locked(window, [&] {
      QoMessage message;
      window->CurrentPanel()->GetData(&message, false);
      const void* data = nullptr;
      ssize_t size = 0;
      if (message.FindData("ShellData", kSettingsType, &data, &size) != QO_OK || size != 260)
        return std::string("(none)");
      auto* bytes = static_cast<const char*>(data);
      EXPECT_EQ(std::string(bytes, 4), std::string("\0\0\0\1", 4));
      return std::string(bytes + 4);
    });
  }
};

TEST_F(ShellSettingsTest, EditsSavesRevertsAndResetsTheOptions) {
  std::vector<std::string> rows = ListedRows();
  ASSERT_NE(std::find(rows.begin(), rows.end(), "Shell Tool"), rows.end());
  // The group "Other" is the list's last; the wheel brings it into view.
  driver.TurnWheel(driver.CenterOf(window->ListView()), 20);
  driver.Settle();
  ClickRow("Shell Tool");
  ASSERT_EQ(Panel(), "Shell Tool");
  EXPECT_EQ(Shown(), "-noprofile");
  EXPECT_EQ(Written(), "-noprofile");
  EXPECT_FALSE(Enabled("Save"));

  driver.Click(window, "textview");
  driver.PressKey(QO_END);
  driver.Type(" -e");
  driver.Settle();
  EXPECT_EQ(Written(), "-noprofile -e");
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_TRUE(Enabled("Revert"));
  SaveScreenshot(driver, window, "shell-tool");

  // Typed back to what was saved, there is nothing to save.
  for (int i = 0; i < 3; ++i) driver.PressKey(QO_BACKSPACE);
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));

  driver.Type(" -x");
  driver.Click(window, "Revert");
  driver.Settle();
  EXPECT_EQ(Shown(), "-noprofile");
  EXPECT_FALSE(Enabled("Save"));

  driver.Type("-u ");
  driver.Settle();
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_NE(Written(), "-noprofile");
  driver.Click(window, "Factory Settings");
  driver.Settle();
  EXPECT_EQ(Shown(), "-noprofile");
  EXPECT_EQ(Written(), "-noprofile");
  EXPECT_TRUE(Enabled("Save"));
}

}  // namespace
