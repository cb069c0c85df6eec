// The application object's life: its start-up, the automatic quit when nothing is left to show,
// the quit sequence, the about box and the print settings.
#include "ide/app/application/IDEApp.h"

#include <string>

#include "ide/app/application/NewProjectWindow.h"
#include "ide/app/application/OpenSelectionWindow.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextEngine.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/PrintJob.h"
#include "platform/interface/Screen.h"

namespace {

// Builds the application in a fixed order, takes it down in steps that a window can refuse, and
// keeps the print settings. The constructor loads the settings before it makes the windows that
// depend on them. QuitRequested asks first, then closes the windows one by one and saves only when
// all have agreed; each closed window's pointer becomes null, so a refused quit can be tried
// again. The destructor waits for running tasks and saves if no agreed quit has done so.
constexpr uint32_t kResetModifiers = 0x04 | 0x40;  // Control or Option held at start
constexpr uint32_t kAboutAnimationType = FourCC("vide");
constexpr int32_t kAboutAnimationId = 1;

IDEApp* theApp = nullptr;

}  // namespace

IDEApp::Ground::Ground() {
  WindowListInit();
  InitIDEDirectories();
}

IDEApp::Ground::~Ground() { WindowListFree(); }

IDEApp::IDEApp()
    : QoApplication(kIDESignature), ScriptHandler(NewScriptHandlerID(), kIDEScriptingName, this) {
  // Set before the rest, so that Instance() already answers for code that the following steps
  // call.
  theApp = this;
  PrefsFileInit(kSettingsFileName);
  // Has to stand between these two calls: the file must be set up by now, and LoadPrefs would
  // otherwise read the very records that are to go.
  if (modifiers() & kResetModifiers) RemoveAllPrefs();
  LoadPrefs();

  {
    std::lock_guard hold(windowsLock_);
    messageWindow_ = new KzMessageWindow;
    settingsWindow_ = new KzPreferencesWindow;
  }
  findWindow_ = new KzFindWindow;
  // The access paths report what they can't find to the message window, which exists now.
  settings_.ResolveSearchDirectories();

  KzTextWindow::SetRememberSelection(settings_.appEditor.rememberSelection);
  KzTextWindow::LoadEditorAddOns();
  STEngine::InitBreakCharacters();
  {
    QoAutolock hold(settings_.lock);
    settings_.genericPrefs.ValidatePlugInPrefs();
  }
  InitKeywordTables();
  KzSyntaxStyler::InitStyles();
  KzIDETextView::InitDefaultFont();
}

IDEApp::~IDEApp() {
  // The tasks reach the application directly; none may be left.
  {
    std::unique_lock hold(tasksLock_);
    tasksDone_.wait(hold, [this] { return runningTasks_ == 0; });
  }
  // Without the quit's save (a program that ends otherwise) there is no one left to tell.
  if (!prefsSavedAtQuit_) settings_.Save();
  KzTextWindow::UnloadEditorAddOns();
  delete openPanel_;
  delete savePanel_;
  theApp = nullptr;
}

IDEApp* IDEApp::Instance() { return theApp; }

void IDEApp::TaskStarted() {
  std::lock_guard hold(tasksLock_);
  ++runningTasks_;
}

void IDEApp::TaskEnded() {
  std::lock_guard hold(tasksLock_);
  // Notified while the lock is held: the waiting destructor can't go on, and destroy the condition
  // variable, until this call is over.
  if (--runningTasks_ == 0) tasksDone_.notify_all();
}

KzProjectWindow* IDEApp::ProjectWindow() {
  std::lock_guard hold(projectLock_);
  return projectWindow_;
}

void IDEApp::ReadyToRun() {
  // The three long-lived windows are hidden; any other means a document was opened.
  if (CountWindows() == 3) NewUntitledWindow();
}

// Quits by itself once the application loses the focus with nothing left open. The long-lived
// windows and the panels count only while they are showing, the new project window as soon as it
// exists. The quit is posted, so it runs as a message of its own after this call.
void IDEApp::AppActivated(bool active) {
  if (active) return;
  auto hidden = [](QoWindow* window) { return !window || IsWindowHidden(window); };
  auto panelHidden = [](QoFilePanel* panel) { return !panel || !panel->IsShowing(); };
  if (WindowListFront() || ProjectWindow() || !panelHidden(openPanel_) ||
      !panelHidden(savePanel_) || newProjectWindow_ || !hidden(findWindow_) ||
      !hidden(messageWindow_) || !hidden(settingsWindow_)) {
    return;
  }
  PostMessage(QO_QUIT_REQUESTED);
}

bool IDEApp::QuitWindow(QoWindow* window) {
  // A window that an earlier, refused quit already closed has quit.
  if (!window) return true;
  // A failed lock counts as a refusal here, whereas CloseProjectWindow takes it as a window
  // already going.
  if (!window->Lock()) return false;
  if (!window->QuitRequested()) {
    window->Unlock();
    return false;
  }
  // Read before Quit, after which the window may no longer be touched. Waiting for the thread
  // makes sure that none of the window's code still runs when the next step begins.
  thread_id thread = window->Thread();
  window->Quit();
  status_t ignored;
  if (thread >= 0) wait_for_thread(thread, &ignored);
  return true;
}

bool IDEApp::QuitRequested() {
  quitting_ = true;
  // The settings window is asked by OkToQuit before anything is closed here, so that its refusal
  // leaves the long-lived windows open.
  bool agreed = WindowListAskToQuit() && (!settingsWindow_ || settingsWindow_->OkToQuit());
  if (agreed) agreed = CloseProjectWindow();
  if (agreed) {
    if (aboutBox_ && aboutBox_->Lock()) {
      if (aboutBox_->QuitRequested()) {
        aboutBox_->Quit();
        aboutBox_ = nullptr;
      } else {
        // A refusal of the about box does not hold up the quit; the box is only unlocked again.
        aboutBox_->Unlock();
      }
    }
    bool messageAgreed = QuitWindow(messageWindow_);
    if (messageAgreed) {
      std::lock_guard hold(windowsLock_);
      messageWindow_ = nullptr;
    }
    // If the message window agrees and this one refuses, the quit fails with `messageWindow_`
    // already null. The next attempt passes that null to QuitWindow, which counts it as agreed,
    // and goes on from here.
    bool findAgreed = messageAgreed && QuitWindow(findWindow_);
    if (findAgreed) findWindow_ = nullptr;
    bool settingsAgreed = QuitWindow(settingsWindow_);
    if (settingsAgreed) {
      // Held only to clear the pointer, never around QuitWindow: that waits for the window's
      // thread, which could itself be waiting for this lock and then never end.
      std::lock_guard hold(windowsLock_);
      settingsWindow_ = nullptr;
    }
    agreed = messageAgreed && findAgreed && settingsAgreed;
  }
  if (agreed) {
    SavePrefs();
    prefsSavedAtQuit_ = true;
  }
  quitting_ = agreed;
  return agreed;
}

bool IDEApp::CloseProjectWindow() {
  KzProjectWindow* project = ProjectWindow();
  // A window that can't be locked is on its way out.
  if (!project || !project->Lock()) return true;
  if (!project->QuitRequested()) {
    project->Unlock();
    return false;
  }
  thread_id thread = project->Thread();
  {
    std::lock_guard hold(projectLock_);
    // The lock was free in the meantime, so the pointer is cleared only if it still means the
    // window being closed.
    if (projectWindow_ == project) projectWindow_ = nullptr;
  }
  project->Quit();
  status_t ignored;
  // When the quit runs on the project window's own thread, waiting for that thread would never
  // end.
  if (thread >= 0 && thread != find_thread(nullptr)) wait_for_thread(thread, &ignored);
  return true;
}

void IDEApp::AboutRequested() {
  if (aboutBox_) {
    ShowAndActivate(aboutBox_);
    return;
  }
  aboutBox_ = new AboutBox(kAboutAnimationType, kAboutAnimationId);
  aboutBox_->Show();
}

void IDEApp::ProjectClosed() {
  {
    std::lock_guard hold(projectLock_);
    projectWindow_ = nullptr;
  }
  // The panel and the text windows' setting belong to the application's thread.
  PostMessage(kProjectWindowGone);
}

void IDEApp::LoadPrintSettings() {
  QoAutolock hold(settings_.lock);
  ssize_t size = 0;
  if (!PrefsFileHas(kPrintRecordName, kSettingsType, &size) || size <= 0) return;
  std::string flat(size_t(size), '\0');
  if (PrefsFileRead(kPrintRecordName, kSettingsType, flat.data(), &size) != QO_OK) return;
  auto message = std::make_unique<QoMessage>();
  // Replaced only by a message that could be read whole. With a missing, empty or damaged record
  // `printSettings_` stays as it was, null at first use.
  if (message->Unflatten(std::string_view(flat.data(), size_t(size))) == QO_OK) {
    printSettings_ = std::move(message);
  }
}

void IDEApp::SavePrintSettings() {
  QoAutolock hold(settings_.lock);
  if (!printSettings_) return;
  std::string flat = printSettings_->Flatten();
  PrefsFileWrite(kPrintRecordName, kSettingsType, flat.data(), ssize_t(flat.size()));
}

status_t IDEApp::ConfigPage(QoPrintJob* job) {
  if (!printSettings_) LoadPrintSettings();
  {
    // The lock covers the copying in and out but not the dialog between them, which stays open as
    // long as the user likes and would block every other user of the settings.
    QoAutolock hold(settings_.lock);
    if (printSettings_) job->SetSettings(*printSettings_);
  }
  // Leaves before anything is stored, so a cancelled dialog changes neither the settings in memory
  // nor the file.
  if (job->ConfigPage() != QO_OK) return -1;
  {
    QoAutolock hold(settings_.lock);
    printSettings_ = std::make_unique<QoMessage>(job->Settings());
  }
  SavePrintSettings();
  return 0;
}

// Works like ConfigPage but does not read the file first: while `printSettings_` is null, the job
// keeps the settings it came with.
status_t IDEApp::ConfigJob(QoPrintJob* job) {
  {
    QoAutolock hold(settings_.lock);
    if (printSettings_) job->SetSettings(*printSettings_);
  }
  if (job->ConfigJob() != QO_OK) return -1;
  {
    QoAutolock hold(settings_.lock);
    printSettings_ = std::make_unique<QoMessage>(job->Settings());
  }
  SavePrintSettings();
  return 0;
}
