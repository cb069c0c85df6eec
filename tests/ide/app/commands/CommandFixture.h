// Windows that carry the IDE's menu bars and key filters, under the kit's driver, with the
// built-in key bindings current. What a window receives is written to a journal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Window.h"
#include "platform/storage/Stream.h"
#include "tests/platform/driver/Driver.h"

// The test classes have a namespace of their own, as other tests have their own journals.
namespace command_test {

constexpr const char* kCommandTestSignature = "application/x-kz-command-test";

// What the windows and the application received, from any thread.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

std::string Describe(const QoMessage& message);

enum class WindowKind { Text, Project, Message, Plain };

// The focused view: it notes the keys that reach it.
class KeyView : public QoView {
 public:
  KeyView(QoRect frame, Journal& journal);
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MessageReceived(QoMessage* message) override;

 private:
  Journal& journal_;
};

// A window with the menu bar and the filters of one kind of IDE window. It notes every message
// that comes to it, and disables the commands it is told to whenever its menus are brought up to
// date. It takes part in the window list only when asked.
class CommandWindow : public QoWindow {
 public:
  CommandWindow(const char* title, WindowKind kind, Journal& journal, QoRect frame,
                bool listed = false);
  ~CommandWindow() override;

  void MessageReceived(QoMessage* message) override;
  void MenusBeginning() override;
  void WindowActivated(bool active) override;

  QoMenuBar* Bar() const { return bar_; }
  QoMenu* WindowMenu() const;
  KzKeyFilter* KeyFilter() const { return keyFilter_; }
  // Under the window's lock.
  void Disable(int32_t command) {
    disabled_.insert(command);
    everDisabled_.insert(command);
  }
  void EnableAll() { disabled_.clear(); }
  // How it answers 'QRec'; with no answer the reply lacks "OKQuit".
  void SetQuitAnswer(std::optional<bool> answer) { quitAnswer_ = answer; }

 private:
  Journal& journal_;
  QoMenuBar* bar_ = nullptr;
  KzKeyFilter* keyFilter_ = nullptr;
  WindowKind kind_;
  bool listed_;
  std::set<int32_t> disabled_;
  std::set<int32_t> everDisabled_;
  std::optional<bool> quitAnswer_ = true;
};

// The application notes what comes to it, as the IDE's would act on it.
class CommandTestApp : public QoApplication {
 public:
  explicit CommandTestApp(Journal& journal)
      : QoApplication(kCommandTestSignature), journal_(journal) {}
  void MessageReceived(QoMessage* message) override;
  void RefsReceived(QoMessage* message) override;
  bool QuitRequested() override;

 private:
  Journal& journal_;
};

class CommandFixture : public testing::Test {
 protected:
  CommandFixture();
  ~CommandFixture() override;

  CommandWindow* Open(const char* title, WindowKind kind, QoRect frame = QoRect(100, 100, 499, 399),
                      bool listed = false);
  template <class Function>
  auto Locked(QoWindow* window, Function function) {
    return driver_.Locked(window, function);
  }
  // Presses a key bound to a command, as the binding names it.
  void PressBinding(const KeyBinding& key);

  // The bindings outlive the windows that read them.
  Journal journal_;
  std::unique_ptr<KzKeyBindingManager> bindings_ = BuiltInBindings();
  Driver driver_;

 private:
  static std::unique_ptr<KzKeyBindingManager> BuiltInBindings();
};

}  // namespace command_test
