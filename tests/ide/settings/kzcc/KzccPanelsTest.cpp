// The settings panels of KzccTools in the settings window: a text field of options for each
// tool, and the shell's check box. The add-on keeper keeps the images it loaded for the rest of
// the process, so this runs in a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/build/folders/IdeDirectories.h"
#include "platform/interface/TextView.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/ide/settings/SettingsWindowFixture.h"

namespace {

constexpr uint32_t kSettingsType = FourCC("KzTo");

class KzccPanelsTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    InitIDEDirectoriesAt(KZCC_IDE, "/bin", "/tmp");
    SettingsWindowTest::SetUp();
    ChangeLinker("kzldx86");
  }
  void ChangeLinker(const char* name) {
    QoMessage message(kLinkerChanged);
    message.AddString("NewLinkerName", name);
    window->PostMessage(&message);
    driver.Settle();
  }
  bool Listed(const char* name) {
    std::vector<std::string> rows = ListedRows();
    return std::count(rows.begin(), rows.end(), name) == 1;
  }
  // The field as the panel shown writes it in a settings message; "(none)" when it writes none.
  std::string Written(const char* field) {
    return driver.Locked(window, [&] {
      QoMessage message;
      window->CurrentPanel()->GetData(&message, false);
      const void* data = nullptr;
      ssize_t size = 0;
      if (message.FindData(field, kSettingsType, &data, &size) != QO_OK || size < 1)
        return std::string("(none)");
      EXPECT_EQ(static_cast<const char*>(data)[size - 1], '\0') << field;
      return std::string(static_cast<const char*>(data), size - 1);
    });
  }
  void Load(const char* field, const char* text) {
    driver.Locked(window, [&] {
      QoMessage message;
      message.AddData(field, kSettingsType, text, std::strlen(text) + 1);
      window->CurrentPanel()->SetData(&message);
      return 0;
    });
  }
  std::string Shown() { return driver.TextOf(driver.Find<QoTextView>(window, "textview")); }
};

// The keeper that the settings window starts loads the images once a process, so one window
// serves the whole test.
TEST_F(KzccPanelsTest, ShowsEditsRevertsAndResetsEachToolsField) {
  // The add-ons' panels among the built-in ones: KzccTools' by the groups their titles name, the
  // shell tool's, whose title names none, under "Other" at the end.
  const std::vector<std::string> listed = {
      "Editor",          "Editor",       "Font",         "Syntax Styling",
      "General",         "Build Extras", "Key Bindings", "Editor Settings",
      "Project",         "Access Paths", "Target",       "Language",
      "Code Generation", "kzccx86",      "Tool Shell",   "Linker",
      "kzldx86",         "Other",        "Shell Tool"};
  EXPECT_EQ(ListedRows(), listed);
  driver.TurnWheel(driver.CenterOf(window->ListView()), 20);
  driver.Settle();
  ClickRow("Shell Tool");
  EXPECT_EQ(Panel(), "Shell Tool");
  SaveScreenshot(driver, window, "settings-addon-panels");

  // The settings window lists the tools of the linker's processor.
  EXPECT_TRUE(Listed("kzccx86"));
  EXPECT_TRUE(Listed("kzldx86"));
  EXPECT_TRUE(Listed("Tool Shell"));
  EXPECT_FALSE(Listed("kzccppc"));
  EXPECT_FALSE(Listed("kzldppc"));
  ChangeLinker("kzldppc");
  EXPECT_TRUE(Listed("kzccppc"));
  EXPECT_TRUE(Listed("kzldppc"));
  EXPECT_TRUE(Listed("Tool Shell"));
  EXPECT_FALSE(Listed("kzccx86"));
  EXPECT_FALSE(Listed("kzldx86"));

  // Which part of a project a change owes a build to: the compiler's the sources, the linker's
  // the program, the shell's none.
  struct Case {
    const char* row;
    const char* title;
    bool recompile, relink;
  };
  for (const Case& c : {Case{"kzccppc", "Code Generation/kzccppc", true, false},
                        Case{"kzldppc", "Linker/kzldppc", false, true},
                        Case{"Tool Shell", "Code Generation/Tool Shell", false, false}}) {
    ClickRow(c.row);
    EXPECT_EQ(Panel(), c.title);
    driver.Locked(window, [&] {
      KzPreferencesView* panel = window->CurrentPanel();
      EXPECT_EQ(panel->ProjectRequiresUpdate(0), c.recompile) << c.row;
      EXPECT_EQ(panel->ProjectRequiresUpdate(1), c.relink) << c.row;
      EXPECT_EQ(panel->GetTargets(), 3);
      return 0;
    });
  }

  // A built-in panel is shown while the linker changes back, which the Target panel's linker
  // would otherwise undo.
  ClickRow("Font");
  ChangeLinker("kzldx86");

  // Each tool's text field.
  ClickRow("kzccx86");
  ASSERT_EQ(Panel(), "Code Generation/kzccx86");
  Load("KzccTools kzccx86", "-O2");
  EXPECT_EQ(Shown(), "-O2");
  EXPECT_EQ(Written("KzccTools kzccx86"), "-O2");
  EXPECT_FALSE(Enabled("Save"));

  driver.Click(window, "textview");
  driver.Type(" -g");
  driver.Settle();
  EXPECT_EQ(Written("KzccTools kzccx86"), "-O2 -g");
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_TRUE(Enabled("Revert"));
  SaveScreenshot(driver, window, "kzcctools-options");

  // Typing the text back to what was saved leaves nothing to save.
  for (int i = 0; i < 3; ++i) driver.PressKey(0x08);
  driver.Settle();
  EXPECT_EQ(Written("KzccTools kzccx86"), "-O2");
  EXPECT_FALSE(Enabled("Save"));

  driver.Type(" -g");
  driver.Click(window, "Revert");
  driver.Settle();
  EXPECT_EQ(Shown(), "-O2");
  EXPECT_EQ(Written("KzccTools kzccx86"), "-O2");
  EXPECT_FALSE(Enabled("Save"));

  driver.Click(window, "Factory Settings");
  driver.Settle();
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Written("KzccTools kzccx86"), "");
  EXPECT_TRUE(Enabled("Save"));
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_EQ(Written("KzccTools kzccx86"), "");

  // A message without the field shows the factory text; the other panels' fields are not its.
  Load("KzccTools kzldx86", "-s");
  EXPECT_EQ(Written("KzccTools kzccx86"), "");
  EXPECT_EQ(Written("KzccTools kzldx86"), "(none)");

  // The shell's check box writes its field.
  ClickRow("Tool Shell");
  Load("KzccTools Shell", "");
  auto* box = driver.Find<QoCheckBox>(window, "shell");
  driver.Click(box);
  driver.Settle();
  EXPECT_EQ(Written("KzccTools Shell"), "sh");
  EXPECT_TRUE(Enabled("Save"));
  SaveScreenshot(driver, window, "kzcctools-shell");
  driver.Click(box);
  driver.Settle();
  EXPECT_EQ(Written("KzccTools Shell"), "");
  EXPECT_FALSE(Enabled("Save"));

  // Any text that the setting held reads as on.
  Load("KzccTools Shell", "yes");
  EXPECT_EQ(driver.Locked(window, [&] { return box->Value(); }), QO_CONTROL_ON);

  // For the current project, a change of the linker's options asks before the project must be
  // linked again; only proceeding stores it.
  const std::string path = root + "/Demo.proj";
  std::ofstream(path).close();
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
  auto* project = new KzProjectWindow(&ref, true);
  project->Show();
  driver.AwaitWindow("Demo.proj");
  QoMessage opened(kProjectOpened);
  opened.AddPointer("Project", project);
  window->PostMessage(&opened);
  driver.Activate(window);
  driver.Settle();
  ClickRow("kzldx86");
  ASSERT_EQ(Panel(), "Linker/kzldx86");
  Choose("Apply To", "Current Project");
  ASSERT_EQ(Marked("Apply To"), "Current Project");
  auto storedOptions = [&] {
    QoMessage stored;
    stored.AddData("KzccTools kzldx86", kSettingsType, "", 1);
    driver.Locked(project, [&] {
      project->GetPrefs(&stored);
      return 0;
    });
    const void* data = nullptr;
    ssize_t size = 0;
    if (stored.FindData("KzccTools kzldx86", kSettingsType, &data, &size) != QO_OK || size < 1)
      return std::string("(none)");
    return std::string(static_cast<const char*>(data), size - 1);
  };
  const std::string before = storedOptions();
  driver.Click(window, "textview");
  driver.Type("-s");
  driver.Click(window, "Save");
  EXPECT_EQ(driver.AnswerAlert("Cancel"),
            "Changes in this preferences panel may require that sources be relinked -- Proceed?");
  driver.Settle();
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_EQ(storedOptions(), before);
  driver.Click(window, "Save");
  driver.AnswerAlert("OK");
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_EQ(storedOptions(), before + "-s");
  if (project->Lock()) project->Quit();
}

}  // namespace
