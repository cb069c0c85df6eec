// Opening documents and projects: what a file is, which settings its text window takes, where a
// position given with it goes, and the one current project.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/Entry.h"
#include "platform/storage/NodeInfo.h"

namespace {

// Turns files named on a command line or in a message into text windows or the current project.
// Both kinds of request meet in OpenRef, which settles the file's kind by its stored type or its
// name and hands over to OpenTextWindow or OpenProject. A new text window gets settings merged
// from the application and the open project before it is shown, and is told which project is open.
// There is one current project at a time, so opening another first closes the present one.
constexpr type_code kTokenType = FourCC("Toke");

// The file's MIME type, empty when it has none.
std::string TypeOf(QoEntry* entry) {
  QoNode node(entry);
  std::string type;
  if (node.InitCheck() != QO_OK || QoNodeInfo(&node).GetType(&type) != QO_OK) type.clear();
  return type;
}

// The struct's own bytes are stored under its kName, so a record type must be plain data that owns
// no memory elsewhere.
template <class Record>
void AddRecord(QoMessage* settings, const Record& record) {
  settings->AddData(Record::kName, kSettingsType, &record, sizeof record);
}

template <class Record>
void TakeRecord(const QoMessage& settings, Record* record) {
  const void* data = nullptr;
  ssize_t size = 0;
  // A missing record leaves the caller's values as they were, so they serve as defaults.
  if (settings.FindData(Record::kName, kSettingsType, &data, &size) != QO_OK) return;
  SettingsRecord_Take(std::span(static_cast<const std::byte*>(data), size_t(size)), record);
}

}  // namespace

void IDEApp::ArgvReceived(int32_t count, char** arguments) {
  const QoMessage* message = CurrentMessage();
  const char* cwd = nullptr;
  if (!message || message->FindString("cwd", &cwd) != QO_OK) return;
  for (int32_t i = 1; i < count; ++i) {
    std::filesystem::path path = arguments[i];
    // A relative path is taken from the sender's directory, not this process's: "a.cpp" with a cwd
    // of "/src" becomes "/src/a.cpp".
    if (path.is_relative()) path = std::filesystem::path(cwd) / path;
    QoEntry entry(path.c_str(), false);
    entry_ref ref;
    if (entry.InitCheck() == QO_OK && entry.IsFile() && entry.GetRef(&ref) == QO_OK) {
      OpenRef(ref, nullptr);
    }
  }
}

void IDEApp::RefsReceived(QoMessage* message) {
  entry_ref ref;
  for (int32_t i = 0; message->FindRef("refs", i, &ref) == QO_OK; ++i) OpenRef(ref, message);
}

void IDEApp::OpenRef(const entry_ref& ref, QoMessage* message) {
  auto entry = std::make_unique<QoEntry>(&ref, true);
  bool isProjFile = message && message->GetBool("IsProjFile", false);
  if (entry->InitCheck() == QO_OK) {
    // Runs at most twice. If the stored type is neither text nor project, the name may supply
    // another, and the second pass reads that one back. By then `first` is false, so a type that
    // still doesn't fit leads to the alert and not to another try.
    for (bool first = true;; first = false) {
      std::string type = TypeOf(entry.get());
      uint32_t kind = 0;
      if (!type.empty()) {
        kind = MimeKindOfType(type.c_str());
      } else if (SetFileTypeFromEntryName(entry.get())) {
        kind = MimeKindOfType(TypeOf(entry.get()).c_str());
      }
      if (kind == kDocumentText) {
        // release() gives the entry to OpenTextWindow, so `entry` is null from here on; the break
        // keeps it from being used again.
        KzTextWindow* window = OpenTextWindow(entry.release(), isProjFile);
        if (window && message) ForwardGoTo(window, message);
        // Text files set the panel directory only until one is known; OpenProject replaces it
        // whenever it opens a project.
        if (!panelDirectoryKnown_) RememberPanelDirectory(ref);
        break;
      }
      if (kind == kDocumentProject) {
        OpenProject(ref);
        break;
      }
      // A stored type that says neither may be replaced by the name's.
      if (first && !type.empty() && SetFileTypeFromEntryName(entry.get())) continue;
      std::string text =
          "The file “" + entry->Name() + "” is not a TEXT or project file.  Open it anyway?";
      if (KzAlert(text.c_str(), "Open", "Cancel").Go() == 1) {
        KzTextWindow* window = OpenTextWindow(entry.release(), isProjFile);
        if (window && message) ForwardGoTo(window, message);
      }
      break;
    }
  }
  // A sender that waits learns that the request is done, whatever came of it.
  int32_t semaphore;
  if (message && message->FindInt32("SemID", &semaphore) == QO_OK) release_sem(semaphore);
}

std::string IDEApp::NextUntitledName() { return "Untitled " + std::to_string(++untitledCount_); }

void IDEApp::NewUntitledWindow() {
  std::string title = NextUntitledName();
  auto* window = new KzTextWindow(title.c_str());
  ApplyPrefsToTextWindow(window, true);
  if (KzProjectWindow* project = ProjectWindow()) {
    QoMessage notice(kProjectOpened);
    notice.AddPointer("Project", project);
    window->PostMessage(&notice);
  }
  window->Show();
}

// Takes ownership of `entry`. It is freed here when it is no plain file or already has a window,
// and otherwise passes to the new window. A window that was already open is activated without new
// settings or a notice.
KzTextWindow* IDEApp::OpenTextWindow(QoEntry* entry, bool isProjFile) {
  std::unique_ptr<QoEntry> owned(entry);
  if (!entry->IsFile()) return nullptr;
  if (auto* open = static_cast<KzTextWindow*>(WindowListFindEntry(entry))) {
    open->Activate();
    return open;
  }
  std::string title = entry->Name();
  auto* window = new KzTextWindow(owned.release(), title.c_str());
  ApplyPrefsToTextWindow(window, false);
  window->Show();
  if (KzProjectWindow* project = ProjectWindow()) {
    QoMessage notice(kProjectOpened);
    notice.AddPointer("Project", project);
    if (isProjFile) notice.AddBool("IsProjFile", true);
    window->PostMessage(&notice);
  }
  return window;
}

void IDEApp::OpenRawTextWindow(QoMessage* message) {
  // An address has meaning only inside this process, so a message from another one counts as
  // having no text.
  const char* text = static_cast<const char*>(
      message->IsSourceRemote() ? nullptr : message->GetPointer("Address", nullptr));
  int32_t size = 0;
  const char* name = nullptr;
  if (!text || message->FindInt32("Size", &size) != QO_OK || size < 0 ||
      message->FindString("File", &name) != QO_OK) {
    return;
  }
  auto* window = new KzTextWindow(name, text, size);
  ApplyPrefsToTextWindow(window, false);
  window->Show();
  if (KzProjectWindow* project = ProjectWindow()) {
    QoMessage notice(kProjectOpened);
    notice.AddPointer("Project", project);
    window->PostMessage(&notice);
  }
}

void IDEApp::ApplyPrefsToTextWindow(KzTextWindow* window, bool isNew) {
  FontPrefs font;
  EditorPrefs editor;
  SyntaxPrefs syntax;
  AppEditorPrefs appEditor;
  {
    QoAutolock hold(settings_.lock);
    font = settings_.font;
    editor = settings_.editor;
    syntax = settings_.syntax;
    appEditor = settings_.appEditor;
  }
  bool useFont = isNew;
  // The project window is asked without the settings lock, which its own thread may want.
  KzProjectWindow* project = ProjectWindow();
  if (project) {
    QoMessage ask(kSettingsMessage);
    AddRecord(&ask, editor);
    AddRecord(&ask, syntax);
    project->GetPrefs(&ask);
    // The project answers by way of the records in the message. The editor record is taken back
    // first, because its flags, which may now be the project's, decide whether the syntax and font
    // records are taken too.
    TakeRecord(ask, &editor);
    if (editor.useDocumentFont) TakeRecord(ask, &syntax);
  }
  // An existing file takes the project's font only under useProjectFont; a new one takes it under
  // useDocumentFont as well.
  if (project && (editor.useProjectFont || (editor.useDocumentFont && isNew))) {
    QoMessage ask(kSettingsMessage);
    AddRecord(&ask, font);
    AddRecord(&ask, syntax);
    project->GetPrefs(&ask);
    TakeRecord(ask, &font);
    TakeRecord(ask, &syntax);
    useFont = true;
  } else if (editor.useNewProjectsFont) {
    useFont = true;
  }

  QoMessage settings(kSettingsMessage);
  // Left out for an existing file when none of the font flags applies; the window is then told
  // nothing about the font. For a new window it is always sent, since useFont starts as isNew.
  if (useFont) AddRecord(&settings, font);
  AddRecord(&settings, syntax);
  AddRecord(&settings, appEditor);
  window->SetPrefs(&settings, isNew);
  if (appEditor.balanceWhileTyping) {
    QoMessage balance(kBalanceWhileTyping);
    balance.AddInt32("Flash", appEditor.flashDelay);
    window->PostMessage(&balance);
  }
}

void IDEApp::ForwardGoTo(KzTextWindow* window, QoMessage* message) {
  const void* token = nullptr;
  ssize_t size = 0;
  int32_t line = 0;
  // A token wins over a line number; with neither, nothing is posted.
  if (message->FindData("Token", kTokenType, &token, &size) == QO_OK) {
    QoMessage goTo(kGoToPosition);
    goTo.AddData("Token", kTokenType, token, size_t(size));
    window->PostMessage(&goTo);
  } else if (message->FindInt32("LineNumber", &line) == QO_OK) {
    QoMessage goTo(kGoToPosition);
    goTo.AddInt32("LineNumber", line);
    window->PostMessage(&goTo);
  }
}

void IDEApp::OpenProject(const entry_ref& ref) {
  // Asking for the project that is already open just activates it. The window's lock is given back
  // on both paths, and before CloseProjectWindow runs.
  if (KzProjectWindow* project = ProjectWindow(); project && project->Lock()) {
    if (project->RefersTo(&ref)) {
      project->Activate();
      project->Unlock();
      return;
    }
    project->Unlock();
  }
  // Must come before the clearing below: if the present project stays open, its messages stay too.
  if (!CloseProjectWindow()) return;
  KzMessageWindow::ClearMessages(kMessageKindErrorsAndWarnings, false);
  KzMessageWindow::HideMessages(kMessageKindInfo, false);
  auto* project = new KzProjectWindow(&ref, false);
  {
    std::lock_guard hold(projectLock_);
    projectWindow_ = project;
  }
  project->Show();
  WindowListSetProject(project);
  RememberPanelDirectory(ref);
}

void IDEApp::CreateEmptyProject(QoMessage* message) {
  entry_ref ref;
  if (message->FindRef("EmptyProject", &ref) != QO_OK) return;
  if (!CloseProjectWindow()) return;
  auto* project = new KzProjectWindow(&ref, true);
  {
    std::lock_guard hold(projectLock_);
    projectWindow_ = project;
  }
  // The settings are put in and saved before the window is shown, so the project file starts out
  // with them.
  QoMessage settings(kSettingsMessage);
  settings_.AddNewProjectSettings(&settings);
  project->SetPrefs(&settings);
  project->SaveLocked();
  project->Show();
  WindowListSetProject(project);
}

void IDEApp::RememberPanelDirectory(const entry_ref& ref) {
  QoEntry file(&ref);
  QoEntry folder;
  entry_ref folderRef;
  // Both members are set only once the parent folder is known; a failure leaves the former
  // directory in use.
  if (file.GetParent(&folder) != QO_OK || folder.GetRef(&folderRef) != QO_OK) return;
  panelDirectory_ = folderRef;
  panelDirectoryKnown_ = true;
}
