// The key filters: every command of the table reaches its window from its menu item and from its
// key binding; disabled commands don't; prefix keys stay in force for their time-out, the quote
// key lets one key through untranslated; and the text and project filters leave some keys alone.
#include "ide/app/commands/KeyFilters.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "tests/ide/app/commands/CommandFixture.h"

namespace {

using namespace command_test;

using Entries = std::vector<std::string>;

// Every item of a menu and its submenus that sends a command.
void ForEachCommandItem(QoMenu* menu, const std::function<void(QoMenuItem*)>& visit) {
  for (int32_t index = 0; index < menu->CountItems(); ++index) {
    QoMenuItem* item = menu->ItemAt(index);
    if (item->Submenu()) ForEachCommandItem(item->Submenu(), visit);
    if (item->Message() && item->Command() < 0x10000) visit(item);
  }
}

// The bindings of every command of the table in a context.
std::vector<std::pair<int32_t, KeyBinding>> BindingsOf(int32_t context) {
  std::vector<std::pair<int32_t, KeyBinding>> keys;
  for (int32_t group = 0; group < kPrefixKeysGroup; ++group) {
    CommandGroup rows;
    GetCommandGroup(group, &rows);
    for (int32_t row = 0; row < rows.count; ++row) {
      BindInfo info;
      if (!gKeyBindings->GetBindInfo(context, rows.rows[row].command, &info)) continue;
      for (const KeyBinding& key : {info.primary, info.alternate}) {
        if (!key.IsEmpty()) keys.emplace_back(info.command, key);
      }
    }
  }
  return keys;
}

class KeyFilterTest : public CommandFixture {};

TEST_F(KeyFilterTest, EveryCommandReachesItsWindow) {
  CommandWindow* windows[] = {
      Open("Text", WindowKind::Text),
      Open("Project", WindowKind::Project, QoRect(520, 100, 919, 399)),
      Open("Messages", WindowKind::Message, QoRect(100, 420, 499, 719)),
  };
  std::set<int32_t> reached;
  // From the menu items.
  for (CommandWindow* window : windows) {
    std::vector<uint32_t> commands;
    Locked(window, [&] {
      ForEachCommandItem(window->Bar(), [&](QoMenuItem* item) {
        commands.push_back(item->Command());
        item->Invoke(window);
      });
    });
    driver_.Settle();
    const Entries received = journal_.Take();
    ASSERT_EQ(received.size(), commands.size()) << window->Title();
    for (size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(received[i].substr(0, received[i].find(' ')), std::to_string(commands[i]));
      reached.insert(int32_t(commands[i]));
    }
  }

  // And by the mouse, as a user chooses them.
  driver_.ChooseFromMenuBar(windows[0], {"Project", "Make"});
  driver_.ChooseFromMenuBar(windows[1], {"File", "Save A Copy As"});
  EXPECT_EQ(journal_.Take(), (Entries{"1406 index 6", "18 index 6"}));

  // From the keys, in a text window: its own and the global ones.
  const auto global = BindingsOf(kGlobalContext);
  const auto editor = BindingsOf(kEditorContext);
  ASSERT_EQ(global.size(), 58u + 5u);  // five commands have an alternate key
  ASSERT_EQ(editor.size(), 38u);
  // Without a project, its item is disabled and so is its key.
  auto expected = [](int32_t command) {
    return command == kCommandProjectWindow ? Entries{} : Entries{std::to_string(command)};
  };
  driver_.Activate(windows[0]);
  for (const auto& bindings : {global, editor}) {
    for (const auto& [command, key] : bindings) {
      PressBinding(key);
      EXPECT_EQ(journal_.Take(), expected(command))
          << command << " by " << key.modifiers << "+" << key.key;
      reached.insert(command);
    }
  }
  // Go Back has neither item nor key of its own; a key that the user gives it reaches it.
  const KeyBinding goBack{0, kBindingCommand | kBindingShift, 'B', 0, 1};
  const BindInfo info{kCommandGoBack, goBack, {}};
  gKeyBindings->SetBindInfo(kEditorContext, &info);
  PressBinding(goBack);
  EXPECT_EQ(journal_.Take(), Entries{std::to_string(kCommandGoBack)});
  reached.insert(kCommandGoBack);
  for (int32_t group = 0; group < kPrefixKeysGroup; ++group) {
    CommandGroup rows;
    GetCommandGroup(group, &rows);
    for (int32_t row = 0; row < rows.count; ++row) {
      EXPECT_TRUE(reached.count(rows.rows[row].command)) << rows.rows[row].command;
    }
  }
  // In the project window the global ones, but Command and an arrow go to the list.
  driver_.Activate(windows[1]);
  for (const auto& [command, key] : global) {
    PressBinding(key);
    const bool toList =
        key.modifiers & kBindingCommand && key.key >= QO_LEFT_ARROW && key.key <= QO_DOWN_ARROW;
    const std::string arrow = "key 0x" + std::to_string(key.key);
    EXPECT_EQ(journal_.Take(), toList ? Entries{arrow} : expected(command)) << command;
  }
  // The editor's keys mean nothing there.
  PressBinding(editor[0].second);
  EXPECT_EQ(journal_.Take(), Entries{"key 0x28"});
}

TEST_F(KeyFilterTest, DisabledCommandsDoNothing) {
  CommandWindow* window = Open("Text", WindowKind::Text);
  Locked(window, [&] {
    window->Disable(kCommandSave);
    window->Disable(kCommandMoveCharacterLeft);  // no item: stays enabled
  });
  driver_.PressKey('s', QO_COMMAND_KEY);
  EXPECT_EQ(journal_.Take(), Entries{});
  // The item of Save All is the one of Save, switched while Option is held, and enabled.
  driver_.PressKey('s', QO_COMMAND_KEY | QO_OPTION_KEY);
  EXPECT_EQ(journal_.Take(), Entries{"1004"});
  driver_.PressKey(QO_LEFT_ARROW);
  EXPECT_EQ(journal_.Take(), Entries{"3001"});
  Locked(window, [&] { window->EnableAll(); });
  driver_.PressKey('s', QO_COMMAND_KEY);
  EXPECT_EQ(journal_.Take(), Entries{"5"});
  // A key that nothing binds reaches the view.
  driver_.PressKey('q');
  EXPECT_EQ(journal_.Take(), Entries{"key q"});

  // A window without a menu bar takes every bound key.
  Open("Plain", WindowKind::Plain, QoRect(520, 100, 919, 399));
  driver_.PressKey('m', QO_COMMAND_KEY);
  EXPECT_EQ(journal_.Take(), Entries{"1406"});
}

TEST_F(KeyFilterTest, PrefixAndQuoteKeys) {
  const KeyBinding quote{0, kBindingControl, 'Q', 0, 1};
  const KeyBinding prefix{0, kBindingControl, 'X', 0, 1};
  gKeyBindings->SetPrefixKey(1, &quote);
  gKeyBindings->SetPrefixKey(3, &prefix);
  const BindInfo make{kCommandMake, {3, 0, 'M', 0, 1}, {}};
  gKeyBindings->SetBindInfo(kGlobalContext, &make);
  Open("Text", WindowKind::Text);

  // The prefix key never reaches the window, and stays in force for the keys that follow.
  driver_.PressKey('x', QO_CONTROL_KEY);
  EXPECT_EQ(journal_.Take(), Entries{});
  driver_.PressKey('m');
  driver_.PressKey('m');
  EXPECT_EQ(journal_.Take(), (Entries{"1406", "1406"}));
  // Keys without a binding under the prefix are typed.
  driver_.PressKey('z');
  EXPECT_EQ(journal_.Take(), Entries{"key z"});

  // The key after the quote key reaches the view as it is; the one after that is translated.
  driver_.PressKey('q', QO_CONTROL_KEY);
  driver_.PressKey(QO_LEFT_ARROW);
  driver_.PressKey(QO_LEFT_ARROW);
  EXPECT_EQ(journal_.Take(), (Entries{"key 0x28", "3001"}));
  // The quote key also ends a prefix.
  driver_.PressKey('m');
  EXPECT_EQ(journal_.Take(), Entries{"key m"});
}

// The filters called directly, with key-downs of chosen times.
class FilterCallTest : public CommandFixture {
 protected:
  FilterCallTest() { window_ = new QoWindow(QoRect(0, 0, 99, 99), "unshown", QO_TITLED_WINDOW, 0); }
  ~FilterCallTest() override {
    window_->Lock();
    window_->Quit();
  }

  static QoMessage KeyDown(int32_t raw, int32_t modifiers = 0, int64_t when = 0) {
    QoMessage message(QO_KEY_DOWN);
    message.AddInt64("when", when);
    message.AddInt32("modifiers", modifiers);
    message.AddInt32("raw_char", raw);
    message.AddInt32("key", QO_FIRST_HOST_KEY);
    message.AddString("bytes", std::string(1, char(raw)));
    return message;
  }

  // The code that the message has after the filter, or 0 when it was dropped.
  static uint32_t Run(QoMessageFilter& filter, QoMessage message) {
    QoHandler* target = nullptr;
    return filter.Filter(&message, &target) == QO_DISPATCH_MESSAGE ? message.what : 0;
  }

  QoWindow* window_;
};

TEST_F(FilterCallTest, PrefixTimeOut) {
  const KeyBinding prefix{0, kBindingControl, 'X', 0, 1};
  gKeyBindings->SetPrefixKey(2, &prefix);
  const BindInfo make{kCommandMake, {2, 0, 'M', 0, 1}, {}};
  gKeyBindings->SetBindInfo(kGlobalContext, &make);
  const int64_t timeout = gKeyBindings->PrefixTimeout();
  KzKeyFilter filter(window_, kGlobalContext);

  EXPECT_EQ(Run(filter, KeyDown('x', QO_CONTROL_KEY, 1000)), 0u);
  EXPECT_EQ(Run(filter, KeyDown('m', 0, 1000 + timeout)), uint32_t(kCommandMake));
  EXPECT_EQ(Run(filter, KeyDown('m', 0, 1001 + timeout)), QO_KEY_DOWN);
  EXPECT_EQ(Run(filter, KeyDown('m', 0, 1002 + timeout)), QO_KEY_DOWN);
  // A new prefix key starts its own time-out.
  EXPECT_EQ(Run(filter, KeyDown('x', QO_CONTROL_KEY, 5 * timeout)), 0u);
  EXPECT_EQ(Run(filter, KeyDown('m', 0, 6 * timeout)), uint32_t(kCommandMake));
  // Each window's filter has its own prefix.
  KzKeyFilter other(window_, kGlobalContext);
  EXPECT_EQ(Run(other, KeyDown('m', 0, 6 * timeout)), QO_KEY_DOWN);
}

TEST_F(FilterCallTest, KeysLeftToTheFocusedView) {
  const BindInfo home{kCommandGoBack, {0, kBindingCommand, QO_LEFT_ARROW, 0, 1}, {}};
  gKeyBindings->SetBindInfo(kGlobalContext, &home);
  KzKeyFilter text(window_, kEditorContext);
  KzTextKeyFilter field(window_, kGlobalContext);
  KzProjectKeyFilter project(window_, kGlobalContext);

  for (int32_t raw : {'c', 'v', 'x'}) {
    EXPECT_EQ(Run(field, KeyDown(raw, QO_COMMAND_KEY)), QO_KEY_DOWN) << raw;
  }
  EXPECT_EQ(Run(text, KeyDown('c', QO_COMMAND_KEY)), uint32_t(kCommandCopy));
  EXPECT_EQ(Run(field, KeyDown('s', QO_COMMAND_KEY)), uint32_t(kCommandSave));
  EXPECT_EQ(Run(project, KeyDown(QO_LEFT_ARROW, QO_COMMAND_KEY)), QO_KEY_DOWN);
  EXPECT_EQ(Run(field, KeyDown(QO_LEFT_ARROW, QO_COMMAND_KEY)), uint32_t(kCommandGoBack));
  EXPECT_EQ(Run(project, KeyDown('c', QO_COMMAND_KEY)), uint32_t(kCommandCopy));

  // Missing fields count as 0, and an empty key matches nothing.
  QoMessage bare(QO_KEY_DOWN);
  EXPECT_EQ(Run(field, bare), QO_KEY_DOWN);
  EXPECT_EQ(Run(project, bare), QO_KEY_DOWN);
  // The key-down's fields stay with the command.
  QoMessage save = KeyDown('s', QO_COMMAND_KEY, 77);
  QoHandler* target = nullptr;
  ASSERT_EQ(text.Filter(&save, &target), QO_DISPATCH_MESSAGE);
  EXPECT_EQ(save.what, uint32_t(kCommandSave));
  EXPECT_EQ(save.GetInt64("when"), 77);
  EXPECT_EQ(save.GetInt32("raw_char"), 's');
  EXPECT_EQ(target, nullptr);
}

}  // namespace
