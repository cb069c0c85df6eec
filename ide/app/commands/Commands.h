// The IDE's commands: every user command has a number, which is the code of the message that its
// menu item sends, the command that a key binding gives, and the row of the key-binding panel.
// The built-in table names them in eight groups; the menu tables below build the menu bars of the
// three kinds of document window. A menu item's shortcut always comes from the key bindings.
#pragma once

#include <cstdint>

#include "platform/app/Geometry.h"
#include "platform/kernel/FourCC.h"

class KzPathMenu;
class QoMenu;
class QoMenuBar;
class QoMenuItem;
class QoWindow;
struct entry_ref;

// Command numbers.
enum : uint32_t {
  // File
  kCommandAbout = 1,
  kCommandNewText = 2,
  kCommandClose = 4,
  kCommandSave = 5,
  kCommandSaveAs = 6,
  kCommandRevert = 7,
  kCommandPageSetup = 8,
  kCommandPrint = 9,
  kCommandQuit = 10,
  kCommandSaveCopy = 18,
  kCommandNewProject = 1000,
  kCommandOpenFile = 1001,
  kCommandCloseAll = 1003,
  kCommandSaveAll = 1004,
  kCommandOpen = 1006,
  // Edit
  kCommandUndo = 11,
  kCommandCut = 12,
  kCommandCopy = 13,
  kCommandPaste = 14,
  kCommandClear = 15,
  kCommandSelectAll = 16,
  kCommandBalance = 1100,
  kCommandShiftLeft = 1101,
  kCommandShiftRight = 1102,
  kCommandRedo = 1105,
  // Search
  kCommandFind = 1200,
  kCommandFindNext = 1201,
  kCommandFindInNextFile = 1202,
  kCommandEnterFindString = 1203,
  kCommandFindSelection = 1204,
  kCommandReplace = 1205,
  kCommandReplaceAndFindNext = 1206,
  kCommandReplaceAll = 1207,
  kCommandGoToLine = 1209,
  kCommandFindPrevious = 1210,
  kCommandFindInPreviousFile = 1211,
  kCommandEnterReplaceString = 1212,
  kCommandFindPreviousSelection = 1213,
  kCommandReplaceAndFindPrevious = 1214,
  kCommandFindDefinition = 1215,
  kCommandGoBack = 1216,
  // Project
  kCommandCheckSyntax = 1400,
  kCommandPreprocess = 1401,
  kCommandPrecompile = 1402,
  kCommandCompile = 1403,
  kCommandDisassemble = 1404,
  kCommandBringUpToDate = 1405,
  kCommandMake = 1406,
  kCommandRemoveObjects = 1407,
  kCommandRemoveObjectsAndCompact = 1408,
  kCommandResetFilePaths = 1409,
  kCommandEnableDebugger = 1411,
  kCommandRun = 1412,
  kCommandDebug = 1413,
  kCommandAddToProject = 1450,
  kCommandAddFiles = 1451,
  kCommandNewGroup = 1452,
  kCommandRemoveSelectedItems = 1453,
  kCommandLink = 5005,
  // Window
  kCommandSettings = 1104,
  kCommandStack = 1300,
  kCommandTile = 1301,
  kCommandTileVertical = 1302,
  kCommandZoomWindow = 1303,
  kCommandMessageWindow = 1416,
  kCommandProjectWindow = 2000,
  // Select Document n is kCommandProjectWindow + n; the Window menu knows up to this one.
  kCommandSelectDocument1 = 2001,
  kCommandSelectDocument9 = 2009,
  kCommandLastSelectDocument = 2498,
  // Misc.
  kCommandGoToCounterpart = 4000,
  kCommandPreviousError = 4003,
  kCommandNextError = 4004,
  kCommandStopOperation = 4005,
  // The editor's caret and scrolling commands.
  kCommandMoveCharacterLeft = 3001,
  kCommandMoveCharacterRight = 3002,
  kCommandMoveWordLeft = 3003,
  kCommandMoveWordRight = 3004,
  kCommandMoveSubWordLeft = 3005,
  kCommandMoveSubWordRight = 3006,
  kCommandMoveToLineStart = 3007,
  kCommandMoveToLineEnd = 3008,
  kCommandMoveToPreviousLine = 3009,
  kCommandMoveToNextLine = 3010,
  kCommandMoveToPageTop = 3011,
  kCommandMoveToPageBottom = 3012,
  kCommandMoveToFileStart = 3013,
  kCommandMoveToFileEnd = 3014,
  kCommandDeleteCharacterLeft = 3015,
  kCommandDeleteCharacterRight = 3016,
  kCommandDeleteToLineEnd = 3018,
  kCommandDeleteToFileEnd = 3020,
  kCommandSelectCharacterLeft = 3021,
  kCommandSelectCharacterRight = 3022,
  kCommandSelectPreviousWord = 3023,
  kCommandSelectNextWord = 3024,
  kCommandSelectPreviousSubWord = 3025,
  kCommandSelectNextSubWord = 3026,
  kCommandSelectPreviousLine = 3027,
  kCommandSelectNextLine = 3028,
  kCommandSelectToLineStart = 3029,
  kCommandSelectToLineEnd = 3030,
  kCommandSelectToPageStart = 3031,
  kCommandSelectToPageEnd = 3032,
  kCommandSelectToFileStart = 3033,
  kCommandSelectToFileEnd = 3034,
  kCommandScrollLineUp = 3035,
  kCommandScrollLineDown = 3036,
  kCommandScrollPageUp = 3037,
  kCommandScrollPageDown = 3038,
  kCommandScrollToFileStart = 3039,
  kCommandScrollToFileEnd = 3040,
};

// Posted to every window when the key bindings have changed: the menus refresh their shortcuts.
constexpr uint32_t kKeyBindingsChanged = FourCC("UMen");

// A row of the command table.
struct CommandInfo {
  int32_t command;
  char name[96];  // UTF-8
};

struct CommandGroup {
  char name[32];
  int32_t count;
  const CommandInfo* rows;
};

// The groups of the table; the last names the prefix-key slots rather than commands.
constexpr int32_t kCommandGroupCount = 8;
constexpr int32_t kPrefixKeysGroup = 7;

// The first row of the table with that command, searched group by group.
bool FindCommandInfo(int32_t command, CommandInfo* out);
// False for an index outside 0..7.
bool GetCommandGroup(int32_t index, CommandGroup* out);

// Menu tables: items end with a null label, and an empty label is a separator; menus end with a
// null title. Item labels are the menus' own, not the command table's.
struct MenuItemEntry {
  const char* label;
  int32_t command;
};

struct MenuEntry {
  const char* title;
  const MenuItemEntry* items;
};

extern const MenuEntry kTextWindowMenus[];
extern const MenuEntry kProjectMenus[];
extern const MenuEntry kMessageWindowMenus[];
// Shared by the three menu bars. Once built, "Recent Projects" stands at kRecentProjectsIndex and
// the window items begin at kFirstWindowItem.
extern const MenuItemEntry kWindowMenuItems[];
constexpr int32_t kRecentProjectsIndex = 5;
constexpr int32_t kFirstWindowItem = 11;
// The build commands of a file line's context menu.
extern const MenuItemEntry kFilePathItems[];

// The shortcut that the key bindings give a command's menu item: its character, or 0 for none.
// Only a binding of context 1 with Command and without a prefix key makes one; a function key's
// code is no character, so it makes none either.
char CommandShortcut(int32_t command, uint32_t* modifiers);

// Appends an item per row, with its shortcut.
void MenuAddItems(QoMenu* menu, const MenuItemEntry* items);
// Adds to the bar a menu per row, filled by MenuAddItems.
void MenuAddSubmenus(QoMenu* bar, const MenuEntry* menus);
// The menu bars of text windows ("Text Window"), the project window ("ProjectBar") and the
// message window ("Message Window"), with their "Recent Projects" submenus.
QoMenuBar* MakeTextWindowMenuBar(QoRect frame);
QoMenuBar* MakeProjectMenuBar(QoRect frame);
QoMenuBar* MakeMessageWindowMenuBar(QoRect frame);
// Inserts an empty "Recent Projects" submenu into the menu that holds the Message Window item.
void AddRecentProjectsMenu(QoMenuBar* bar);
// Appends the file-path items aimed at the window, and puts before them the file's name, which
// opens a menu of its folders: that menu.
KzPathMenu* AddFilePathMenu(const entry_ref& file, QoMenu* menu, QoWindow* window);

// Re-apply the key bindings to the shortcuts of existing items, after 'UMen'.
void MenuUpdateShortcuts(QoMenu* menu, const MenuItemEntry* items);
void MenuBarUpdateShortcuts(QoMenuBar* bar, const MenuEntry* menus);
void MenuBarUpdateShortcutsText(QoMenuBar* bar);
void MenuBarUpdateShortcutsProject(QoMenuBar* bar);
void MenuBarUpdateShortcutsMessage(QoMenuBar* bar);
// Switches the items of paired commands (Save and Save All, ...) to the one whose binding the
// modifier keys held now select; windows call it whenever their menus are about to open.
void MenuShowAlternateKeys(QoMenuBar* bar);

// Nothing happens when the menu has no item of that command.
void SetMenuItemEnabled(QoMenu* menu, int32_t command, bool enabled);
// The label stays when none is given.
void SetMenuItemCommand(QoMenu* menu, int32_t index, int32_t command, const char* label);
// Replaces the item's message by a new one of that code.
void SetMenuItemMessage(QoMenuItem* item, int32_t command);
