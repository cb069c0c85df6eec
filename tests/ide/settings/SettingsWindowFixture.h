// A running settings window beside the message window, in a settings folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ide/app/commands/WindowList.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsListView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "tests/ide/settings/SettingsRows.h"
#include "tests/platform/driver/Driver.h"

// The long-lived windows that the settings window works with, as the IDE makes them.
class SettingsApp : public QoApplication {
 public:
  SettingsApp() : QoApplication("application/x-vnd.test-settings") { WindowListInit(); }
  ~SettingsApp() override { WindowListFree(); }
  // Neither pointer is kept, because the tests reach both windows through their Instance() calls.
  void ReadyToRun() override {
    new KzMessageWindow;
    new KzPreferencesWindow;
  }
};

// Starts the application anew for each test and keeps its settings under a temporary folder, so a
// value saved by one test is not found by the next.
class SettingsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in the string itself, so from the next line on `root` is the
    // path of the folder that was made.
    root = testing::TempDir() + "settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(root.data()));
    // This has to come before Launch, so that the application already sees the new folder when it
    // starts.
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    driver.Launch<SettingsApp>();
    // An instance may exist before it has a panel, hence the second wait: Panel() uses
    // CurrentPanel() without a null check.
    driver.WaitFor("the settings window", [] { return KzPreferencesWindow::Instance(); });
    window = KzPreferencesWindow::Instance();
    driver.WaitFor("its contents", [&] {
      return driver.Locked(window, [&] { return window->CurrentPanel() != nullptr; });
    });
    window->ShowSettings();
    driver.AwaitWindow("Settings");
    driver.Settle();
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Group rows and panel rows come out alike, in list order, which is why "Editor" can appear
  // twice in a row.
  std::vector<std::string> ListedRows() {
    return driver.Locked(window, [&] {
      std::vector<std::string> names;
      KzPrefsListView* list = window->ListView();
      for (int32_t row = 0; row < list->CountRows(); ++row)
        names.push_back(list->RowAt(row)->name.data);
      return names;
    });
  }
  // Clicks the row of that name: a panel's, when a group has the same name.
  void ClickRow(const char* name) { ClickSettingsRow(driver, window, name); }
  std::string Panel() {
    return driver.Locked(window, [&] { return std::string(window->CurrentPanel()->GetTitle()); });
  }
  // Settles first, so that the answer reflects clicks whose messages were still under way.
  bool Enabled(const char* button) {
    driver.Settle();
    auto* control = driver.Find<QoButton>(window, button);
    return driver.Locked(window, [&] { return control->IsEnabled(); });
  }
  void Choose(const char* field, const char* item) {
    driver.Click(window, field);
    driver.ClickMenuItem(item);
    driver.Settle();
  }
  // Gives an empty string when no item is marked.
  std::string Marked(const char* field) {
    auto* menuField = driver.Find<QoMenuField>(window, field);
    return driver.Locked(window, [&] {
      QoMenuItem* marked = menuField->Menu()->FindMarked();
      return std::string(marked ? marked->Label() : "");
    });
  }
  Driver driver;
  std::string root;
  KzPreferencesWindow* window = nullptr;
};
