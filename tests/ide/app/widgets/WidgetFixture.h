// Runs an application under the kit's driver and opens a window for the widget under test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "tests/platform/driver/Driver.h"

constexpr const char* kWidgetTestSignature = "application/x-kz-widget-test";

// What the widgets have done, from any thread, as one line.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }

  // What was added since the last call, separated by semicolons.
  std::string Take() {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& entry : entries_) text += (text.empty() ? "" : "; ") + entry;
    entries_.clear();
    return text;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

class WidgetFixture : public testing::Test {
 protected:
  WidgetFixture()
      : WidgetFixture([] { return std::make_unique<QoApplication>(kWidgetTestSignature); }) {}
  explicit WidgetFixture(std::function<std::unique_ptr<QoApplication>()> make) {
    driver_.Launch(std::move(make));
  }

  // Shows the views in a new window of 300 by 200 pixels.
  QoWindow* Open(std::initializer_list<QoView*> views, const char* title = "Widgets") {
    window_ = new QoWindow(QoRect(100, 100, 399, 299), title, QO_TITLED_WINDOW, 0);
    for (QoView* view : views) window_->AddChild(view);
    window_->Show();
    driver_.Settle();
    return window_;
  }

  template <class Function>
  auto Locked(Function function) {
    return driver_.Locked(window_, function);
  }

  // So that the next click on a selected row is no double click.
  static void LetTheClickSpeedPass() {
    std::this_thread::sleep_for(std::chrono::microseconds(click_speed()));
  }

  Journal journal_;
  Driver driver_;
  QoWindow* window_ = nullptr;
};
