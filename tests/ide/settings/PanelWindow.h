// A window that holds one settings panel, as the settings window does, for the panels' tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "ide/settings/KzPreferencesView.h"
#include "platform/interface/Window.h"
#include "tests/platform/driver/Driver.h"

// Counts the panel's 'PrMd'; a subclass sees the other messages first through Take.
class PanelWindow : public QoWindow {
 public:
  explicit PanelWindow(QoView* panel)
      : QoWindow(QoRect(100, 100, 500, 375), "Panel", QO_TITLED_WINDOW, 0) {
    AddChild(panel);
    panel->MoveTo(0, 0);
  }
  void MessageReceived(QoMessage* message) override {
    if (message->what == kPanelModified)
      ++modified;
    else if (!Take(message))
      QoWindow::MessageReceived(message);
  }
  // Whether the message was the subclass's.
  virtual bool Take(QoMessage*) { return false; }

  std::atomic<int32_t> modified{0};
};

// Runs the action with the window locked, then lets what it posted arrive.
template <class Do>
void RunLocked(Driver& driver, QoWindow* window, Do&& action) {
  driver.Locked(window, [&] {
    action();
    return 0;
  });
  driver.Settle();
}

// A test of one panel, shown in a window of its own by an application of the test's.
class PanelHost : public testing::Test {
 protected:
  ~PanelHost() override {
    if (window && window->Lock()) window->Quit();
  }
  template <class App, class Panel>
  Panel* Show() {
    driver.Launch<App>();
    auto* panel = new Panel(nullptr, kPanelFrame.OffsetToCopy(0, 0));
    window = new PanelWindow(panel);
    window->Show();
    driver.AwaitWindow("Panel");
    return panel;
  }

  Driver driver;
  PanelWindow* window = nullptr;
};
