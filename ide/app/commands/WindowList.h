// The window list: the IDE's one record of its open text windows (most recently activated first,
// each with a number 1 to 9 for Select Document), its current project window and the projects
// closed since it started. Every window builds its Window menu from it; Stack, Tile, Save All,
// quitting and the project notices walk it.
//
// The list's lock "windowsmenu" is the innermost lock of the IDE: windows take it while they hold
// their own lock, so nothing here locks a window, or calls the application or the settings window,
// while holding it. Such work runs on a copy of the list, after the lock is released.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/FourCC.h"

class QoEntry;
class QoLocker;
class QoMenu;
class QoMessage;
class QoWindow;
struct entry_ref;

// The Window menu's window items: "index" is that of the item in the menu.
constexpr uint32_t kWindowMenuItem = FourCC("WMen");
// An item of "Recent Projects": "index" is that of the project.
constexpr uint32_t kRecentProjectItem = FourCC("RecP");

struct WindowRec {
  QoWindow* window;
  int32_t number;  // 1-9, or 0 when all nine are taken
};

// Made by the application's constructor, torn down by its destructor.
void WindowListInit();
void WindowListFree();
QoLocker& WindowListLock();

// Text windows add themselves when made and remove themselves when they go.
void WindowListAdd(QoWindow* window);
void WindowListRemove(QoWindow* window);
// Moves the window to the front.
void WindowListActivated(QoWindow* window);
// The caller holds the lock.
int32_t WindowListFreeNumber();
WindowRec* WindowListFindRecord(QoWindow* window);

// The project window registers itself as current, and reports its closing.
void WindowListSetProject(QoWindow* project);
void WindowListProjectClosed();
// The caller holds the lock.
bool WindowListIsRecentProject(const entry_ref& ref);
QoWindow* WindowListCurrentProject();

// Queries; null or -1 when there is no such window.
QoWindow* WindowListFront();
QoWindow* WindowListAt(int32_t index);
// The listed windows as they stand, front first. A walk over the list uses this rather than
// WindowListAt: an activation moves a window to the front, so that an index walk may meet one
// window twice and pass over another.
std::vector<QoWindow*> WindowListWindows();
int32_t WindowListIndexOf(QoWindow* window);
int32_t WindowListIndexOfNumber(int32_t number);
QoWindow* WindowListFindByTitle(const char* title);
QoWindow* WindowListFindByRef(const entry_ref& ref);
QoWindow* WindowListFindEntry(QoEntry* entry);

// Posts a copy to every listed window.
void WindowListBroadcast(QoMessage* message);
// Asks each window to close, in order: false as soon as one refuses.
bool WindowListAskToQuit();
// Saves every modified window, going on past one that can't be saved: false when any failed.
bool WindowListSaveAll();
// The number of listed windows on the current workspace, and the first of them.
int32_t WindowListCountInWorkspace(QoWindow** first);

// Brings the window's Window menu up to date; windows call it when their menus are about to open.
void BuildWindowMenu(QoMenu* windowMenu);
// An item per listed window, titled with its title, carrying a copy of the template.
void WindowListAddItems(QoMenu* menu, const QoMessage* message);

// The commands that every window leaves to the list: false when the window must handle the message
// itself.
bool HandleWindowCommand(QoMessage* message, QoWindow* window);
// The application's handling of 'WMen', 'RecP' and the Window menu's commands.
void WindowMenuMessage(QoMessage* message);
void ActivateProjectWindow(QoMessage* message);
void WindowListStack();
void WindowListTile(bool vertical);
void ActivateIfInWorkspace(QoWindow* window, uint32_t workspaces);
void ActivateUtilityWindows();
