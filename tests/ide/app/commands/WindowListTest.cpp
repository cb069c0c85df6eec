// The window list: window numbers, the order of activation, the Window menu with its window items,
// project item and "Recent Projects", the window commands that windows leave to it and the
// application's handling of them, Stack and Tile, asking to quit, and Command+Option+digit.
#include "ide/app/commands/WindowList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "platform/interface/Screen.h"
#include "tests/ide/app/commands/CommandFixture.h"

namespace {

using namespace command_test;

using Entries = std::vector<std::string>;

std::string WindowItems(QoMenu* menu) {
  std::string items;
  for (int32_t index = kFirstWindowItem; index < menu->CountItems(); ++index) {
    const QoMenuItem* item = menu->ItemAt(index);
    uint32_t modifiers;
    const char key = item->Shortcut(&modifiers);
    items += std::string(index > kFirstWindowItem ? "|" : "") + item->Label() + " " +
             (item->Command() == kWindowMenuItem ? "WMen" : std::to_string(item->Command()));
    if (key) items += std::string(" ") + (modifiers == QO_COMMAND_KEY ? "Cmd+" : "?+") + key;
  }
  return items;
}

class WindowListTest : public CommandFixture {
 protected:
  CommandWindow* OpenListed(const std::string& title, QoRect frame = QoRect(100, 100, 399, 299)) {
    return Open(title.c_str(), WindowKind::Text, frame, true);
  }

  void Close(QoWindow* window) {
    window->Lock();
    window->Quit();
    driver_.Settle();
  }

  // The Window menu of a window, as it is when its menus open.
  std::string MenuOf(CommandWindow* window) {
    return Locked(window, [&] {
      window->MenusBeginning();
      return WindowItems(window->WindowMenu());
    });
  }
};

TEST_F(WindowListTest, NumbersAndOrder) {
  std::vector<CommandWindow*> windows;
  for (int32_t n = 1; n <= 10; ++n) windows.push_back(OpenListed("w" + std::to_string(n)));
  // Each was activated when it opened, so the last is first.
  EXPECT_EQ(WindowListFront(), windows[9]);
  EXPECT_EQ(WindowListIndexOf(windows[0]), 9);
  EXPECT_EQ(WindowListIndexOfNumber(3), 7);
  EXPECT_EQ(WindowListIndexOfNumber(0), -1);
  EXPECT_EQ(WindowListFindByTitle("w4"), windows[3]);
  EXPECT_EQ(WindowListFindByTitle("W4"), nullptr);
  EXPECT_EQ(MenuOf(windows[0]),
            "w10 WMen|w9 2009 Cmd+9|w8 2008 Cmd+8|w7 2007 Cmd+7|w6 2006 Cmd+6|w5 2005 Cmd+5|"
            "w4 2004 Cmd+4|w3 2003 Cmd+3|w2 2002 Cmd+2|w1 2001 Cmd+1");

  // A window activated last comes first; a freed number is given again.
  driver_.Activate(windows[1]);
  EXPECT_EQ(WindowListFront(), windows[1]);
  EXPECT_EQ(WindowListAt(0), windows[1]);
  Close(windows[2]);
  EXPECT_EQ(WindowListIndexOfNumber(3), -1);
  EXPECT_EQ(WindowListIndexOf(windows[2]), -1);
  CommandWindow* again = OpenListed("again");
  EXPECT_EQ(MenuOf(again).substr(0, 17), "again 2003 Cmd+3|");
  EXPECT_EQ(WindowListAt(10), nullptr);
  EXPECT_EQ(WindowListAt(-1), nullptr);
  journal_.Take();

  // Closing the last listed window tells the application.
  for (CommandWindow* window : windows) {
    if (window != windows[2]) Close(window);
  }
  EXPECT_EQ(journal_.Take(), Entries{});
  Close(again);
  EXPECT_EQ(journal_.Take(), Entries{"app WGon"});
}

TEST_F(WindowListTest, WindowMenuWithoutProject) {
  CommandWindow* window = OpenListed("only");
  Locked(window, [&] {
    window->MenusBeginning();
    QoMenu* menu = window->WindowMenu();
    QoMenuItem* project = menu->ItemAt(9);
    EXPECT_STREQ(project->Label(), "No Project");
    EXPECT_FALSE(project->IsEnabled());
    QoMenu* recent = menu->SubmenuAt(kRecentProjectsIndex);
    ASSERT_EQ(recent->CountItems(), 1);
    EXPECT_STREQ(recent->ItemAt(0)->Label(), "No Projects");
    EXPECT_FALSE(recent->ItemAt(0)->IsEnabled());
    EXPECT_FALSE(recent->IsEnabled());
    // Building again changes nothing.
    window->MenusBeginning();
    EXPECT_EQ(menu->CountItems(), kFirstWindowItem + 1);
    EXPECT_EQ(recent->CountItems(), 1);
  });

  // An out-of-range recent project does nothing.
  QoMessage recent(kRecentProjectItem);
  recent.AddInt32("index", 3);
  WindowMenuMessage(&recent);
  QoMessage missing(kRecentProjectItem);
  WindowMenuMessage(&missing);
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{});
}

TEST_F(WindowListTest, CurrentProjectAndNotices) {
  CommandWindow* text = OpenListed("text");
  CommandWindow* other = OpenListed("other", QoRect(420, 100, 719, 299));
  CommandWindow* project = Open("beta.proj", WindowKind::Project, QoRect(100, 420, 399, 619));
  WindowListSetProject(project);
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), (Entries{"PrOp", "PrOp"}));
  EXPECT_EQ(WindowListCurrentProject(), project);
  Locked(text, [&] {
    text->MenusBeginning();
    QoMenuItem* item = text->WindowMenu()->ItemAt(9);
    EXPECT_STREQ(item->Label(), "beta.proj");
    EXPECT_TRUE(item->IsEnabled());
  });

  // Window commands: the project comes forward, the list's windows are counted and listed.
  driver_.Activate(text);
  QoMessage forward(kCommandProjectWindow);
  forward.AddBool("Option", true);
  WindowMenuMessage(&forward);
  driver_.Settle();
  EXPECT_TRUE(Locked(project, [&] { return project->IsActive(); }));
  QoWindow* first = nullptr;
  EXPECT_EQ(WindowListCountInWorkspace(&first), 2);
  EXPECT_EQ(first, text);
  QoMenu targets("targets");
  const QoMessage choice(FourCC("ApTo"));
  WindowListAddItems(&targets, &choice);
  ASSERT_EQ(targets.CountItems(), 2);
  EXPECT_STREQ(targets.ItemAt(1)->Label(), "other");
  EXPECT_EQ(targets.ItemAt(1)->Command(), FourCC("ApTo"));
  QoMessage broadcast(FourCC("Bcst"));
  WindowListBroadcast(&broadcast);
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), (Entries{"Bcst", "Bcst"}));

  // A hidden window is not brought forward.
  Locked(other, [&] { other->Hide(); });
  ActivateIfInWorkspace(other, QO_ALL_WORKSPACES);
  driver_.Settle();
  EXPECT_FALSE(Locked(other, [&] { return other->IsActive(); }));

  // Closing the project tells the windows, and there is no current project any more.
  WindowListProjectClosed();
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), (Entries{"PrGA", "PrGA"}));
  EXPECT_EQ(WindowListCurrentProject(), nullptr);
  ActivateProjectWindow(nullptr);  // nothing to bring forward
}

TEST_F(WindowListTest, RecentProjects) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "recent-projects";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // A project makes its folder the current one, which must not be left gone for later tests.
  const fs::path current = fs::current_path();
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((folder / "alpha.proj").c_str(), &ref), QO_OK);
  CommandWindow* text = OpenListed("text");

  auto openProject = [&] {
    auto* project = new KzProjectWindow(&ref, true);
    WindowListSetProject(project);
    project->Show();
    driver_.Settle();
    return project;
  };
  // As the project window does when it closes.
  auto closeProject = [&](QoWindow* project) {
    project->Lock();
    WindowListProjectClosed();
    project->Quit();
    driver_.Settle();
  };
  auto recent = [&] {
    return Locked(text, [&] {
      text->MenusBeginning();
      QoMenu* menu = text->WindowMenu();
      QoMenu* projects = menu->SubmenuAt(kRecentProjectsIndex);
      std::string labels = std::string(menu->ItemAt(9)->Label()) +
                           (menu->ItemAt(9)->IsEnabled() ? "" : " (off)") + ":";
      for (int32_t i = 0; i < projects->CountItems(); ++i) {
        labels += std::string(" ") + projects->ItemAt(i)->Label() +
                  (projects->ItemAt(i)->IsEnabled() ? "" : " (off)");
      }
      return labels + (projects->IsEnabled() ? "" : " [off]");
    });
  };

  QoWindow* project = openProject();
  EXPECT_EQ(WindowListCurrentProject(), project);
  EXPECT_EQ(recent(), "alpha.proj: No Projects (off) [off]");
  journal_.Take();
  closeProject(project);
  EXPECT_EQ(WindowListCurrentProject(), nullptr);
  EXPECT_EQ(journal_.Take(), Entries{"PrGA"});
  EXPECT_EQ(recent(), "No Project (off): alpha.proj");

  // Open again: its entry is disabled; closed again, it is not added twice.
  project = openProject();
  EXPECT_EQ(recent(), "alpha.proj: alpha.proj (off) [off]");
  closeProject(project);
  EXPECT_EQ(recent(), "No Project (off): alpha.proj");

  // Choosing it asks the application to open it.
  journal_.Take();
  QoMessage chosen(kRecentProjectItem);
  chosen.AddInt32("index", 0);
  WindowMenuMessage(&chosen);
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{"app refs alpha.proj"});
  fs::current_path(current);
  fs::remove_all(folder);
}

TEST_F(WindowListTest, WindowCommands) {
  CommandWindow* first = OpenListed("first");
  CommandWindow* second = OpenListed("second", QoRect(420, 100, 719, 299));
  // Those for the application.
  for (uint32_t command : std::initializer_list<uint32_t>{
           kCommandAbout, kCommandNewText, kCommandNewProject, kCommandOpenFile, kCommandCloseAll,
           kCommandSaveAll, kCommandOpen, kCommandSettings, kCommandBringUpToDate, kCommandMake,
           kCommandRun, kCommandDebug}) {
    QoMessage message(command);
    EXPECT_TRUE(HandleWindowCommand(&message, second));
    driver_.Settle();
    EXPECT_EQ(journal_.Take(), Entries{"app " + std::to_string(command)});
  }
  // The project window is brought forward by the application, not by the window asking.
  QoMessage project(kCommandProjectWindow);
  EXPECT_TRUE(HandleWindowCommand(&project, second));
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{"app 2000"});
  QoMessage quit(kCommandQuit);
  EXPECT_TRUE(HandleWindowCommand(&quit, second));
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{"app quit"});
  // Select Document: the window with that number, as a Window menu item.
  QoMessage select(kCommandProjectWindow + 1);
  EXPECT_TRUE(HandleWindowCommand(&select, second));
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{"app WMen index 12"});
  QoMessage none(kCommandProjectWindow + 7);
  EXPECT_TRUE(HandleWindowCommand(&none, second));
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), Entries{"app WMen index 10"});
  // Not taken.
  for (uint32_t command : {uint32_t(kCommandSave), uint32_t(kCommandCopy),
                           uint32_t(kCommandMoveCharacterLeft), kCommandLastSelectDocument + 1}) {
    QoMessage message(command);
    EXPECT_FALSE(HandleWindowCommand(&message, second)) << command;
  }

  // The application brings the chosen window forward.
  QoMessage item(kWindowMenuItem);
  item.AddInt32("index", kFirstWindowItem + 1);
  item.AddBool("Option", false);
  WindowMenuMessage(&item);
  driver_.Settle();
  EXPECT_EQ(WindowListFront(), first);
  // Close goes to the window itself.
  QoMessage close(kCommandClose);
  EXPECT_TRUE(HandleWindowCommand(&close, first));
  driver_.Settle();
  EXPECT_EQ(WindowListIndexOf(first), -1);
  EXPECT_EQ(WindowListFront(), second);
}

TEST_F(WindowListTest, StackAndTile) {
  std::vector<CommandWindow*> windows;
  for (int32_t n = 0; n < 7; ++n) windows.push_back(OpenListed("w" + std::to_string(n)));
  const QoRect screen = screen_frame();
  auto frameOf = [&](QoWindow* window) { return Locked(window, [&] { return window->Frame(); }); };

  // The last listed (the first opened) goes first.
  WindowListStack();
  driver_.Settle();
  const float width = std::min(screen.right - 30, 500.0f);
  const QoPoint expected[] = {{5, 30}, {10, 50}, {15, 70}, {20, 90}, {25, 110}, {5, 30}, {10, 50}};
  for (int32_t n = 0; n < 7; ++n) {
    const QoRect frame = frameOf(windows[n]);
    EXPECT_EQ(frame.LeftTop(), expected[n]) << n;
    EXPECT_EQ(frame.Width(), width) << n;
    EXPECT_EQ(frame.bottom, screen.bottom - 5) << n;
  }

  // Five windows tile in 3 rows and 2 columns, or in one row of 5 columns.
  Close(windows[5]);
  Close(windows[6]);
  windows.resize(5);
  for (bool vertical : {false, true}) {
    WindowListTile(vertical);
    driver_.Settle();
    const int32_t rows = vertical ? 1 : 3;
    const int32_t columns = vertical ? 5 : 2;
    const float cellWidth = std::floor((screen.right - 5) / columns);
    const float cellHeight = std::floor((screen.bottom - 30) / rows);
    for (int32_t n = 0; n < 5; ++n) {
      const QoRect frame = frameOf(windows[n]);
      EXPECT_EQ(frame.LeftTop(), QoPoint(5 + n / rows * cellWidth, 30 + n % rows * cellHeight))
          << vertical << n;
      EXPECT_EQ(frame.Width(), std::max(cellWidth - 10, 150.0f)) << vertical << n;
      EXPECT_EQ(frame.Height(), std::max(cellHeight - 10, 150.0f)) << vertical << n;
    }
  }
}

TEST_F(WindowListTest, AskToQuit) {
  CommandWindow* first = OpenListed("first");
  CommandWindow* second = OpenListed("second");
  CommandWindow* third = OpenListed("third");
  CommandWindow* fourth = OpenListed("fourth");
  // Listed: fourth, third, second, first. One without an answer stays and the asking goes on;
  // the first refusal ends it.
  Locked(third, [&] { third->SetQuitAnswer(std::nullopt); });
  Locked(second, [&] { second->SetQuitAnswer(false); });
  journal_.Take();
  EXPECT_FALSE(WindowListAskToQuit());
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), (Entries{"fourth asked", "third asked", "second asked"}));
  EXPECT_EQ(WindowListIndexOf(fourth), -1);
  EXPECT_EQ(WindowListFront(), third);
  EXPECT_EQ(WindowListIndexOf(first), 2);

  Locked(second, [&] { second->SetQuitAnswer(true); });
  Locked(third, [&] { third->SetQuitAnswer(true); });
  EXPECT_TRUE(WindowListAskToQuit());
  driver_.Settle();
  EXPECT_EQ(WindowListFront(), nullptr);
}

TEST_F(WindowListTest, WindowMenuKeys) {
  CommandWindow* first = OpenListed("first");
  CommandWindow* second = OpenListed("second", QoRect(420, 100, 719, 299));
  (void)second;
  struct Case {
    char raw;
    uint32_t modifiers;
    const char* entry;
  };
  const Case cases[] = {
      // "first" is number 1 and, activated last, the first window item.
      {'1', QO_COMMAND_KEY | QO_OPTION_KEY, "WMen index 11 Option"},
      {'2', QO_COMMAND_KEY | QO_CONTROL_KEY, "WMen index 12 Option"},
      {'3', QO_COMMAND_KEY | QO_OPTION_KEY, "WMen Option"},  // no window 3
      {'0', QO_COMMAND_KEY | QO_OPTION_KEY, "2000 Option"},
      {'I', QO_COMMAND_KEY | QO_CONTROL_KEY, "1416 Option"},
      {'1', QO_COMMAND_KEY, "2001"},  // the key binding, not the filter
  };
  driver_.Activate(first);
  journal_.Take();
  for (const Case& test : cases) {
    // A capital letter is pressed with Shift; give the raw character as it is.
    QoMessage key(QO_KEY_DOWN);
    key.AddInt32("modifiers", test.modifiers);
    key.AddInt32("raw_char", test.raw);
    key.AddInt32("key", QO_FIRST_HOST_KEY);
    key.AddString("bytes", std::string(1, test.raw));
    KzWindowMenuFilter filter;
    QoHandler* target = nullptr;
    EXPECT_EQ(filter.Filter(&key, &target), QO_DISPATCH_MESSAGE);
    if (test.modifiers == QO_COMMAND_KEY) {
      EXPECT_EQ(key.what, QO_KEY_DOWN);
      driver_.PressKey(test.raw, test.modifiers);
      EXPECT_EQ(journal_.Take(), Entries{test.entry});
      continue;
    }
    EXPECT_EQ(Describe(key), test.entry) << test.raw;
    EXPECT_FALSE(key.HasInt32("raw_char"));
  }
  // The lower-case 'i' stays a key.
  QoMessage lower(QO_KEY_DOWN);
  lower.AddInt32("modifiers", QO_COMMAND_KEY | QO_OPTION_KEY);
  lower.AddInt32("raw_char", 'i');
  KzWindowMenuFilter filter;
  QoHandler* target = nullptr;
  filter.Filter(&lower, &target);
  EXPECT_EQ(lower.what, QO_KEY_DOWN);

  // Through a window: Command+Option+1 reaches the window as the Window menu's item.
  driver_.PressKey('1', QO_COMMAND_KEY | QO_OPTION_KEY);
  EXPECT_EQ(journal_.Take(), Entries{"WMen index 11 Option"});
}

}  // namespace
