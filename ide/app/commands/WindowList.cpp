// The window list and the Window menu.
//
// Everything shared sits behind "windowsmenu". Work that locks windows, or
// calls the application or the settings window, copies what it needs under the
// lock and lets go of it first, because windows take "windowsmenu" while they
// hold their own lock. Windows of a copy may have gone by the time they are
// used; locking and posting fail safely on a window that is gone.
#include "ide/app/commands/WindowList.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Locker.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/storage/Entry.h"

namespace {

// The array has ten slots so that a window's number indexes it directly. Slot 0 stays false,
// because windows without a number share 0.
constexpr int32_t kNumbers = 10;  // 1 to 9; 0 is none

// File and title are kept by value: the Window menu shows them, and the file is sent for
// reopening, after the project window itself has closed.
struct ProjectRec {
  entry_ref ref;
  std::string title;
};

// The list's whole shared state, guarded by its lock. The two lists own their records, but a
// WindowRec only points to its window and currentProject only points to the project window;
// nothing here deletes a window. currentProject and currentProjectRef are set and cleared
// together, though the ref is also empty for a project window that has no file.
struct WindowListState {
  QoLocker lock{"windowsmenu"};
  KzList<WindowRec*> windows{20};
  bool usedNumbers[kNumbers] = {};
  QoWindow* currentProject = nullptr;
  // Taken when the project became current: the Window menu can't ask the window
  // itself.
  std::optional<entry_ref> currentProjectRef;
  KzList<ProjectRec*> recentProjects{20};
};

// Made on first use and never deleted, so the lock can still be taken during static destruction at
// exit. WindowListFree empties the contents but leaves this object standing.
WindowListState& State() {
  static auto* state = new WindowListState;
  return *state;
}

// The application's long-lived windows, when it is the IDE and has made them.
KzFindWindow* FindWindow() {
  IDEApp* app = IDEApp::Instance();
  return app ? app->FindWindow() : nullptr;
}

// The instance is asked for only when the IDE application exists; otherwise callers get null,
// which Post ignores.
KzPreferencesWindow* SettingsWindow() {
  return IDEApp::Instance() ? KzPreferencesWindow::Instance() : nullptr;
}

// The project window's file, when it has one.
std::optional<entry_ref> ProjectRef(QoWindow* window) {
  // A null window also ends in nullopt, since dynamic_cast of null gives null.
  auto* project = dynamic_cast<KzProjectWindow*>(window);
  entry_ref ref;
  if (!project || project->GetRef(&ref) != QO_OK) return std::nullopt;
  return ref;
}

// Null is accepted so that callers can pass on the result of FindWindow() or SettingsWindow()
// without testing it. Posting doesn't wait for the receiver, which is why it may be done under the
// list's lock.
void Post(QoWindow* window, const QoMessage& message) {
  if (window) window->PostMessage(&message);
}

void SendToApplication(const QoMessage& message) {
  QoApplication::Messenger().SendMessage(&message);
}

// One bit per workspace, counted from 0: workspace 3 gives 1 << 3, or 8.
uint32_t CurrentWorkspaceMask() { return 1u << current_workspace(); }

// The caller holds the window's lock. A window may be on several workspaces; one shared bit is
// enough.
bool InCurrentWorkspace(QoWindow* window) { return window->Workspaces() & CurrentWorkspaceMask(); }

// "Option" when the message has it, else whether Control or Option is held.
bool BringToWorkspace(const QoMessage* message) {
  // The field's value wins over the keyboard: a message with "Option" set to false leaves the
  // window where it is even while the key is held.
  if (message && message->HasBool("Option")) return message->GetBool("Option");
  return modifiers() & (QO_CONTROL_KEY | QO_OPTION_KEY);
}

// Locks the window, so the caller must not hold the list's lock. The move to this workspace comes
// before the activation, so that the window comes up here instead of on the workspace it was on.
// Without toWorkspace its workspaces stay as they are.
void ActivateWindow(QoWindow* window, bool toWorkspace) {
  QoAutolock guard(window);
  if (!guard) return;
  if (toWorkspace) {
    window->SetWorkspaces(CurrentWorkspaceMask());
    KeepWindowOnScreen(window);
  }
  window->Activate();
}

// The windows of the copy that are on the current workspace, last first, as
// Stack and Tile lay them out. Each is locked while it is looked at.
std::vector<QoWindow*> WindowsToArrange(QoRect* screen) {
  std::vector<QoWindow*> arranged;
  const std::vector<QoWindow*> windows = WindowListWindows();
  // Walking backwards gives the most recently activated window the last place in the layout. The
  // locks are released again here, so PlaceWindow has to lock each window anew and skip one that
  // has gone since.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    QoAutolock guard(*window);
    if (guard && InCurrentWorkspace(*window)) arranged.push_back(*window);
  }
  *screen = screen_frame();
  return arranged;
}

void PlaceWindow(QoWindow* window, QoPoint where, float width, float height) {
  QoAutolock guard(window);
  if (!guard) return;
  window->MoveTo(where);
  window->ResizeTo(width, height);
}

}  // namespace

void WindowListInit() {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  std::fill(std::begin(state.usedNumbers), std::end(state.usedNumbers), false);
}

// Deletes the records and recent projects, not the windows. The items are deleted before MakeEmpty
// because the lists hold plain pointers. Everything is left as in a fresh state, with all nine
// numbers free.
void WindowListFree() {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    delete state.windows.ItemAtFast(index);
  }
  state.windows.MakeEmpty();
  for (int32_t index = 0; index < state.recentProjects.CountItems(); ++index) {
    delete state.recentProjects.ItemAtFast(index);
  }
  state.recentProjects.MakeEmpty();
  state.currentProject = nullptr;
  state.currentProjectRef.reset();
  std::fill(std::begin(state.usedNumbers), std::end(state.usedNumbers), false);
}

// For callers of WindowListFindRecord and the other functions that expect the lock to be held
// already.
QoLocker& WindowListLock() { return State().lock; }

// Gives the lowest free number, so numbers of closed windows are used again: with 1, 2 and 4 taken
// the result is 3. It doesn't mark the number as used; WindowListAdd does that under the same
// lock, or two windows could get the same one.
int32_t WindowListFreeNumber() {
  const WindowListState& state = State();
  for (int32_t number = 1; number < kNumbers; ++number) {
    if (!state.usedNumbers[number]) return number;
  }
  return 0;
}

// The record belongs to the list and may be deleted by WindowListRemove, so the pointer is good
// only while the caller keeps the lock.
WindowRec* WindowListFindRecord(QoWindow* window) {
  const WindowListState& state = State();
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    WindowRec* record = state.windows.ItemAtFast(index);
    if (record->window == window) return record;
  }
  return nullptr;
}

// A new window goes to the end of the list and reaches the front only through WindowListActivated.
// Adding a window twice changes nothing. The number is kept for the window's whole time in the
// list, whatever its position; a tenth window gets 0 and keeps it even when a number becomes free
// later.
void WindowListAdd(QoWindow* window) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  if (WindowListFindRecord(window)) return;
  auto* record = new WindowRec{window, WindowListFreeNumber()};
  // For number 0 this stores false in slot 0, which keeps that slot unused.
  state.usedNumbers[record->number] = record->number != 0;
  state.windows.AddItem(record);
}

// A window that isn't listed returns early, so a second removal sends no notices. The notices
// follow after the inner block has released the lock, because updating the settings window's menu
// may not run under it.
void WindowListRemove(QoWindow* window) {
  WindowListState& state = State();
  bool empty;
  {
    QoAutolock guard(state.lock);
    WindowRec* record = WindowListFindRecord(window);
    if (!record) return;
    state.windows.RemoveItem(record);
    if (record->number) state.usedNumbers[record->number] = false;
    delete record;
    // Read while the lock is held; the test below runs after its release and uses this copy.
    empty = state.windows.IsEmpty();
  }
  if (IDEApp::Instance()) KzPreferencesWindow::UpdateTargetMenu();
  Post(FindWindow(), QoMessage(kFindTextWindowClosed));
  if (empty) SendToApplication(QoMessage(kWindowListEmpty));
}

// Moves the record itself, so the window keeps its number and only its index changes. A window
// already in front, or one not in the list, is left alone.
void WindowListActivated(QoWindow* window) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  WindowRec* record = WindowListFindRecord(window);
  if (!record || state.windows.IndexOf(record) == 0) return;
  state.windows.RemoveItem(record);
  state.windows.AddItem(record, 0);
}

// The file is asked of the project window before the lock is taken, since no window may be called
// under it. The change and its notices then share one hold of the lock, so if two projects are set
// in turn, the notices are posted in the same order as the changes.
void WindowListSetProject(QoWindow* project) {
  WindowListState& state = State();
  const std::optional<entry_ref> ref = ProjectRef(project);
  QoMessage notice(kProjectOpened);
  notice.AddPointer("Project", project);
  // Posting needs no lock of the receiver, so this may hold the list's.
  QoAutolock guard(state.lock);
  state.currentProject = project;
  state.currentProjectRef = ref;
  Post(SettingsWindow(), notice);
  Post(FindWindow(), notice);
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    Post(state.windows.ItemAtFast(index)->window, notice);
  }
}

// Does nothing while the application quits. Otherwise it copies the project and the windows, sends
// the notices without the lock, and only then files the project under the recent ones. The notices
// go out even when there is no current project; "Project" is null in that case.
void WindowListProjectClosed() {
  IDEApp* app = IDEApp::Instance();
  if (app && app->IsQuitting()) return;

  WindowListState& state = State();
  QoWindow* project = WindowListCurrentProject();
  const std::vector<QoWindow*> windows = WindowListWindows();
  QoMessage notice(kProjectClosed);
  notice.AddPointer("Project", project);
  if (app) {
    app->ProjectClosed();
    KzPreferencesWindow::CurrentProjectChanged();
  }
  Post(FindWindow(), notice);
  for (QoWindow* window : windows) Post(window, notice);
  if (!project) return;

  // File and title are read before the lock is taken, while the closing window still exists.
  const std::optional<entry_ref> ref = ProjectRef(project);
  const std::string title = project->Title();
  QoAutolock guard(state.lock);
  // A project without a file can't be reopened and isn't remembered. One that is already listed
  // keeps its old place and title.
  if (ref && !WindowListIsRecentProject(*ref)) {
    state.recentProjects.AddItem(new ProjectRec{*ref, title});
  }
  // Another project may have become current while the lock was free; that one must not be cleared.
  if (state.currentProject == project) {
    state.currentProject = nullptr;
    state.currentProjectRef.reset();
  }
}

// Compares files, not titles, so two projects with the same title count as different.
bool WindowListIsRecentProject(const entry_ref& ref) {
  const WindowListState& state = State();
  for (int32_t index = 0; index < state.recentProjects.CountItems(); ++index) {
    if (state.recentProjects.ItemAtFast(index)->ref == ref) return true;
  }
  return false;
}

// The lock is released on return, so the window may close afterwards; callers lock it before they
// use it or only pass the pointer on.
QoWindow* WindowListCurrentProject() {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  return state.currentProject;
}

QoWindow* WindowListFront() { return WindowListAt(0); }

// Uses the checked ItemAt, whose null for an index outside the list becomes a null window. The
// loops elsewhere use ItemAtFast because their index stays below CountItems.
QoWindow* WindowListAt(int32_t index) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  WindowRec* record = state.windows.ItemAt(index);
  return record ? record->window : nullptr;
}

std::vector<QoWindow*> WindowListWindows() {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  std::vector<QoWindow*> windows;
  windows.reserve(size_t(state.windows.CountItems()));
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    windows.push_back(state.windows.ItemAtFast(index)->window);
  }
  return windows;
}

int32_t WindowListIndexOf(QoWindow* window) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  WindowRec* record = WindowListFindRecord(window);
  return record ? state.windows.IndexOf(record) : -1;
}

int32_t WindowListIndexOfNumber(int32_t number) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  // Without this test, 0 would match the first window that has no number.
  if (number < 1) return -1;
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    if (state.windows.ItemAtFast(index)->number == number) return index;
  }
  return -1;
}

QoWindow* WindowListFindByTitle(const char* title) {
  // A listed window is alive, and its title can be read without its lock, so a window that asks
  // waits for no other.
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  // Titles needn't be unique; of several equal ones the most recently activated window is found.
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    QoWindow* window = state.windows.ItemAtFast(index)->window;
    if (window->Title() == title) return window;
  }
  return nullptr;
}

// Walks a copy and locks one window at a time, without the list's lock, so the caller must not
// hold that lock. Windows that aren't text windows, or whose GetRef fails, are passed over.
QoWindow* WindowListFindByRef(const entry_ref& ref) {
  for (QoWindow* window : WindowListWindows()) {
    QoAutolock guard(window);
    auto* text = dynamic_cast<KzTextWindow*>(window);
    entry_ref found;
    if (guard && text && text->GetRef(&found) == QO_OK && found == ref) return window;
  }
  return nullptr;
}

// Unlike WindowListFindByRef, which compares refs itself, this leaves it to each window's
// IsWindowForRef to decide whether the file is its own. An entry that gives no ref finds nothing.
QoWindow* WindowListFindEntry(QoEntry* entry) {
  entry_ref ref;
  if (!entry || entry->GetRef(&ref) != QO_OK) return nullptr;
  for (QoWindow* window : WindowListWindows()) {
    QoAutolock guard(window);
    auto* text = dynamic_cast<KzTextWindow*>(window);
    if (guard && text && text->IsWindowForRef(ref)) return window;
  }
  return nullptr;
}

void WindowListBroadcast(QoMessage* message) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    Post(state.windows.ItemAtFast(index)->window, *message);
  }
}

// Waits for each window's answer, so it must run without the list's lock: a closing window needs
// that lock to remove itself. Only an explicit "OKQuit" of false stops the walk. A window that
// can't be reached or gives no such answer is passed over and doesn't make the result false.
// Windows that agreed before a refusal are already closed by then.
bool WindowListAskToQuit() {
  for (QoWindow* window : WindowListWindows()) {
    const QoMessage request(kQuitRequest);
    QoMessage reply;
    if (QoMessenger(window).SendMessage(&request, &reply) != QO_OK) continue;
    bool agrees;
    if (reply.FindBool("OKQuit", &agrees) != QO_OK) continue;
    if (!agrees) return false;
    // Each window is told to quit before the next one is asked. A failed Lock means that the
    // window has gone already.
    if (window->Lock()) window->Quit();
  }
  return true;
}

bool WindowListSaveAll() {
  // A window that can't be saved (an untitled one) keeps the others from
  // nothing.
  bool saved = true;
  for (QoWindow* window : WindowListWindows()) {
    QoAutolock guard(window);
    auto* text = dynamic_cast<KzTextWindow*>(window);
    // Windows that have gone or aren't text windows don't count as failures.
    if (guard && text && !text->SaveIfDirty(true)) saved = false;
  }
  return saved;
}

int32_t WindowListCountInWorkspace(QoWindow** first) {
  int32_t count = 0;
  *first = nullptr;
  for (QoWindow* window : WindowListWindows()) {
    QoAutolock guard(window);
    if (!guard || !InCurrentWorkspace(window)) continue;
    // The count is tested before it is raised, so only the first match, the most recently
    // activated one, is stored.
    if (!count++) *first = window;
  }
  return count;
}

void BuildWindowMenu(QoMenu* windowMenu) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  // Goes from the end so that a removal doesn't shift the items still to be visited. The fixed
  // items before kFirstWindowItem stay, and removed items are deleted here because the menu no
  // longer owns them.
  for (int32_t index = windowMenu->CountItems() - 1; index >= kFirstWindowItem; --index) {
    delete windowMenu->RemoveItem(index);
  }

  // Items are added in list order, so the item at menu index kFirstWindowItem + n stands for list
  // index n. WindowMenuMessage relies on this when it subtracts kFirstWindowItem.
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    const WindowRec* record = state.windows.ItemAtFast(index);
    // A numbered window gets its own Select Document command: number 3 gives kCommandProjectWindow
    // + 3, from which HandleWindowCommand takes the 3 back. Windows without a number share
    // kWindowMenuItem, have no shortcut and are told apart by "index" alone.
    const uint32_t command =
        record->number ? kCommandProjectWindow + record->number : kWindowMenuItem;
    uint32_t modifiers = 0;
    const char shortcut = record->number ? CommandShortcut(command, &modifiers) : '\0';
    windowMenu->AddItem(new QoMenuItem(record->window->Title().c_str(), new QoMessage(command),
                                       shortcut, modifiers));
  }

  if (QoMenuItem* project = windowMenu->FindItem(kCommandProjectWindow)) {
    project->SetLabel(state.currentProject ? state.currentProject->Title().c_str() : "No Project");
    project->SetEnabled(state.currentProject != nullptr);
  }

  QoMenu* recent = windowMenu->SubmenuAt(kRecentProjectsIndex);
  if (!recent) return;
  const int32_t projects = state.recentProjects.CountItems();
  // Items are only added, never removed, and at least one is kept for the "No Projects" label.
  // When the first project is closed, that same item is given its title, so item n always matches
  // recentProjects item n.
  while (recent->CountItems() < std::max(projects, 1)) {
    recent->AddItem(new QoMenuItem("", new QoMessage(kRecentProjectItem)));
  }
  if (!projects) {
    recent->ItemAt(0)->SetLabel("No Projects");
    recent->ItemAt(0)->SetEnabled(false);
    recent->SetEnabled(false);
    return;
  }
  bool anyEnabled = false;
  for (int32_t index = 0; index < projects; ++index) {
    const ProjectRec* project = state.recentProjects.ItemAtFast(index);
    QoMenuItem* item = recent->ItemAt(index);
    // An empty optional equals no ref, so without a current project every item can be chosen.
    const bool open = state.currentProjectRef == project->ref;
    item->SetLabel(project->title.c_str());
    item->SetEnabled(!open);
    anyEnabled |= !open;
  }
  // With only the open project in the list there is nothing to choose, so the whole submenu is
  // disabled.
  recent->SetEnabled(anyEnabled);
}

void WindowListAddItems(QoMenu* menu, const QoMessage* message) {
  WindowListState& state = State();
  QoAutolock guard(state.lock);
  for (int32_t index = 0; index < state.windows.CountItems(); ++index) {
    QoWindow* window = state.windows.ItemAtFast(index)->window;
    // Each item gets its own copy of the message, since a menu item owns the one it is given.
    menu->AddItem(new QoMenuItem(window->Title().c_str(), new QoMessage(*message)));
  }
}

// True means that the command was dealt with, even if its target window doesn't exist and nothing
// was posted. Commands are sent or posted on, not carried out here, so the calling window takes no
// other window's lock. The window must not be null, as Close and Zoom post to it.
bool HandleWindowCommand(QoMessage* message, QoWindow* window) {
  const uint32_t command = message->what;
  switch (command) {
    case kCommandAbout:
    case kCommandNewText:
    case kCommandNewProject:
    case kCommandOpenFile:
    case kCommandCloseAll:
    case kCommandSaveAll:
    case kCommandOpen:
    case kCommandSettings:
    case kCommandBringUpToDate:
    case kCommandMake:
    case kCommandRun:
    case kCommandDebug: SendToApplication(*message); return true;
    case kCommandQuit: SendToApplication(QoMessage(QO_QUIT_REQUESTED)); return true;
    case kCommandMessageWindow: Post(KzMessageWindow::Instance(), *message); return true;
    // The application brings the project forward: a window that locked the project window
    // itself could wait on it while the project waits on this window.
    case kCommandProjectWindow: SendToApplication(*message); return true;
    case kCommandFind: Post(FindWindow(), QoMessage(kFindCommand)); return true;
    case kCommandClose: window->PostMessage(QO_QUIT_REQUESTED); return true;
    case kCommandZoomWindow: window->PostMessage(QO_ZOOM); return true;
    default: break;
  }
  // Everything outside the Select Document range goes back to the window.
  if (command < kCommandSelectDocument1 || command > kCommandLastSelectDocument) return false;
  // A message without "index" names its window only by the command's number, which is turned into
  // a menu index here. If number 3 is at list index 0, "index" becomes kFirstWindowItem. If no
  // window has the number, it becomes kFirstWindowItem - 1, which WindowMenuMessage turns back
  // into -1 and so finds no window.
  if (!message->HasInt32("index")) {
    const int32_t number = int32_t(command - kCommandProjectWindow);
    message->AddInt32("index", WindowListIndexOfNumber(number) + kFirstWindowItem);
  }
  // The caller's own message is changed, so after the call its what is no longer the original
  // command.
  message->what = kWindowMenuItem;
  SendToApplication(*message);
  return true;
}

void WindowMenuMessage(QoMessage* message) {
  WindowListState& state = State();
  switch (message->what) {
    case kWindowMenuItem: {
      const int32_t index = message->GetInt32("index", -1);
      QoWindow* window;
      {
        QoAutolock guard(state.lock);
        // Turns the menu index back into a list index. The lock covers only this lookup, because
        // ActivateWindow locks the window.
        WindowRec* record = state.windows.ItemAt(index - kFirstWindowItem);
        window = record ? record->window : nullptr;
      }
      if (window) ActivateWindow(window, BringToWorkspace(message));
      break;
    }
    case kRecentProjectItem: {
      QoMessage open(QO_REFS_RECEIVED);
      {
        QoAutolock guard(state.lock);
        const ProjectRec* project = state.recentProjects.ItemAt(message->GetInt32("index", -1));
        // This break leaves the switch, and the guard releases the lock on the way out. An index
        // that names no project therefore sends nothing.
        if (!project) break;
        // The ref is put into the message under the lock; the message is sent after its release
        // and no longer needs the record.
        open.AddRef("refs", &project->ref);
      }
      SendToApplication(open);
      break;
    }
    case kCommandProjectWindow: ActivateProjectWindow(message); break;
    case kCommandMessageWindow:
      Post(KzMessageWindow::Instance(), QoMessage(kShowAndActivate));
      break;
    case kCommandStack: WindowListStack(); break;
    case kCommandTile: WindowListTile(false); break;
    case kCommandTileVertical: WindowListTile(true); break;
    default: break;
  }
}

void ActivateProjectWindow(QoMessage* message) {
  if (QoWindow* project = WindowListCurrentProject()) {
    ActivateWindow(project, BringToWorkspace(message));
  }
}

void WindowListStack() {
  ActivateUtilityWindows();
  QoRect screen;
  const std::vector<QoWindow*> windows = WindowsToArrange(&screen);
  if (windows.empty()) return;

  constexpr QoPoint kStart(5, 30);
  constexpr QoPoint kStep(5, 20);
  // Five windows step down and to the right from (5, 30) to (25, 110); the sixth starts again at
  // (5, 30) and covers the first.
  constexpr int32_t kPerStack = 5;
  const float width = std::min(screen.right - 30, 500.0f);
  QoPoint where = kStart;
  int32_t placed = 0;
  for (QoWindow* window : windows) {
    // The height shrinks as the window starts lower, so all bottom edges line up 5 above the
    // screen's. With screen.bottom at 767, the first window is 732 high and the fifth 652, and
    // both end at 762.
    PlaceWindow(window, where, width, screen.bottom - where.y - 5);
    where = ++placed % kPerStack ? where + kStep : kStart;
  }
}

void WindowListTile(bool vertical) {
  QoRect screen;
  const std::vector<QoWindow*> windows = WindowsToArrange(&screen);
  const int32_t count = int32_t(windows.size());
  if (!count) return;

  // The grid is about square, with the rows rounded up: 5 windows give 3 rows, and (5 + 3 - 1) / 3
  // gives 2 columns. Vertical tiling uses one row and so one column per window. The early return
  // above keeps rows from being 0, which would divide by zero.
  const int32_t rows = vertical ? 1 : int32_t(std::ceil(std::sqrt(double(count))));
  const int32_t columns = (count + rows - 1) / rows;
  const float cellWidth = std::floor((screen.right - 5) / columns);
  const float cellHeight = std::floor((screen.bottom - 30) / rows);
  constexpr float kSmallest = 150;
  // Leaves a gap of 10 between windows but never goes below 150. The step between windows stays
  // the cell's size, so small cells overlap: 10 columns on a screen with right at 1023 are 101
  // apart, while the windows are 150 wide.
  const float width = std::max(cellWidth - 10, kSmallest);
  const float height = std::max(cellHeight - 10, kSmallest);
  QoPoint where(5, 30);
  int32_t placed = 0;
  for (QoWindow* window : windows) {
    PlaceWindow(window, where, width, height);
    // Fills the grid column by column. With 3 rows, the third window is followed by a move to the
    // top of the next column.
    if (++placed % rows) {
      where.y += cellHeight;
    } else {
      where = QoPoint(where.x + cellWidth, 30);
    }
  }
}

// Shows nothing that was hidden: a window is activated only if it is visible and shares a
// workspace bit with the mask.
void ActivateIfInWorkspace(QoWindow* window, uint32_t workspaces) {
  if (!window) return;
  QoAutolock guard(window);
  if (guard && !window->IsHidden() && (window->Workspaces() & workspaces)) window->Activate();
}

void ActivateUtilityWindows() {
  const uint32_t workspace = CurrentWorkspaceMask();
  ActivateIfInWorkspace(FindWindow(), workspace);
  ActivateIfInWorkspace(KzMessageWindow::Instance(), workspace);
  ActivateIfInWorkspace(SettingsWindow(), workspace);
  QoWindow* project = WindowListCurrentProject();
  QoAutolock guard(project);
  if (guard && InCurrentWorkspace(project)) project->Activate();
}
