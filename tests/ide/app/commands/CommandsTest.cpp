// The command table, the menu bars built from the menu tables, their shortcuts, which follow the
// key bindings when the menus are built and when the bindings change, and the items that switch
// to their alternate command while modifier keys are held.
#include "ide/app/commands/Commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ide/app/widgets/KzPathMenu.h"
#include "platform/display/Keys.h"
#include "tests/ide/app/commands/CommandFixture.h"

namespace {

using namespace command_test;

// Joins the labels with "|" and shows an item with an empty label, a separator, as "-". Cut, a
// separator and Copy give "Cut|-|Copy", and a menu without items gives an empty string.
std::string Labels(const QoMenu* menu) {
  std::string labels;
  for (int32_t index = 0; index < menu->CountItems(); ++index) {
    const QoMenuItem* item = menu->ItemAt(index);
    labels += (index ? "|" : "") + std::string(*item->Label() ? item->Label() : "-");
  }
  return labels;
}

// "no item" means that the menu lacks the command, "none" that its item has no shortcut. Modifiers
// are written in a fixed order whatever the binding's, as in "Shift+Command+N", and are looked at
// only when there is a key.
std::string ShortcutOf(const QoMenu* menu, uint32_t command) {
  const QoMenuItem* item = menu->FindItem(command);
  if (!item) return "no item";
  uint32_t modifiers;
  const char key = item->Shortcut(&modifiers);
  if (!key) return "none";
  std::string text;
  if (modifiers & QO_SHIFT_KEY) text += "Shift+";
  if (modifiers & QO_OPTION_KEY) text += "Option+";
  if (modifiers & QO_CONTROL_KEY) text += "Control+";
  if (modifiers & QO_COMMAND_KEY) text += "Command+";
  return text + key;
}

TEST(CommandTableTest, GroupsAndNames) {
  const int32_t counts[] = {15, 10, 16, 18, 16, 4, 38, 4};
  const char* names[] = {"File Menu",   "Edit Menu", "Search Menu",     "Project Menu",
                         "Window Menu", "Misc.",     "Editor Commands", "Prefix Keys"};
  int32_t total = 0;
  std::set<int32_t> commands;
  for (int32_t index = 0; index < kCommandGroupCount; ++index) {
    CommandGroup group;
    ASSERT_TRUE(GetCommandGroup(index, &group));
    EXPECT_STREQ(group.name, names[index]);
    EXPECT_EQ(group.count, counts[index]) << group.name;
    total += group.count;
    // A prefix row can carry the same number as a real command, as 1 does, so its rows would fail
    // the check for duplicates below.
    if (index == kPrefixKeysGroup) continue;
    for (int32_t row = 0; row < group.count; ++row) {
      // The set spans all groups, and insert reports false for a number it already holds, so a
      // command may stand in one row of one group only.
      EXPECT_TRUE(commands.insert(group.rows[row].command).second) << group.rows[row].command;
    }
  }
  // The seven groups of commands have 117 rows, and the 4 prefix keys make it 121.
  EXPECT_EQ(total, 121);
  CommandGroup group;
  // Valid indexes run from 0 to 7, so one is tried just past each end.
  EXPECT_FALSE(GetCommandGroup(8, &group));
  EXPECT_FALSE(GetCommandGroup(-1, &group));
  ASSERT_TRUE(GetCommandGroup(7, &group));
  EXPECT_STREQ(group.rows[0].name, "Quote key");
  EXPECT_STREQ(group.rows[3].name, "Prefix Key 3");

  struct Case {
    int32_t command;
    const char* name;
  };
  // The three escaped bytes are the UTF-8 form of the ellipsis. The row with an offset of 7 checks
  // that the number in the name follows the offset from kCommandProjectWindow.
  const Case cases[] = {
      {kCommandOpen, "Open\xE2\x80\xA6"},
      {kCommandShiftRight, "Shift right"},
      {kCommandSettings, "Settings Window"},
      {kCommandProjectWindow + 7, "Select Document 7"},
      {kCommandReplaceAndFindPrevious, "Replace & Find Previous"},
      {kCommandGoToCounterpart, "Go to header/source file"},
      {kCommandSelectCharacterLeft, "Character select left"},
      {kCommandScrollToFileEnd, "Scroll to end of file"},
      {kCommandLink, "Link"},
  };
  for (const Case& test : cases) {
    CommandInfo info;
    ASSERT_TRUE(FindCommandInfo(test.command, &info)) << test.command;
    EXPECT_STREQ(info.name, test.name);
  }
  CommandInfo info;
  // A number without a row must be reported as unknown, even when it lies among the numbers of
  // commands.
  EXPECT_FALSE(FindCommandInfo(3017, &info));
  EXPECT_FALSE(FindCommandInfo(3019, &info));
  // The prefix-key rows are no commands, but a search finds the first row with that number.
  ASSERT_TRUE(FindCommandInfo(1, &info));
  EXPECT_STREQ(info.name, "About Vorrel");
}

class MenuTest : public CommandFixture {};

TEST_F(MenuTest, MenuBarsAndTheirShortcuts) {
  CommandWindow* text = Open("Text", WindowKind::Text);
  // The frames don't overlap: the text window ends at 499 across and 399 down, this one starts at
  // 520 across, and the message window at 420 down.
  CommandWindow* project = Open("Project", WindowKind::Project, QoRect(520, 100, 919, 399));
  CommandWindow* messages = Open("Messages", WindowKind::Message, QoRect(100, 420, 499, 719));
  // Text and project windows must have the same Window menu, so its labels are written once and
  // compared with both.
  const std::string window =
      "Stack|Tile|Tile Vertical|Zoom Window|-|Recent Projects|Settings|Message Window|-|No "
      "Project|-";
  // The menus belong to a running window, so they are read under its lock here and in the tests
  // below.
  Locked(text, [&] {
    QoMenuBar* bar = text->Bar();
    EXPECT_STREQ(bar->Name(), "Text Window");
    EXPECT_EQ(Labels(bar), "File|Edit|Search|Project|Window");
    EXPECT_EQ(Labels(bar->SubmenuAt(0)),
              "New Text|New Project|Open…|Open File…|Close|-|Save|Save As…|Save A Copy As…|"
              "Revert…|-|Print…|Page Setup…|-|About Vorrel|-|Quit");
    EXPECT_EQ(Labels(bar->SubmenuAt(1)),
              "Undo|Redo|-|Cut|Copy|Paste|Clear|Select All|-|Balance|Shift Left|Shift Right");
    EXPECT_EQ(Labels(bar->SubmenuAt(2)),
              "Find|Find Next|Find in Next File|Enter 'Find' String|Find Selection|Replace|Replace "
              "& Find Next|Replace All|-|Find Definition…|-|Go To Line…");
    EXPECT_EQ(Labels(bar->SubmenuAt(3)),
              "Add to Project|-|Compile|Check Syntax|Bring Up to Date|Link|Make|-|Precompile|"
              "Preprocess|Disassemble");
    EXPECT_EQ(Labels(bar->SubmenuAt(4)), window);
    // The submenu is there but has no items, as the fixture starts without recent projects.
    EXPECT_EQ(Labels(bar->SubmenuAt(4)->SubmenuAt(kRecentProjectsIndex)), "");

    EXPECT_EQ(ShortcutOf(bar, kCommandSave), "Command+S");
    EXPECT_EQ(ShortcutOf(bar, kCommandNewProject), "Shift+Command+N");
    EXPECT_EQ(ShortcutOf(bar, kCommandFindDefinition), "Command+'");
    EXPECT_EQ(ShortcutOf(bar, kCommandMessageWindow), "Command+I");
    // "none" and not "no item": the menu does have Save A Copy As, but no key is bound to it.
    EXPECT_EQ(ShortcutOf(bar, kCommandSaveCopy), "none");  // not bound
  });
  Locked(project, [&] {
    QoMenuBar* bar = project->Bar();
    EXPECT_STREQ(bar->Name(), "ProjectBar");
    EXPECT_EQ(Labels(bar), "File|Project|Window");
    EXPECT_EQ(Labels(bar->SubmenuAt(0)),
              "New Text|New Project|Open…|Open File…|Close|-|Save A Copy As|-|About Vorrel|-|Quit");
    EXPECT_EQ(Labels(bar->SubmenuAt(1)),
              "Add Files…|New Group|Remove Selected Items|-|Compile|Check Syntax|Bring Up to "
              "Date|Link|Make|-|Precompile|Preprocess|Disassemble|-|Remove Objects|Reset File "
              "Paths|-|Enable Debugger|Run");
    EXPECT_EQ(Labels(bar->SubmenuAt(2)), window);
    // Option+Backspace has no Command, so it is no menu shortcut.
    EXPECT_EQ(ShortcutOf(bar, kCommandRemoveSelectedItems), "none");
    EXPECT_EQ(ShortcutOf(bar, kCommandRemoveObjects), "Command+-");
  });
  Locked(messages, [&] {
    QoMenuBar* bar = messages->Bar();
    EXPECT_STREQ(bar->Name(), "Message Window");
    EXPECT_EQ(Labels(bar), "File|Edit|Window");
    EXPECT_EQ(Labels(bar->SubmenuAt(0)), "Save A Copy As|Close");
    EXPECT_EQ(Labels(bar->SubmenuAt(1)), "Undo|-|Cut|Copy|Paste|Clear|Select All");
    EXPECT_EQ(ShortcutOf(bar, kCommandClose), "Command+W");
  });
}

TEST_F(MenuTest, ShortcutsFollowTheBindings) {
  // Make needs a prefix key, and Compile has no Command: neither is a menu shortcut.
  BindInfo make{kCommandMake, {2, kBindingCommand, 'M', 0, 1}, {}};
  // The first value of a key is its prefix, with 0 for none. Make has Command but also prefix 2;
  // Compile has no prefix but only Option. Both are set before the window opens, so this covers
  // the shortcuts given while the menus are built.
  gKeyBindings->SetBindInfo(kGlobalContext, &make);
  BindInfo compile{kCommandCompile, {0, kBindingOption, 'K', 0, 1}, {}};
  gKeyBindings->SetBindInfo(kGlobalContext, &compile);
  CommandWindow* window = Open("Text", WindowKind::Text);
  Locked(window, [&] {
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandMake), "none");
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandCompile), "none");
  });

  make.primary = {0, kBindingCommand, 'B', 0, 1};
  gKeyBindings->SetBindInfo(kGlobalContext, &make);
  // Empty primary and secondary keys leave the command unbound.
  BindInfo balance{kCommandBalance, {}, {}};
  gKeyBindings->SetBindInfo(kGlobalContext, &balance);
  compile.primary = {0, kBindingCommand | kBindingShift, 'K', 0, 1};
  gKeyBindings->SetBindInfo(kGlobalContext, &compile);
  Locked(window, [&] {
    // The bar was built before these changes, so the refresh has to give Make and Compile a
    // shortcut that they lacked, and leave Balance with none.
    MenuBarUpdateShortcutsText(window->Bar());
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandMake), "Command+B");
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandBalance), "none");
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandCompile), "Shift+Command+K");
  });

  // So does a function key, whose code would read as some character.
  compile.primary = {0, kBindingCommand, QO_F1_KEY + 7, 1, 1};
  // This key has Command and no prefix, so neither of the earlier reasons applies. It is kept out
  // of the menu only as a function key, marked by the 1 where the letters have 0.
  gKeyBindings->SetBindInfo(kGlobalContext, &compile);
  Locked(window, [&] {
    MenuBarUpdateShortcutsText(window->Bar());
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandCompile), "none");
  });

  // A prefix again takes the shortcut away on the next refresh.
  make.primary = {3, kBindingCommand, 'B', 0, 1};
  gKeyBindings->SetBindInfo(kGlobalContext, &make);
  Locked(window, [&] {
    MenuBarUpdateShortcutsText(window->Bar());
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandMake), "none");
  });

  // Without a current set no item has a shortcut.
  KzKeyBindingManager* current = std::exchange(gKeyBindings, nullptr);
  Locked(window, [&] {
    MenuBarUpdateShortcutsText(window->Bar());
    EXPECT_EQ(ShortcutOf(window->Bar(), kCommandSave), "none");
  });
  // The pointer is global and other code reads it, so it is put back before the window and the
  // fixture go. The check above is an EXPECT, which doesn't leave the test, so this line is
  // reached even if it fails.
  gKeyBindings = current;
}

TEST_F(MenuTest, AlternateCommandsWhileModifiersAreHeld) {
  CommandWindow* text = Open("Text", WindowKind::Text);
  CommandWindow* project = Open("Project", WindowKind::Project, QoRect(520, 100, 919, 399));
  // Sets the held modifiers, brings both bars up to date and returns the labels of five menus as
  // one text: File, Edit and Search of the text window, then File and Project of the project
  // window. Comparing two results thus compares all five menus at once.
  auto show = [&](uint32_t held) {
    driver_.HoldModifiers(held);
    std::string labels;
    for (CommandWindow* window : {text, project}) {
      Locked(window, [&] {
        MenuShowAlternateKeys(window->Bar());
        labels +=
            Labels(window->Bar()->SubmenuAt(0)) + "\n" + Labels(window->Bar()->SubmenuAt(1)) + "\n";
        // The third menu is Search only in the text window; in the project window it is Window,
        // which isn't compared here.
        if (window == text) labels += Labels(window->Bar()->SubmenuAt(2)) + "\n";
      });
    }
    return labels;
  };
  // These labels, with no modifier held, are what the later states are compared with.
  const std::string plain = show(0);
  const std::string option = show(QO_OPTION_KEY);
  EXPECT_NE(option.find("Close All|-|Save All|"), std::string::npos) << option;
  EXPECT_NE(option.find("Remove Objects and Compact|"), std::string::npos) << option;
  // The line break after Debug shows that it is the last item of the Project menu, where Run
  // stands otherwise.
  EXPECT_NE(option.find("Enable Debugger|Debug\n"), std::string::npos) << option;
  Locked(text, [&] {
    const QoMenuItem* item = text->Bar()->FindItem(kCommandSaveAll);
    ASSERT_TRUE(item);
    EXPECT_EQ(ShortcutOf(text->Bar(), kCommandSaveAll), "Option+Command+S");
    // Save and Save All share one item, which carries one command at a time, so Save can't be
    // found while Option is held.
    EXPECT_FALSE(text->Bar()->FindItem(kCommandSave));
  });

  // Modifiers are let go first, so the Shift labels come from the plain menus and not from those
  // left by Option.
  show(0);
  const std::string shift = show(QO_SHIFT_KEY);
  EXPECT_NE(shift.find("Find|Find Previous|Find in Previous File|Enter 'Replace' String|Find "
                       "Previous Selection|Replace|Replace & Find Previous|Replace All"),
            std::string::npos)
      << shift;

  // Control alone matches no primary binding; Shift with Option matches none either.
  EXPECT_EQ(show(QO_CONTROL_KEY), show(0));
  // Both keys together must not count as one of them: neither Save All nor Find Previous may
  // appear.
  EXPECT_EQ(show(QO_SHIFT_KEY | QO_OPTION_KEY), plain);
  // Letting go brings the first commands back.
  EXPECT_EQ(show(0), plain);
  // The shortcut comes back with the command, not just the label.
  Locked(text, [&] { EXPECT_EQ(ShortcutOf(text->Bar(), kCommandSave), "Command+S"); });
}

TEST_F(MenuTest, SmallOperations) {
  CommandWindow* window = Open("Text", WindowKind::Text);
  Locked(window, [&] {
    QoMenuBar* bar = window->Bar();
    SetMenuItemEnabled(bar, kCommandMake, false);
    EXPECT_FALSE(bar->FindItem(kCommandMake)->IsEnabled());
    // A command that no item carries is passed over, so callers needn't know which bar has which
    // items.
    SetMenuItemEnabled(bar, 9999, false);  // no such item

    QoMenu* file = bar->SubmenuAt(0);
    // Item 6 of the File menu is Save, counting the separator at 5.
    SetMenuItemCommand(file, 6, kCommandSaveAll, "Everything");
    EXPECT_EQ(file->ItemAt(6)->Command(), uint32_t(kCommandSaveAll));
    EXPECT_STREQ(file->ItemAt(6)->Label(), "Everything");
    // A null label changes the command but keeps the text, so "Everything" stays while the item
    // goes back to Save.
    SetMenuItemCommand(file, 6, kCommandSave, nullptr);
    EXPECT_STREQ(file->ItemAt(6)->Label(), "Everything");
    EXPECT_EQ(file->ItemAt(6)->Command(), uint32_t(kCommandSave));
    // The File menu has 17 items, so index 99 names none and the call must simply return.
    SetMenuItemCommand(file, 99, kCommandSave, "nothing");

    // The item's message is replaced, and its command follows from it: New Text now sends Open.
    SetMenuItemMessage(file->ItemAt(0), kCommandOpen);
    EXPECT_EQ(file->ItemAt(0)->Command(), uint32_t(kCommandOpen));

    // No Message Window item: no Recent Projects.
    QoMenuBar plain(QoRect(0, 0, 100, 0), "plain");
    MenuAddSubmenus(&plain, kProjectMenus);
    // Index 2 is the Window menu, which holds the Message Window item. With that gone there is
    // nothing to place Recent Projects by, so neither the number of menus nor the File menu may
    // change.
    plain.RemoveItem(2);
    const int32_t before = plain.CountItems();
    AddRecentProjectsMenu(&plain);
    EXPECT_EQ(plain.CountItems(), before);
    EXPECT_EQ(Labels(plain.SubmenuAt(0)),
              "New Text|New Project|Open…|Open File…|Close|-|Save A Copy As|-|About Vorrel|-|Quit");
  });
}

TEST_F(MenuTest, FilePathMenu) {
  namespace fs = std::filesystem;
  // The folder has a fixed name and is removed at the end. One left by an interrupted run does no
  // harm, since create_directories accepts an existing folder and main.c is written anew.
  const fs::path folder = fs::path(testing::TempDir()) / "file-path-menu";
  fs::create_directories(folder);
  std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
  entry_ref file;
  ASSERT_EQ(get_ref_for_path((folder / "main.c").c_str(), &file), QO_OK);
  entry_ref parent;
  ASSERT_EQ(get_ref_for_path(folder.c_str(), &parent), QO_OK);

  CommandWindow* window = Open("Text", WindowKind::Text);
  Locked(window, [&] {
    QoPopUpMenu menu("context");
    KzPathMenu* folders = AddFilePathMenu(file, &menu, window);
    EXPECT_EQ(Labels(&menu),
              "main.c|-|Compile|Check Syntax|Precompile|Preprocess|Disassemble|-|Remove Selected "
              "Items");
    // The returned path menu is the submenu of the first item, the one labelled with the file's
    // name.
    EXPECT_EQ(menu.ItemAt(0)->Submenu(), folders);
    EXPECT_STREQ(folders->Name(), "File Path");
    const QoMessage* open = menu.ItemAt(0)->Message();
    // In a lambda ASSERT leaves only the lambda, so the folder is still removed if this fails.
    ASSERT_TRUE(open);
    EXPECT_EQ(open->what, QO_REFS_RECEIVED);
    entry_ref ref;
    ASSERT_EQ(open->FindRef("refs", &ref), QO_OK);
    // Choosing the file's name itself opens the folder that holds it, not the file.
    EXPECT_EQ(ref, parent);
    // Items 2 and 8 are Compile and Remove Selected Items, the first and the last command. Both
    // must go to the window that was passed in.
    EXPECT_EQ(menu.ItemAt(2)->Target(), window);
    EXPECT_EQ(menu.ItemAt(8)->Target(), window);
  });
  fs::remove_all(folder);
}

}  // namespace
