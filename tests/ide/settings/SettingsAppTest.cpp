// The settings window inside the IDE itself, with its application, its text window "Untitled 1"
// and, where a test makes one, a project: what each Apply To target stores where, the warnings
// before a project's settings are saved, and key bindings that reach the menus at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/StoredKeyBindings.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsListView.h"
#include "ide/settings/KzPrefsTarget.h"
#include "ide/settings/panels/BindingWindow.h"
#include "ide/settings/panels/KeyBindingsPanel.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Entry.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/ide/settings/SettingsRows.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

template <class Record>
Record RecordIn(const QoMessage& message) {
  Record record{};
  const void* bytes = nullptr;
  ssize_t size = 0;
  EXPECT_EQ(message.FindData(Record::kName, kSettingsType, &bytes, &size), QO_OK);
  EXPECT_EQ(size, ssize_t(sizeof record));
  if (size == ssize_t(sizeof record)) std::memcpy(static_cast<void*>(&record), bytes, size);
  return record;
}

// A record as the application holds it now.
template <class Record>
Record AppRecord() {
  QoMessage message;
  Record placeholder{};
  message.AddData(Record::kName, kSettingsType, &placeholder, sizeof placeholder);
  IDEApp::Instance()->GetPrefs(&message);
  return RecordIn<Record>(message);
}

// Whether the target table of a settings message has a row for the extension.
bool HasExtension(const QoMessage& message, const char* extension) {
  const void* bytes = nullptr;
  ssize_t size = 0;
  if (message.FindData(Target::kRowsName, kSettingsType, &bytes, &size) != QO_OK) return false;
  for (ssize_t at = 0; at + ssize_t(sizeof(TargetRec)) <= size; at += sizeof(TargetRec)) {
    TargetRec row;
    std::memcpy(&row, static_cast<const char*>(bytes) + at, sizeof row);
    if (std::strncmp(row.extension, extension, sizeof row.extension) == 0) return true;
  }
  return false;
}

class SettingsAppTest : public testing::Test {
 protected:
  void SetUp() override {
    root = testing::TempDir() + "settingsapp-XXXXXX";
    ASSERT_TRUE(mkdtemp(root.data()));
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    driver.Launch<IDEApp>();
    text = static_cast<KzTextWindow*>(driver.AwaitWindow("Untitled 1"));
    window = KzPreferencesWindow::Instance();
    driver.WaitFor("the settings window's contents", [&] {
      return driver.Locked(window, [&] { return window->CurrentPanel() != nullptr; });
    });
    ShowSettings();
  }
  // The application writes its settings as it ends, so it ends before its folder goes.
  void TearDown() override {
    if (QoLooper* application = QoApplication::Messenger().LockTarget()) application->Quit();
    driver.AwaitExit();
    fs::remove_all(root);
  }

  void ShowSettings() {
    window->ShowSettings();
    driver.AwaitWindow("Settings");
  }
  // Clicks the row of that name: a panel's, when a group has the same name.
  void ClickRow(const char* name) { ClickSettingsRow(driver, window, name); }
  void Choose(const char* field, const char* item) {
    driver.Click(window, field);
    driver.ClickMenuItem(item);
    driver.Settle();
  }
  std::string Marked(const char* field) {
    auto* menuField = driver.Find<QoMenuField>(window, field);
    return driver.Locked(window, [&] {
      QoMenuItem* marked = menuField->Menu()->FindMarked();
      return std::string(marked ? marked->Label() : "");
    });
  }
  // The labels of the Apply To menu, disabled ones in brackets.
  std::vector<std::string> ApplyToItems() {
    auto* field = driver.Find<QoMenuField>(window, "Apply To");
    return driver.Locked(window, [&] {
      std::vector<std::string> labels;
      for (int32_t i = 0; QoMenuItem* item = field->Menu()->ItemAt(i); ++i) {
        if (!*item->Label()) continue;  // the separator
        std::string label = item->Label();
        labels.push_back(item->IsEnabled() ? label : "[" + label + "]");
      }
      return labels;
    });
  }
  bool Enabled(const char* button) {
    driver.Settle();
    auto* control = driver.Find<QoButton>(window, button);
    return driver.Locked(window, [&] { return control->IsEnabled(); });
  }
  std::string Panel() {
    return driver.Locked(window, [&] { return std::string(window->CurrentPanel()->GetTitle()); });
  }
  // Makes a new empty project, as the New Project window does, and waits until it is current.
  KzProjectWindow* NewProject() {
    const std::string path = root + "/Demo.proj";
    std::ofstream(path).close();
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    QoMessage create(kCreateEmptyProject);
    create.AddRef("EmptyProject", &ref);
    IDEApp::Instance()->PostMessage(&create);
    driver.AwaitWindow("Demo.proj");
    driver.WaitFor("the project to be current", [&] {
      return ApplyToItems()[1] == "Current Project" || Panel() == "Key Bindings";
    });
    return IDEApp::Instance()->ProjectWindow();
  }
  bool ProjectHasExtension(KzProjectWindow* project, const char* extension) {
    QoMessage message;
    Target placeholder{};
    message.AddData(Target::kName, kSettingsType, &placeholder, sizeof placeholder);
    project->GetPrefs(&message);
    return HasExtension(message, extension);
  }
  // The font size that a text window shows.
  float FontSizeOf(KzTextWindow* shown) {
    QoMessage message;
    FontPrefs placeholder{};
    message.AddData(FontPrefs::kName, kSettingsType, &placeholder, sizeof placeholder);
    driver.Locked(shown, [&] {
      shown->GetPrefs(&message);
      return 0;
    });
    return RecordIn<FontPrefs>(message).size;
  }
  void ChangeConcurrentCompiles(int32_t* chosen) {
    const std::string before = Marked("Concurrent Compiles");
    const char* other = before == "3" ? "2" : "3";
    Choose("Concurrent Compiles", other);
    *chosen = std::atoi(other);
  }

  Driver driver;
  std::string root;
  KzPreferencesWindow* window = nullptr;
  KzTextWindow* text = nullptr;
};

// Each built-in panel shows the application's own settings, clean; with VORREL_SCREENSHOTS set,
// a picture of each.
TEST_F(SettingsAppTest, ShowsEveryPanelLoadedFromTheApplication) {
  for (const char* title : {"Editor", "Font", "Syntax Styling", "Build Extras", "Key Bindings",
                            "Editor Settings", "Access Paths", "Target"}) {
    ClickRow(title);
    EXPECT_EQ(Panel(), title);
    EXPECT_FALSE(Enabled("Save")) << title;
    SaveScreenshot(driver, window, std::string("app-") + title);
  }
}

TEST_F(SettingsAppTest, NewProjectsStoresInTheApplicationAndItsSettingsFile) {
  ClickRow("Build Extras");
  EXPECT_EQ(Marked("Apply To"), "New Projects");
  int32_t chosen = 0;
  ChangeConcurrentCompiles(&chosen);
  EXPECT_NE(AppRecord<BuildExtrasPrefs>().concurrentCompiles, chosen);
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_EQ(AppRecord<BuildExtrasPrefs>().concurrentCompiles, chosen);
  BuildExtrasPrefs stored{};
  ASSERT_TRUE(PrefsFileReadRecord(&stored));
  EXPECT_EQ(stored.concurrentCompiles, chosen);

  // Shown again, the panel loads what the application now holds.
  driver.Click(window, "Cancel");
  ShowSettings();
  EXPECT_EQ(Marked("Concurrent Compiles"), std::to_string(chosen));
  EXPECT_FALSE(Enabled("Save"));
}

// The shortcut of a command's item in a window's menus, as "modifiers+key".
std::string ShortcutIn(Driver& driver, QoWindow* window, int32_t command) {
  return driver.Locked(window, [&] {
    QoMenuItem* item = window->KeyMenuBar()->FindItem(uint32_t(command));
    if (!item) return std::string("(no item)");
    uint32_t modifiers = 0;
    const char key = item->Shortcut(&modifiers);
    return std::to_string(modifiers) + "+" + std::string(1, key);
  });
}

TEST_F(SettingsAppTest, KeyBindingsTakeEffectInTheMenusAtOnce) {
  EXPECT_EQ(ShortcutIn(driver, text, kCommandSave), std::to_string(QO_COMMAND_KEY) + "+S");
  ClickRow("Key Bindings");
  EXPECT_EQ(Panel(), "Key Bindings");
  // The panel edits the IDE's own settings only.
  EXPECT_EQ(ApplyToItems(),
            (std::vector<std::string>{"New Projects", "[Current Project]", "[Message Window]"}));

  auto* panel =
      static_cast<KzKeyBindingView*>(driver.Locked(window, [&] { return window->CurrentPanel(); }));
  KzKeyBindingsListView* list = panel->ListView();
  CommandInfo save;
  ASSERT_TRUE(FindCommandInfo(kCommandSave, &save));
  const QoPoint where = driver.Locked(window, [&] {
    list->Expand(0);
    int32_t row = -1;
    for (int32_t index = 0; index < list->CountAll(); ++index) {
      if (list->RowData(index)->name == save.name) row = list->IndexToRow(index);
    }
    return list->ConvertToScreen(list->RowFrame(row).LeftTop() + QoPoint(40, 4));
  });
  driver.DoubleClick(where);
  auto* dialog = static_cast<KzBindingWindow*>(driver.AwaitWindow("Change Binding"));
  driver.WaitFor("the key view", [&] {
    return driver.Locked(dialog, [&] { return dialog->PrimaryKeyView()->IsReady(); });
  });
  driver.PressKey('j', QO_COMMAND_KEY | QO_SHIFT_KEY);
  driver.Settle();
  SaveScreenshot(driver, dialog, "app-change-binding");
  driver.Click(dialog, "Apply");
  driver.Settle();
  driver.Activate(window);
  EXPECT_TRUE(Enabled("Save"));
  SaveScreenshot(driver, window, "app-key-bindings");
  // The settings window's own key filter must not take Save's new key for itself.
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));

  // The application's set, its settings file and every window's menus follow.
  const KeyBinding wanted{0, kBindingCommand | kBindingShift, 'J', 0, 1};
  KeyBinding key{};
  ASSERT_TRUE(gKeyBindings->GetKeyForCommand(kGlobalContext, kCommandSave, &key));
  EXPECT_EQ(key, wanted);
  auto stored = LoadStoredKeyBindings(false);
  ASSERT_TRUE(stored->GetKeyForCommand(kGlobalContext, kCommandSave, &key));
  EXPECT_EQ(key, wanted);
  driver.WaitFor("the text window's menus", [&] {
    return ShortcutIn(driver, text, kCommandSave) ==
           std::to_string(QO_COMMAND_KEY | QO_SHIFT_KEY) + "+J";
  });

  // The new key saves a modified text, which asks where.
  driver.Activate(text);
  driver.Type("x");
  driver.PressKey('j', QO_COMMAND_KEY | QO_SHIFT_KEY);
  EXPECT_TRUE(driver.AnswerFilePanel({}).save);
  // The File menu, to look at: the menu holds the window while it is open.
  const QoRect frame = driver.Locked(text, [&] { return text->Frame(); });
  driver.ChooseFromMenuBar(text, {"File"});
  if (const char* folder = std::getenv("VORREL_SCREENSHOTS")) {
    driver.SaveScreen(frame.InsetByCopy(-8, -30), std::string(folder) + "/app-file-menu.ppm");
  }
  driver.PressKey(QO_ESCAPE);
  driver.Settle();
}

TEST_F(SettingsAppTest, TextWindowsAreTargetsOfTheFontPanel) {
  ClickRow("Font");
  EXPECT_EQ(ApplyToItems(), (std::vector<std::string>{"New Projects", "[Current Project]",
                                                      "Message Window", "Untitled 1"}));
  Choose("Apply To", "Untitled 1");
  EXPECT_EQ(Marked("Apply To"), "Untitled 1");
  const FontPrefs before = AppRecord<FontPrefs>();
  const int32_t size = before.size == 15 ? 16 : 15;
  Choose("Size", std::to_string(size).c_str());
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_EQ(FontSizeOf(text), size);
  EXPECT_EQ(AppRecord<FontPrefs>().size, before.size);

  // Another text window comes first in the list: the target keeps its own window and item.
  IDEApp::Instance()->PostMessage(kCommandNewText);
  driver.AwaitWindow("Untitled 2");
  driver.Activate(window);
  driver.Settle();
  EXPECT_EQ(ApplyToItems(),
            (std::vector<std::string>{"New Projects", "[Current Project]", "Message Window",
                                      "Untitled 2", "Untitled 1"}));
  EXPECT_EQ(Marked("Apply To"), "Untitled 1");
  EXPECT_EQ(driver.Locked(window, [&] { return window->CurrentTarget()->TargetWindow(); }), text);

  // Closing the target's window with the panel modified asks first; "Cancel" keeps it open.
  Choose("Size", std::to_string(size + 2).c_str());
  EXPECT_TRUE(Enabled("Save"));
  auto refused = std::async(std::launch::async, [&] { return window->OkToCloseTextWindow(text); });
  EXPECT_EQ(driver.AnswerAlert("Cancel"), "Save changes to this preferences panel?");
  EXPECT_FALSE(refused.get());
  EXPECT_TRUE(Enabled("Save"));
  auto other = static_cast<KzTextWindow*>(driver.FindWindow("Untitled 2"));
  EXPECT_TRUE(window->OkToCloseTextWindow(other));

  // Once it closes, a new target is chosen and the panel is loaded from it.
  auto agreed = std::async(std::launch::async, [&] { return window->OkToCloseTextWindow(text); });
  driver.AnswerAlert("Don't Save");
  EXPECT_TRUE(agreed.get());
  driver.ClickCloseBox(text);
  driver.WaitFor("the window to close", [&] { return !driver.FindWindow("Untitled 1"); });
  driver.Activate(window);
  driver.Settle();
  EXPECT_EQ(Marked("Apply To"), "Untitled 2");
  EXPECT_FALSE(Enabled("Save"));
}

TEST_F(SettingsAppTest, EachTextWindowItemStandsForItsOwnWindow) {
  // Two files of one name, in two folders, give two windows of one title.
  auto titled = [](const char* title) {
    QoAutolock hold(WindowListLock());
    std::vector<KzTextWindow*> found;
    for (int32_t i = 0; QoWindow* each = WindowListAt(i); ++i) {
      if (each->Title() == title) found.push_back(static_cast<KzTextWindow*>(each));
    }
    return found;
  };
  for (const char* folder : {"/a", "/b"}) {
    fs::create_directories(root + folder);
    const std::string path = root + folder + "/notes.c";
    std::ofstream(path) << "text\n";
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    QoMessage open(QO_REFS_RECEIVED);
    open.AddRef("refs", &ref);
    const size_t before = titled("notes.c").size();
    IDEApp::Instance()->PostMessage(&open);
    driver.WaitFor("the text window", [&] { return titled("notes.c").size() == before + 1; });
  }
  driver.Settle();
  // The window list puts the last one opened first.
  const std::vector<KzTextWindow*> notes = titled("notes.c");
  ASSERT_EQ(notes.size(), 2u);
  KzTextWindow* older = notes[1];
  KzTextWindow* newer = notes[0];

  ShowSettings();
  ClickRow("Font");
  EXPECT_EQ(ApplyToItems(),
            (std::vector<std::string>{"New Projects", "[Current Project]", "Message Window",
                                      "notes.c", "notes.c", "Untitled 1"}));
  // The second of the two items is the older window's.
  driver.Locked(window, [&] {
    auto* field = driver.Find<QoMenuField>(window, "Apply To");
    field->Menu()->ItemAt(5)->Invoke(window);
    return 0;
  });
  driver.Settle();
  auto targeted = [&] {
    return driver.Locked(window, [&] {
      KzPrefsTarget* target = window->CurrentTarget();
      return target ? target->TargetWindow() : nullptr;
    });
  };
  EXPECT_EQ(targeted(), older);
  const float newerSize = FontSizeOf(newer);
  const int32_t size = FontSizeOf(older) == 17 ? 18 : 17;
  Choose("Size", std::to_string(size).c_str());
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_EQ(FontSizeOf(older), size);
  EXPECT_EQ(FontSizeOf(newer), newerSize);

  // Its window closes while the settings window is hidden: the target goes with it.
  driver.ClickCloseBox(window);
  driver.WaitFor("the settings window to hide",
                 [&] { return driver.Locked(window, [&] { return window->IsHidden(); }); });
  driver.ClickCloseBox(older);
  driver.WaitFor("the window to close", [&] { return titled("notes.c").size() == 1; });
  driver.Settle();
  EXPECT_NE(targeted(), older);
  ShowSettings();
  driver.Settle();
  EXPECT_EQ(targeted(), newer);
  EXPECT_EQ(ApplyToItems().size(), 5u);
}

TEST_F(SettingsAppTest, AProjectIsATargetWithWarningsBeforeARecompile) {
  ClickRow("Target");
  KzProjectWindow* project = NewProject();
  ASSERT_TRUE(project);
  driver.Activate(window);
  driver.Settle();
  EXPECT_EQ(ApplyToItems()[1], "Current Project");
  Choose("Apply To", "Current Project");
  EXPECT_EQ(Marked("Apply To"), "Current Project");
  EXPECT_EQ(driver.Locked(
                window,
                [&] { return dynamic_cast<KzProjectTarget*>(window->CurrentTarget()) != nullptr; }),
            true);

  // A change of the Target panel asks before a project's sources must be recompiled.
  auto* extension = driver.Find<QoView>(window, "ext");
  driver.Click(extension);
  driver.Type("zz");
  driver.Click(window, "Add");
  driver.Settle();
  EXPECT_TRUE(Enabled("Save"));
  driver.Click(window, "Save");
  EXPECT_EQ(driver.AnswerAlert("Cancel"),
            "Changes in this preferences panel may require that sources be recompiled -- "
            "Proceed?");
  driver.Settle();
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_FALSE(ProjectHasExtension(project, "zz"));

  // "Save" at the question of leaving, then "Cancel" at the warning: the panel stays, modified.
  ClickRow("Access Paths");
  EXPECT_EQ(driver.AnswerAlert("Save"), "Save changes to this preferences panel?");
  EXPECT_NE(driver.AnswerAlert("Cancel").find("recompiled"), std::string::npos);
  driver.Settle();
  EXPECT_EQ(Panel(), "Target");
  EXPECT_TRUE(Enabled("Save"));
  EXPECT_FALSE(ProjectHasExtension(project, "zz"));

  // Proceeding stores the table in the project, and not in the application.
  driver.Click(window, "Save");
  driver.AnswerAlert("OK");
  driver.Settle();
  EXPECT_FALSE(Enabled("Save"));
  EXPECT_TRUE(ProjectHasExtension(project, "zz"));
  QoMessage app;
  Target placeholder{};
  app.AddData(Target::kName, kSettingsType, &placeholder, sizeof placeholder);
  IDEApp::Instance()->GetPrefs(&app);
  EXPECT_FALSE(HasExtension(app, "zz"));

  // The Key Bindings panel edits the IDE's own settings alone: the target falls back to them.
  ClickRow("Key Bindings");
  EXPECT_EQ(Marked("Apply To"), "New Projects");
  EXPECT_EQ(ApplyToItems()[1], "[Current Project]");
  ClickRow("Target");
  EXPECT_EQ(Marked("Apply To"), "New Projects");

  // For "New Projects" nothing is asked.
  driver.Click(extension);
  driver.Type("yy");
  driver.Click(window, "Add");
  driver.Click(window, "Save");
  driver.Settle();
  EXPECT_EQ(driver.FindWindow("Alert"), nullptr);
  EXPECT_FALSE(Enabled("Save"));

  // The project closes with the panel modified for it: the question comes first, and "Cancel"
  // keeps it open.
  Choose("Apply To", "Current Project");
  driver.Click(extension);
  driver.Type("xx");
  driver.Click(window, "Add");
  EXPECT_TRUE(Enabled("Save"));
  driver.ClickCloseBox(project);
  EXPECT_EQ(driver.AnswerAlert("Cancel"), "Save changes to this preferences panel?");
  driver.Settle();
  EXPECT_NE(driver.FindWindow("Demo.proj"), nullptr);
  driver.ClickCloseBox(project);
  driver.AnswerAlert("Don't Save");
  driver.WaitFor("the project to close", [&] { return !driver.FindWindow("Demo.proj"); });
  driver.Activate(window);
  driver.Settle();
  EXPECT_EQ(Marked("Apply To"), "New Projects");
  EXPECT_EQ(ApplyToItems()[1], "[Current Project]");
}

// A quit that the settings window refuses at its end, after the message and find windows have
// gone, leaves a later quit free to end the program.
TEST_F(SettingsAppTest, AQuitRefusedAtTheSettingsWindowLetsTheNextOneEnd) {
  ClickRow("Font");
  Choose("Apply To", "Message Window");
  const int32_t size = AppRecord<FontPrefs>().size == 15 ? 16 : 15;
  Choose("Size", std::to_string(size).c_str());
  ASSERT_TRUE(Enabled("Save"));
  IDEApp::Instance()->PostMessage(QO_QUIT_REQUESTED);
  EXPECT_EQ(driver.AnswerAlert("Cancel"), "Save changes to this preferences panel?");
  driver.Settle();
  ASSERT_TRUE(IDEApp::Instance());
  EXPECT_FALSE(driver.Locked(IDEApp::Instance(), [] { return IDEApp::Instance()->IsQuitting(); }));

  IDEApp::Instance()->PostMessage(QO_QUIT_REQUESTED);
  EXPECT_EQ(driver.AnswerAlert("Don't Save"), "Save changes to this preferences panel?");
  driver.AwaitExit();
}

}  // namespace
