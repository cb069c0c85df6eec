// The settings window's Apply To menu: which target the panel edits, how one is chosen when the
// panel or the open windows change, and the questions asked before a project, a text window or
// the application closes.
//
// A text-window item stands for its own window, whatever its position or title: its message holds
// the window's pointer "window", and a target is recognised by its window while that is listed.
#include <cstring>

#include "ide/app/commands/WindowList.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsTarget.h"
#include "platform/app/Locker.h"
#include "platform/interface/Menu.h"

namespace {

// Positions in the Apply To menu. Open windows follow from index 4 in the order of the window
// list, so the window at list position 2 has menu index 6.
enum : int32_t {
  kNewProjectsItem = 0,
  kCurrentProjectItem = 1,
  kMessageWindowItem = 2,
  kFirstWindowItem = 4,
};

}  // namespace

// An index that is already current returns at once, so a caller that must mark a newly built item
// at the same index first sets applyToIndex to -1.
void KzPreferencesWindow::MarkTarget(int32_t index) {
  if (index == applyToIndex) return;
  applyToIndex = index;
  if (QoMenuItem* item = applyToMenu->ItemAt(index)) item->SetMarked(true);
}

// The fixed items are only enabled or disabled, while the window items are deleted and made again
// from the window list. The target itself stays as it is.
void KzPreferencesWindow::BuildTargetMenu() {
  int32_t mask = currentPanel ? currentPanel->GetTargets() : 0;
  applyToMenu->ItemAt(kNewProjectsItem)->SetEnabled(mask & kTargetNewProjects);
  applyToMenu->ItemAt(kCurrentProjectItem)
      ->SetEnabled((mask & kTargetCurrentProject) && currentProject);
  applyToMenu->ItemAt(kMessageWindowItem)->SetEnabled(mask & kTargetMessageWindow);
  // Removing at the same index works because the later items move down: with 6 items, index 4 is
  // removed twice and 4 remain.
  while (applyToMenu->CountItems() > kFirstWindowItem)
    delete applyToMenu->RemoveItem(kFirstWindowItem);
  if (!(mask & kTargetTextWindow)) return;
  {
    // Held over both steps, so that the item at index 4 + n still belongs to the window at list
    // position n when its pointer is added.
    QoAutolock listLock(WindowListLock());
    QoMessage item(kApplyToItem);
    WindowListAddItems(applyToMenu, &item);
    for (int32_t index = kFirstWindowItem; index < applyToMenu->CountItems(); ++index) {
      QoMessage* message = applyToMenu->ItemAt(index)->Message();
      if (message) message->AddPointer("window", WindowListAt(index - kFirstWindowItem));
    }
  }
  applyToMenu->SetTargetForItems(QoMessenger(this));
  // The target's window may stand elsewhere now.
  if (applyToIndex >= kFirstWindowItem && target && target->TargetWindow()) {
    // The rebuilt item is new and unmarked even if its index is the old one, hence the reset to -1
    // before marking.
    int32_t position = WindowListIndexOf(target->TargetWindow());
    if (position >= 0) {
      applyToIndex = -1;
      MarkTarget(position + kFirstWindowItem);
    }
  }
}

bool KzPreferencesWindow::IsTargetValid() {
  int32_t mask = currentPanel ? currentPanel->GetTargets() : 0;
  switch (applyToIndex) {
    case kNewProjectsItem: return mask & kTargetNewProjects;
    case kCurrentProjectItem: return (mask & kTargetCurrentProject) && currentProject;
    case kMessageWindowItem: return mask & kTargetMessageWindow;
    case -1: return false;
    default:
      // The index proves nothing for a text window, since positions shift as windows open and
      // close; the target's own window must still be listed.
      return (mask & kTargetTextWindow) && target && target->TargetWindow() &&
             WindowListIndexOf(target->TargetWindow()) >= 0;
  }
}

// Takes ownership of the new target and destroys the old one; null leaves no target. The panel's
// records aren't loaded here, so callers follow up with LoadPanel.
void KzPreferencesWindow::InstallTarget(KzPrefsTarget* newTarget) {
  target.reset(newTarget);
  if (dynamic_cast<KzAppTarget*>(newTarget) || dynamic_cast<KzProjectTarget*>(newTarget))
    LoadTargetPanel();
}

// Tries the front text window, then the current project, new projects and the message window, as
// far as the panel's mask allows. A mask of 3 with a project open gives the project; without one,
// new projects.
void KzPreferencesWindow::ChooseTarget() {
  int32_t mask = currentPanel ? currentPanel->GetTargets() : 0;
  BuildTargetMenu();
  if (mask & kTargetTextWindow) {
    QoWindow* front = WindowListFront();
    int32_t position = front ? WindowListIndexOf(front) : -1;
    // Null when no window is in front or the front one is of another kind; the choice then falls
    // through to the other targets.
    auto* window = dynamic_cast<KzTextWindow*>(front);
    if (window && position >= 0 && applyToMenu->ItemAt(position + kFirstWindowItem)) {
      applyToIndex = -1;
      MarkTarget(position + kFirstWindowItem);
      InstallTarget(new KzTextWindowTarget(window));
      return;
    }
  }
  if ((mask & kTargetCurrentProject) && currentProject) {
    MarkTarget(kCurrentProjectItem);
    InstallTarget(new KzProjectTarget(currentProject));
  } else if (mask & kTargetNewProjects) {
    MarkTarget(kNewProjectsItem);
    InstallTarget(new KzAppTarget);
  } else if (mask & kTargetMessageWindow) {
    MarkTarget(kMessageWindowItem);
    InstallTarget(new KzMessageWindowTarget);
  } else {
    InstallTarget(nullptr);
  }
}

void KzPreferencesWindow::ApplyToChosen(QoMessage* message) {
  QoMenuItem* source = nullptr;
  if (message->FindPointer("source", reinterpret_cast<void**>(&source)) != QO_OK || !source) return;
  int32_t index = applyToMenu->IndexOf(source);
  if (index < 0 || index == applyToIndex) return;
  if (!OkToLeavePanel()) {
    // The refused item may carry the mark by now, so it goes back to the target that is still in
    // force.
    if (QoMenuItem* marked = applyToMenu->ItemAt(applyToIndex)) marked->SetMarked(true);
    return;
  }
  KzPrefsTarget* chosen = nullptr;
  if (index == kNewProjectsItem) {
    chosen = new KzAppTarget;
  } else if (index == kCurrentProjectItem) {
    if (currentProject) chosen = new KzProjectTarget(currentProject);
  } else if (index == kMessageWindowItem) {
    chosen = new KzMessageWindowTarget;
  } else {
    void* window = nullptr;
    message->FindPointer("window", &window);
    // The pointer dates from when the menu was built, so it is looked up in the list before it is
    // used as a window.
    if (window && WindowListIndexOf(static_cast<QoWindow*>(window)) >= 0)
      chosen = new KzTextWindowTarget(static_cast<KzTextWindow*>(static_cast<QoWindow*>(window)));
  }
  if (!chosen) {
    // The item's window has gone since the menu was built.
    ChooseTarget();
  } else {
    applyToIndex = index;
    target.reset(chosen);
  }
  LoadPanel();
  UpdateButtons();
  // ChooseTarget loads the target panel through InstallTarget; a target set directly above needs
  // it done here, for new projects and the current project only.
  if (chosen && index <= kCurrentProjectItem) LoadTargetPanel();
}

void KzPreferencesWindow::SetCurrentProject(KzProjectWindow* project) {
  QoAutolock lock(this);
  bool knownBefore = currentProject != nullptr;
  currentProject = project;
  // A hidden window forgets its choice, since -1 makes IsTargetValid false; a choice of the
  // current project is kept.
  if (applyToIndex != kCurrentProjectItem && IsHidden()) applyToIndex = -1;
  if (!knownBefore && built) BuildTargetMenu();
}

void KzPreferencesWindow::CurrentProjectChanged() {
  KzPreferencesWindow* window = Instance();
  if (!window) return;
  QoAutolock lock(window);
  // Cleared before ChooseTarget runs, which would otherwise pick the closing project again.
  window->currentProject = nullptr;
  if (!window->built) return;
  bool targeted = dynamic_cast<KzProjectTarget*>(window->target.get()) != nullptr;
  if (window->applyToIndex == kCurrentProjectItem || targeted) {
    // A target never outlives its window, shown or not.
    window->ChooseTarget();
    window->LoadPanel();
    window->UpdateButtons();
  } else {
    window->BuildTargetMenu();
  }
}

// Returns true when the target was replaced. ChooseTarget has rebuilt the menu by then, so
// UpdateTargetMenu stops there.
bool KzPreferencesWindow::DropTargetOfClosedWindow() {
  if (!target || !target->TargetWindow()) return false;
  if (WindowListIndexOf(target->TargetWindow()) >= 0) return false;
  ChooseTarget();
  LoadPanel();
  UpdateButtons();
  return true;
}

void KzPreferencesWindow::UpdateTargetMenu() {
  KzPreferencesWindow* window = Instance();
  if (!window) return;
  QoAutolock lock(window);
  if (!window->built) return;
  if (window->DropTargetOfClosedWindow()) return;
  // A hidden window's menu isn't rebuilt here, but a target whose window has closed was already
  // dropped above, hidden or not.
  if (!window->IsHidden() && window->applyToMenu->CountItems() >= kFirstWindowItem)
    window->BuildTargetMenu();
}

// Reads the panel state without locking; callers hold the window's lock.
bool KzPreferencesWindow::MustAskBeforeClosing(int32_t index) {
  return applyToIndex == index && currentPanel && currentPanel->IsDirty();
}

// The lock isn't held across Activate, so the panel may be saved or switched meanwhile and the
// test is repeated. With nothing to ask, it returns true and leaves currentProject and the target
// alone.
bool KzPreferencesWindow::OkToCloseProject() {
  {
    QoAutolock lock(this);
    if (!MustAskBeforeClosing(kCurrentProjectItem)) return true;
  }
  Activate();
  QoAutolock lock(this);
  if (!MustAskBeforeClosing(kCurrentProjectItem)) return true;
  if (!OkToLeavePanel()) return false;
  // As the project is about to go, it is cleared first so that ChooseTarget settles on something
  // else.
  currentProject = nullptr;
  ChooseTarget();
  LoadPanel();
  UpdateButtons();
  return true;
}

bool KzPreferencesWindow::OkToCloseTextWindow(KzTextWindow* window) {
  // Compares the target's window, not the menu index, because another text window may be the one
  // being edited.
  auto mustAsk = [this, window] {
    return applyToIndex >= kFirstWindowItem && currentPanel && currentPanel->IsDirty() && target &&
           target->TargetWindow() == window;
  };
  {
    QoAutolock lock(this);
    if (!mustAsk()) return true;
  }
  Activate();
  QoAutolock lock(this);
  if (!mustAsk()) return true;
  // The target stays in place even after a yes; DropTargetOfClosedWindow replaces it once the
  // window has left the list.
  return OkToLeavePanel();
}

bool KzPreferencesWindow::OkToQuit() {
  {
    QoAutolock lock(this);
    // Only unsaved edits to the new-project settings hold up quitting here.
    if (!MustAskBeforeClosing(kNewProjectsItem)) return true;
  }
  Activate();
  QoAutolock lock(this);
  if (!MustAskBeforeClosing(kNewProjectsItem)) return true;
  return OkToLeavePanel();
}
