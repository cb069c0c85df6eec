// The built-in command table and the menu tables, and the menus built from them. A menu item
// shows a shortcut only when the command's primary binding in context 1 holds Command and needs
// no prefix key, so the menus always show what the keys do.
#include "ide/app/commands/Commands.h"

#include <iterator>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/storage/Entry.h"

namespace {

// FindCommandInfo reads names from these tables, and MenuShowAlternateKeys puts them on menu
// items, so a name here can replace the label that a menu table gave.
constexpr CommandInfo kFileCommands[] = {
    {kCommandNewText, "New Text"},
    {kCommandNewProject, "New Project"},
    {kCommandOpen, "Open…"},
    {kCommandOpenFile, "Open File…"},
    {kCommandClose, "Close"},
    {kCommandCloseAll, "Close All"},
    {kCommandSave, "Save"},
    {kCommandSaveAll, "Save All"},
    {kCommandSaveAs, "Save As…"},
    {kCommandSaveCopy, "Save A Copy As…"},
    {kCommandRevert, "Revert…"},
    {kCommandPrint, "Print…"},
    {kCommandPageSetup, "Page Setup…"},
    {kCommandAbout, "About Vorrel"},
    {kCommandQuit, "Quit"},
};

constexpr CommandInfo kEditCommands[] = {
    {kCommandUndo, "Undo"},
    {kCommandRedo, "Redo"},
    {kCommandCut, "Cut"},
    {kCommandCopy, "Copy"},
    {kCommandPaste, "Paste"},
    {kCommandClear, "Clear"},
    {kCommandSelectAll, "Select All"},
    {kCommandBalance, "Balance"},
    {kCommandShiftLeft, "Shift Left"},
    {kCommandShiftRight, "Shift right"},
};

constexpr CommandInfo kSearchCommands[] = {
    {kCommandFind, "Find"},
    {kCommandFindNext, "Find Next"},
    {kCommandFindPrevious, "Find Previous"},
    {kCommandFindInNextFile, "Find in Next File"},
    {kCommandFindInPreviousFile, "Find in Previous File"},
    {kCommandEnterFindString, "Enter 'Find' String"},
    {kCommandEnterReplaceString, "Enter 'Replace' String"},
    {kCommandFindSelection, "Find Selection"},
    {kCommandFindPreviousSelection, "Find Previous Selection"},
    {kCommandReplace, "Replace"},
    {kCommandReplaceAndFindNext, "Replace & Find Next"},
    {kCommandReplaceAndFindPrevious, "Replace & Find Previous"},
    {kCommandReplaceAll, "Replace All"},
    {kCommandGoBack, "Go Back"},
    {kCommandGoToLine, "Go To Line…"},
    {kCommandFindDefinition, "Find Definition"},
};

// Debug and Remove Objects and Compact stand in no menu table; the menus reach them only through
// kAlternateCommands, as the second command of a pair.
constexpr CommandInfo kProjectCommands[] = {
    {kCommandAddToProject, "Add to Project"},
    {kCommandAddFiles, "Add Files…"},
    {kCommandRemoveSelectedItems, "Remove Selected Items"},
    {kCommandNewGroup, "New Group"},
    {kCommandCompile, "Compile"},
    {kCommandCheckSyntax, "Check Syntax"},
    {kCommandBringUpToDate, "Bring Up to Date"},
    {kCommandLink, "Link"},
    {kCommandMake, "Make"},
    {kCommandPrecompile, "Precompile"},
    {kCommandPreprocess, "Preprocess"},
    {kCommandDisassemble, "Disassemble"},
    {kCommandRemoveObjects, "Remove Objects"},
    {kCommandRemoveObjectsAndCompact, "Remove Objects and Compact"},
    {kCommandResetFilePaths, "Reset File Paths"},
    {kCommandEnableDebugger, "Enable Debugger"},
    {kCommandRun, "Run"},
    {kCommandDebug, "Debug"},
};

// The document rows use the nine codes that follow kCommandProjectWindow, so no other command may
// take a code from kCommandProjectWindow + 1 to + 9.
constexpr CommandInfo kWindowCommands[] = {
    {kCommandStack, "Stack"},
    {kCommandTile, "Tile"},
    {kCommandTileVertical, "Tile Vertical"},
    {kCommandZoomWindow, "Zoom Window"},
    {kCommandSettings, "Settings Window"},
    {kCommandMessageWindow, "Message Window"},
    {kCommandProjectWindow, "Project Window"},
    {kCommandProjectWindow + 1, "Select Document 1"},
    {kCommandProjectWindow + 2, "Select Document 2"},
    {kCommandProjectWindow + 3, "Select Document 3"},
    {kCommandProjectWindow + 4, "Select Document 4"},
    {kCommandProjectWindow + 5, "Select Document 5"},
    {kCommandProjectWindow + 6, "Select Document 6"},
    {kCommandProjectWindow + 7, "Select Document 7"},
    {kCommandProjectWindow + 8, "Select Document 8"},
    {kCommandProjectWindow + 9, "Select Document 9"},
};

constexpr CommandInfo kMiscCommands[] = {
    {kCommandGoToCounterpart, "Go to header/source file"},
    {kCommandPreviousError, "Go to previous error message"},
    {kCommandNextError, "Go to next error message"},
    {kCommandStopOperation, "Stop operation"},
};

constexpr CommandInfo kEditorCommands[] = {
    {kCommandMoveCharacterLeft, "Move character left"},
    {kCommandMoveCharacterRight, "Move character right"},
    {kCommandMoveWordLeft, "Move word left"},
    {kCommandMoveWordRight, "Move word right"},
    {kCommandMoveSubWordLeft, "Move sub-word left"},
    {kCommandMoveSubWordRight, "Move sub-word right"},
    {kCommandMoveToLineStart, "Move to start of line"},
    {kCommandMoveToLineEnd, "Move to end of line"},
    {kCommandMoveToPreviousLine, "Move to previous line"},
    {kCommandMoveToNextLine, "Move to next line"},
    {kCommandMoveToPageTop, "Move to top of page"},
    {kCommandMoveToPageBottom, "Move to bottom of page"},
    {kCommandMoveToFileStart, "Move to start of file"},
    {kCommandMoveToFileEnd, "Move to end of file"},
    {kCommandDeleteCharacterLeft, "Delete character left"},
    {kCommandDeleteCharacterRight, "Delete character right"},
    {kCommandDeleteToLineEnd, "Delete to end of line"},
    {kCommandDeleteToFileEnd, "Delete to end of file"},
    {kCommandSelectCharacterLeft, "Character select left"},
    {kCommandSelectCharacterRight, "Character select right"},
    {kCommandSelectPreviousWord, "Select previous word"},
    {kCommandSelectNextWord, "Select next word"},
    {kCommandSelectPreviousSubWord, "Select previous sub-word"},
    {kCommandSelectNextSubWord, "Select next sub-word"},
    {kCommandSelectPreviousLine, "Select previous line"},
    {kCommandSelectNextLine, "Select next line"},
    {kCommandSelectToLineStart, "Select to start of line"},
    {kCommandSelectToLineEnd, "Select to end of line"},
    {kCommandSelectToPageStart, "Select to start of page"},
    {kCommandSelectToPageEnd, "Select to end of page"},
    {kCommandSelectToFileStart, "Select to start of file"},
    {kCommandSelectToFileEnd, "Select to end of file"},
    {kCommandScrollLineUp, "Scroll line up"},
    {kCommandScrollLineDown, "Scroll line down"},
    {kCommandScrollPageUp, "Scroll page up"},
    {kCommandScrollPageDown, "Scroll page down"},
    {kCommandScrollToFileStart, "Scroll to start of file"},
    {kCommandScrollToFileEnd, "Scroll to end of file"},
};

// Row n names prefix slot n + 1.
constexpr CommandInfo kPrefixKeyRows[] = {
    {0, "Quote key"},
    {1, "Prefix Key 1"},
    {2, "Prefix Key 2"},
    {3, "Prefix Key 3"},
};

// Builds a group at compile time from a literal and a table, taking the row count from the array's
// type so that it can't drift from the rows.
template <size_t L, size_t N>
constexpr CommandGroup Group(const char (&name)[L], const CommandInfo (&rows)[N]) {
  // L counts the closing zero, so "File Menu" takes 10 characters; a title too long for the field
  // stops the build.
  static_assert(L <= sizeof(CommandGroup::name));
  CommandGroup group{};
  for (size_t i = 0; i < L; ++i) group.name[i] = name[i];
  group.count = N;
  group.rows = rows;
  return group;
}

constexpr CommandGroup kCommandGroups[] = {
    Group("File Menu", kFileCommands),         Group("Edit Menu", kEditCommands),
    Group("Search Menu", kSearchCommands),     Group("Project Menu", kProjectCommands),
    Group("Window Menu", kWindowCommands),     Group("Misc.", kMiscCommands),
    Group("Editor Commands", kEditorCommands), Group("Prefix Keys", kPrefixKeyRows),
};
// GetCommandGroup checks its index against the constant, so a group added to the table needs the
// constant raised with it.
static_assert(std::size(kCommandGroups) == kCommandGroupCount);

// Pairs of commands that one menu item switches between, by the modifiers held.
struct AlternateCommands {
  int32_t count;
  // The first is the command the menu tables list; the second shows up only after the item has
  // been switched.
  int32_t command[2];
};

// Both commands of a pair need a name in the tables above, because a switched item takes its label
// from there and would otherwise keep the other command's.
constexpr AlternateCommands kAlternateCommands[] = {
    {2, {kCommandSave, kCommandSaveAll}},
    {2, {kCommandClose, kCommandCloseAll}},
    {2, {kCommandFindNext, kCommandFindPrevious}},
    {2, {kCommandFindInNextFile, kCommandFindInPreviousFile}},
    {2, {kCommandEnterFindString, kCommandEnterReplaceString}},
    {2, {kCommandFindSelection, kCommandFindPreviousSelection}},
    {2, {kCommandReplaceAndFindNext, kCommandReplaceAndFindPrevious}},
    {2, {kCommandRemoveObjects, kCommandRemoveObjectsAndCompact}},
    {2, {kCommandRun, kCommandDebug}},
};

// Searches the menu and its submenus for an item whose message has one of the codes.
QoMenuItem* FindItemOf(const QoMenu* menu, std::initializer_list<int32_t> commands) {
  // The order of the codes decides: the whole menu is searched for the first before the second is
  // tried. Null comes back when neither is there.
  for (int32_t command : commands) {
    if (QoMenuItem* item = menu->FindItem(uint32_t(command))) return item;
  }
  return nullptr;
}

void SetShortcutOf(QoMenuItem* item, int32_t command) {
  uint32_t modifiers;
  const char shortcut = CommandShortcut(command, &modifiers);
  uint32_t shown;
  // Touches the item only when the character or the modifiers differ, so a refresh after no change
  // sets nothing.
  if (item->Shortcut(&shown) != shortcut || shown != modifiers)
    item->SetShortcut(shortcut, modifiers);
}

QoMenuBar* MakeMenuBar(QoRect frame, const char* name, const MenuEntry* menus) {
  auto* bar =
      new QoMenuBar(frame, name, QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_TOP, QO_ITEMS_IN_ROW, true);
  // The menus must be in place first: AddRecentProjectsMenu looks for the Message Window item and
  // does nothing without it.
  MenuAddSubmenus(bar, menus);
  AddRecentProjectsMenu(bar);
  return bar;
}

// In the item tables an empty label makes a separator, whose code is not used, and a null label
// ends the table. The loops have no count, so a table without the null row would be read past its
// end.
constexpr MenuItemEntry kTextFileItems[] = {
    {"New Text", kCommandNewText},
    {"New Project", kCommandNewProject},
    {"Open…", kCommandOpen},
    {"Open File…", kCommandOpenFile},
    {"Close", kCommandClose},
    {"", 0},
    {"Save", kCommandSave},
    {"Save As…", kCommandSaveAs},
    {"Save A Copy As…", kCommandSaveCopy},
    {"Revert…", kCommandRevert},
    {"", 0},
    {"Print…", kCommandPrint},
    {"Page Setup…", kCommandPageSetup},
    {"", 0},
    {"About Vorrel", kCommandAbout},
    {"", 0},
    {"Quit", kCommandQuit},
    {nullptr, 0},
};

constexpr MenuItemEntry kTextEditItems[] = {
    {"Undo", kCommandUndo},
    {"Redo", kCommandRedo},
    {"", 0},
    {"Cut", kCommandCut},
    {"Copy", kCommandCopy},
    {"Paste", kCommandPaste},
    {"Clear", kCommandClear},
    {"Select All", kCommandSelectAll},
    {"", 0},
    {"Balance", kCommandBalance},
    {"Shift Left", kCommandShiftLeft},
    {"Shift Right", kCommandShiftRight},
    {nullptr, 0},
};

constexpr MenuItemEntry kTextSearchItems[] = {
    {"Find", kCommandFind},
    {"Find Next", kCommandFindNext},
    {"Find in Next File", kCommandFindInNextFile},
    {"Enter 'Find' String", kCommandEnterFindString},
    {"Find Selection", kCommandFindSelection},
    {"Replace", kCommandReplace},
    {"Replace & Find Next", kCommandReplaceAndFindNext},
    {"Replace All", kCommandReplaceAll},
    {"", 0},
    {"Find Definition…", kCommandFindDefinition},
    {"", 0},
    {"Go To Line…", kCommandGoToLine},
    {nullptr, 0},
};

constexpr MenuItemEntry kTextProjectItems[] = {
    {"Add to Project", kCommandAddToProject},
    {"", 0},
    {"Compile", kCommandCompile},
    {"Check Syntax", kCommandCheckSyntax},
    {"Bring Up to Date", kCommandBringUpToDate},
    {"Link", kCommandLink},
    {"Make", kCommandMake},
    {"", 0},
    {"Precompile", kCommandPrecompile},
    {"Preprocess", kCommandPreprocess},
    {"Disassemble", kCommandDisassemble},
    {nullptr, 0},
};

constexpr MenuItemEntry kProjectFileItems[] = {
    {"New Text", kCommandNewText},
    {"New Project", kCommandNewProject},
    {"Open…", kCommandOpen},
    {"Open File…", kCommandOpenFile},
    {"Close", kCommandClose},
    {"", 0},
    {"Save A Copy As", kCommandSaveCopy},
    {"", 0},
    {"About Vorrel", kCommandAbout},
    {"", 0},
    {"Quit", kCommandQuit},
    {nullptr, 0},
};

constexpr MenuItemEntry kProjectProjectItems[] = {
    {"Add Files…", kCommandAddFiles},
    {"New Group", kCommandNewGroup},
    {"Remove Selected Items", kCommandRemoveSelectedItems},
    {"", 0},
    {"Compile", kCommandCompile},
    {"Check Syntax", kCommandCheckSyntax},
    {"Bring Up to Date", kCommandBringUpToDate},
    {"Link", kCommandLink},
    {"Make", kCommandMake},
    {"", 0},
    {"Precompile", kCommandPrecompile},
    {"Preprocess", kCommandPreprocess},
    {"Disassemble", kCommandDisassemble},
    {"", 0},
    {"Remove Objects", kCommandRemoveObjects},
    {"Reset File Paths", kCommandResetFilePaths},
    {"", 0},
    {"Enable Debugger", kCommandEnableDebugger},
    {"Run", kCommandRun},
    {nullptr, 0},
};

constexpr MenuItemEntry kMessageFileItems[] = {
    {"Save A Copy As", kCommandSaveCopy},
    {"Close", kCommandClose},
    {nullptr, 0},
};

constexpr MenuItemEntry kMessageEditItems[] = {
    {"Undo", kCommandUndo},
    {"", 0},
    {"Cut", kCommandCut},
    {"Copy", kCommandCopy},
    {"Paste", kCommandPaste},
    {"Clear", kCommandClear},
    {"Select All", kCommandSelectAll},
    {nullptr, 0},
};

}  // namespace

// All three menu bars share this table. AddRecentProjectsMenu inserts its submenu at a fixed
// index, so rows added or removed near the top change which items it lands between.
constexpr MenuItemEntry kWindowMenuItems[] = {
    {"Stack", kCommandStack},
    {"Tile", kCommandTile},
    {"Tile Vertical", kCommandTileVertical},
    {"Zoom Window", kCommandZoomWindow},
    {"", 0},
    {"Settings", kCommandSettings},
    {"Message Window", kCommandMessageWindow},
    {"", 0},
    {"No Project", kCommandProjectWindow},
    {"", 0},
    {nullptr, 0},
};

// The order of rows is the order of menus on the bar, and MenuBarUpdateShortcuts relies on it to
// pair row n with submenu n.
constexpr MenuEntry kTextWindowMenus[] = {
    {"File", kTextFileItems},       {"Edit", kTextEditItems},     {"Search", kTextSearchItems},
    {"Project", kTextProjectItems}, {"Window", kWindowMenuItems}, {nullptr, nullptr},
};

constexpr MenuEntry kProjectMenus[] = {
    {"File", kProjectFileItems},
    {"Project", kProjectProjectItems},
    {"Window", kWindowMenuItems},
    {nullptr, nullptr},
};

constexpr MenuEntry kMessageWindowMenus[] = {
    {"File", kMessageFileItems},
    {"Edit", kMessageEditItems},
    {"Window", kWindowMenuItems},
    {nullptr, nullptr},
};

// Opens with a separator because AddFilePathMenu later puts the file's own item above it, at index
// 0.
constexpr MenuItemEntry kFilePathItems[] = {
    {"", 0},
    {"Compile", kCommandCompile},
    {"Check Syntax", kCommandCheckSyntax},
    {"Precompile", kCommandPrecompile},
    {"Preprocess", kCommandPreprocess},
    {"Disassemble", kCommandDisassemble},
    {"", 0},
    {"Remove Selected Items", kCommandRemoveSelectedItems},
    {nullptr, 0},
};

// Searches group by group and returns the first match, leaving *out alone when there is none. The
// prefix key rows are searched too, last of all, so 0 to 3 can match there although they are row
// numbers and not commands.
bool FindCommandInfo(int32_t command, CommandInfo* out) {
  for (const CommandGroup& group : kCommandGroups) {
    for (int32_t row = 0; row < group.count; ++row) {
      if (group.rows[row].command != command) continue;
      *out = group.rows[row];
      return true;
    }
  }
  return false;
}

// Copies the group but not its rows: the copy points at the static table. *out is untouched for an
// index out of range.
bool GetCommandGroup(int32_t index, CommandGroup* out) {
  if (index < 0 || index >= kCommandGroupCount) return false;
  *out = kCommandGroups[index];
  return true;
}

// *modifiers is written in both cases, so callers can pass it on unchecked; no shortcut means '\0'
// and 0. The tests run in order: `key` is read only after GetKeyForCommand has filled it, and a
// missing gKeyBindings simply yields no shortcut.
char CommandShortcut(int32_t command, uint32_t* modifiers) {
  KeyBinding key;
  // A binding given as a key code has no character to show, so it counts as none here.
  const bool shown = gKeyBindings &&
                     gKeyBindings->GetKeyForCommand(kGlobalContext, command, &key) &&
                     key.prefix == 0 && (key.modifiers & kBindingCommand) && !key.isKeyCode;
  *modifiers = shown ? uint16_t(key.modifiers) : 0;
  return shown ? char(key.key & 0xFF) : '\0';
}

void MenuAddItems(QoMenu* menu, const MenuItemEntry* items) {
  for (const MenuItemEntry* row = items; row->label; ++row) {
    if (!*row->label) {
      menu->AddSeparatorItem();
      continue;
    }
    uint32_t modifiers;
    const char shortcut = CommandShortcut(row->command, &modifiers);
    // The command is also the message's code, which is how FindItem finds the item again for later
    // updates.
    menu->AddItem(new QoMenuItem(row->label, new QoMessage(row->command), shortcut, modifiers));
  }
}

void MenuAddSubmenus(QoMenu* bar, const MenuEntry* menus) {
  for (const MenuEntry* row = menus; row->title; ++row) {
    auto* menu = new QoMenu(row->title, QO_ITEMS_IN_COLUMN);
    MenuAddItems(menu, row->items);
    bar->AddItem(menu);
  }
}

QoMenuBar* MakeTextWindowMenuBar(QoRect frame) {
  return MakeMenuBar(frame, "Text Window", kTextWindowMenus);
}

QoMenuBar* MakeProjectMenuBar(QoRect frame) {
  return MakeMenuBar(frame, "ProjectBar", kProjectMenus);
}

QoMenuBar* MakeMessageWindowMenuBar(QoRect frame) {
  return MakeMenuBar(frame, "Message Window", kMessageWindowMenus);
}

void AddRecentProjectsMenu(QoMenuBar* bar) {
  // Found by code and not by title or place, so it works wherever the Window menu stands; a bar
  // without the item is left as it is.
  QoMenuItem* messageWindow = bar->FindItem(kCommandMessageWindow);
  if (!messageWindow) return;
  messageWindow->Menu()->AddItem(new QoMenu("Recent Projects", QO_ITEMS_IN_COLUMN),
                                 kRecentProjectsIndex);
}

// The command rows go in first and the file's item last, at the top. The returned path menu has
// already been handed to that item.
KzPathMenu* AddFilePathMenu(const entry_ref& file, QoMenu* menu, QoWindow* window) {
  MenuAddItems(menu, kFilePathItems);
  // Covers the items present at this point; the file's item comes later and is not aimed at the
  // window by this call.
  menu->SetTargetForItems(QoMessenger(window));

  auto* folders = new KzPathMenu("File Path", &file);
  entry_ref folder;
  QoEntry parent;
  if (QoEntry(&file).GetParent(&parent) == QO_OK) parent.GetRef(&folder);
  auto* open = new QoMessage(QO_REFS_RECEIVED);
  open->AddRef("refs", &folder);
  menu->AddItem(new KzIconMenuItem(&file, file.name.c_str(), folders, open), 0);
  return folders;
}

// Looks items up by command, so their place in the menu does not matter, and rows without an item
// are skipped. Labels stay as they are, and no item is added or removed.
void MenuUpdateShortcuts(QoMenu* menu, const MenuItemEntry* items) {
  for (const MenuItemEntry* row = items; row->label; ++row) {
    if (!*row->label) continue;
    if (QoMenuItem* item = menu->FindItem(uint32_t(row->command)))
      SetShortcutOf(item, row->command);
  }
}

// Must be given the table the bar was built from, since menus are matched by position and not by
// title. A position without a submenu is passed over.
void MenuBarUpdateShortcuts(QoMenuBar* bar, const MenuEntry* menus) {
  for (int32_t index = 0; menus[index].title; ++index) {
    if (QoMenu* menu = bar->SubmenuAt(index)) MenuUpdateShortcuts(menu, menus[index].items);
  }
}

// This and the two functions below pair a bar with the table its Make function used; a change of
// table there has to be made here too.
void MenuBarUpdateShortcutsText(QoMenuBar* bar) { MenuBarUpdateShortcuts(bar, kTextWindowMenus); }

void MenuBarUpdateShortcutsProject(QoMenuBar* bar) { MenuBarUpdateShortcuts(bar, kProjectMenus); }

void MenuBarUpdateShortcutsMessage(QoMenuBar* bar) {
  MenuBarUpdateShortcuts(bar, kMessageWindowMenus);
}

// For example, with Shift held and Save All bound to Command-Shift-S, the Save item turns into
// Save All; once Shift is up, Save's binding to Command-S matches and turns it back. A pair where
// neither binding matches keeps its item as it is.
void MenuShowAlternateKeys(QoMenuBar* bar) {
  if (!gKeyBindings) return;
  // Command is added even when it is not down, so the menus can show the variant for the other
  // held keys before Command is pressed. Modifiers outside kBindingModifiers are masked off
  // because the test below is for equality.
  const int16_t held = int16_t((modifiers() & kBindingModifiers) | kBindingCommand);
  for (const AlternateCommands& pair : kAlternateCommands) {
    for (int32_t which = 0; which < pair.count; ++which) {
      const int32_t command = pair.command[which];
      KeyBinding key;
      // Equality, not a bit test: holding more modifiers than the binding has is no match. If both
      // commands match, the second is applied last and stays.
      if (!gKeyBindings->GetKeyForCommand(kGlobalContext, command, &key) || key.modifiers != held)
        continue;
      // The item may carry either command from an earlier switch, so both codes are searched.
      QoMenuItem* item = FindItemOf(bar, {pair.command[0], pair.command[1]});
      if (!item) continue;
      SetMenuItemMessage(item, command);
      uint32_t modifiers;
      const char shortcut = CommandShortcut(command, &modifiers);
      item->SetShortcut(shortcut, modifiers);
      CommandInfo info;
      if (FindCommandInfo(command, &info)) item->SetLabel(info.name);
    }
  }
}

// A menu without the command is left alone, so one caller can serve bars with different menus.
void SetMenuItemEnabled(QoMenu* menu, int32_t command, bool enabled) {
  if (QoMenuItem* item = menu->FindItem(uint32_t(command))) item->SetEnabled(enabled);
}

void SetMenuItemCommand(QoMenu* menu, int32_t index, int32_t command, const char* label) {
  QoMenuItem* item = menu->ItemAt(index);
  if (!item) return;
  // Changing the code in place keeps whatever else the message carries; SetMenuItemMessage would
  // put a bare message in its stead.
  if (QoMessage* message = item->Message()) {
    message->what = command;
  } else {
    SetMenuItemMessage(item, command);
  }
  if (label) item->SetLabel(label);
}

// Use it only where fields of the old message may go: the new one holds the code and nothing more.
void SetMenuItemMessage(QoMenuItem* item, int32_t command) {
  item->SetMessage(new QoMessage(command));
}
