// The application's messages: menu commands that belong to no one window, notices from windows,
// panels and tasks, and scripting; and the one open panel, which serves four purposes in turn.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/NewProjectWindow.h"
#include "ide/app/application/OpenSelectionWindow.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/FilePanel.h"
#include "platform/storage/Entry.h"

namespace {

constexpr uint32_t kAppVerbs[] = {kVerbSsm,    kVerbSave,   kVerbQuit,  kVerbSet,        kVerbGet,
                                  kVerbCreate, kVerbDelete, kVerbCount, kVerbMakeProject};

// A pointer field counts only in a message from this process.
void* LocalPointer(const QoMessage* message, const char* name) {
  // An address from another process means nothing here, so callers get null and must handle it.
  if (message->IsSourceRemote()) return nullptr;
  return message->GetPointer(name, nullptr);
}

}  // namespace

void IDEApp::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kCommandNewText: NewUntitledWindow(); return;
    case kCommandNewProject:
      // The window is kept until kNewProjectClosed clears the field, so repeating the command
      // raises the same window.
      if (!newProjectWindow_) newProjectWindow_ = new KzNewProjectWindow;
      ShowAndActivate(newProjectWindow_);
      return;
    case kCommandOpen: ShowOpenPanel(); return;
    case kCommandOpenFile: {
      QoWindow* front = WindowListFront();
      // An active front window is asked to open its own selection; otherwise the user gets a
      // window for it.
      if (front && front->IsActive()) {
        front->PostMessage(kOpenSelection);
      } else {
        ShowOpenSelectionWindow();
      }
      return;
    }
    case kCommandSettings: settingsWindow_->ShowSettings(); return;
    case kOpenFileMessage:
    case kOpenProjectFile: RefsReceived(message); return;
    case kAddFilesRequest: ShowAddFilesPanel(); return;
    case kCommandBringUpToDate:
    case kCommandMake:
    case kCommandRun:
    case kCommandDebug:
    case kAddFilesMessage:
    case FourCC("AddP"):
    case FourCC("ChSn"):
    case FourCC("DsOn"):
    case FourCC("PCMp"):
    case FourCC("PPss"):
      // These are the project window's work; without a project they are dropped.
      if (KzProjectWindow* project = ProjectWindow()) project->PostMessage(message);
      return;
    case kFileSaved:
      if (ProjectWindow()) SendProjectToWindow(message);
      return;
    case kCommandStack:
    case kCommandTile:
    case kCommandTileVertical:
    case kCommandMessageWindow:
    case kCommandProjectWindow:
    case kRecentProjectItem:
    case kWindowMenuItem: WindowMenuMessage(message); return;
    case kCommandCloseAll: WindowListAskToQuit(); return;
    case kCommandSaveAll: WindowListSaveAll(); return;
    case kOpenSelection: StartOpenSelection(message); return;
    case kCommandGoToCounterpart: StartHeaderSourceSwitch(message); return;
    case kRawTextMessage: OpenRawTextWindow(message); return;
    case kOpenSelectionClosed:
      // The field is cleared before the window quits, so a later command can't reach a window that
      // is gone. Quit is called with the window locked.
      if (QoWindow* window = std::exchange(openSelectionWindow_, nullptr);
          window && window->Lock()) {
        window->Quit();
      }
      return;
    case kNewProjectClosed:
      if (QoWindow* window = std::exchange(newProjectWindow_, nullptr); window && window->Lock()) {
        window->Quit();
      }
      return;
    case kCreateProject:
      // At most one save panel exists: an earlier one goes before the new one is made.
      delete savePanel_;
      savePanel_ = ShowNewProjectSavePanel(message);
      return;
    case kSaveNewProject:
      // The project is made from the message first; the panel is deleted only afterwards.
      CreateProjectFromSavePanel(message);
      delete savePanel_;
      savePanel_ = nullptr;
      return;
    case kCreateEmptyProject: CreateEmptyProject(message); return;
    case QO_CANCEL:
      // Only the save panel's own cancel takes it away; the open panel only hides.
      if (savePanel_ && LocalPointer(message, "source") == savePanel_) {
        delete savePanel_;
        savePanel_ = nullptr;
      }
      return;
    case kSearchFileRequest: ShowSearchFilePanel(); return;
    case kAccessPathChosen:
      // The choice goes to the handler that asked for the panel, as ShowAccessPathPanel stored it.
      if (accessPathSource_) settingsWindow_->PostMessage(message, accessPathSource_);
      return;
    case kSearchFileChosen: KzFindWindow::WaitForInstance()->PostMessage(message); return;
    case kAccessPathRequest: ShowAccessPathPanel(message); return;
    case kAccessPathPanelDone: ClosePanel(); return;
    case kOpenPanelRefs:
      RefsReceived(message);
      ClosePanel();
      return;
    case kCommandAbout: AboutRequested(); return;
    case kAboutBoxClosed:
      aboutBox_ = nullptr;
      AppActivated(false);
      return;
    case kWindowListEmpty: AppActivated(false); return;
    case kProjectWindowGone:
      // Adding files and choosing access paths end with the project; a panel for opening or
      // searching files stays.
      if (panelMode_ == kPanelAddFiles || panelMode_ == kPanelAccessPath) ClosePanel();
      KzTextWindow::SetRememberSelection(settings_.appEditor.rememberSelection);
      return;
    default: break;
  }
  // Only messages that no case above returned for get here. Scripting is tried first, then the
  // base class.
  if (ScriptHandler::Dispatch(message, this, kAppVerbs, int32_t(std::size(kAppVerbs)))) return;
  QoApplication::MessageReceived(message);
}

void IDEApp::SendProjectToWindow(QoMessage* message) {
  auto* window = static_cast<QoWindow*>(LocalPointer(message, "TextWindow"));
  KzProjectWindow* project = ProjectWindow();
  // The window is looked up by address before it is used, since it may have closed after sending
  // the notice.
  if (!window || !project || !IsListedTextWindow(window)) return;
  QoMessage notice(kProjectOpened);
  notice.AddPointer("Project", project);
  window->PostMessage(&notice);
}

// Compares addresses only and never follows the pointer, so a stale one may be passed.
bool IDEApp::IsListedTextWindow(const void* window) {
  const std::vector<QoWindow*> listed = WindowListWindows();
  return std::find(listed.begin(), listed.end(), window) != listed.end();
}

// A panel that already exists is just shown and all arguments are ignored. Callers therefore close
// a panel of another purpose first, and set panelMode_ themselves afterwards. With `what` 0 the
// choice comes back as kOpenPanelRefs.
void IDEApp::OpenPanel(const char* title, uint32_t what, const char* cancelLabel,
                       const char* defaultLabel, bool foldersOnly) {
  if (openPanel_) {
    openPanel_->Show();
    return;
  }
  QoMessage message(what ? what : kOpenPanelRefs);
  openPanel_ = new QoFilePanel(
      QO_OPEN_PANEL, QoMessenger(this), panelDirectoryKnown_ ? &panelDirectory_ : nullptr,
      foldersOnly ? QO_DIRECTORY_NODE : QO_FILE_NODE, true, &message, true);
  if (title) openPanel_->SetTitle(title);
  const float* frame = panelFrame_;
  // A frame whose right or bottom edge lies before its left or top edge is not used, and none is
  // used until a panel has been closed with a known directory.
  if (panelDirectoryKnown_ && frame[2] >= frame[0] && frame[3] >= frame[1]) {
    // The screen may have changed since the panel was closed.
    openPanel_->SetFrame(FrameOnScreen(QoRect(frame[0], frame[1], frame[2], frame[3])));
  }
  if (cancelLabel) openPanel_->SetButtonLabel(QO_CANCEL_BUTTON, cancelLabel);
  if (defaultLabel) openPanel_->SetButtonLabel(QO_DEFAULT_BUTTON, defaultLabel);
  openPanel_->Show();
}

// Directory and frame must be read before the panel is deleted; the next OpenPanel starts from
// them, whatever its purpose. If the directory can't be read, an earlier known one still counts.
void IDEApp::ClosePanel() {
  if (!openPanel_) return;
  if (openPanel_->GetPanelDirectory(&panelDirectory_) == QO_OK) panelDirectoryKnown_ = true;
  QoRect frame = openPanel_->Frame();
  panelFrame_[0] = frame.left;
  panelFrame_[1] = frame.top;
  panelFrame_[2] = frame.right;
  panelFrame_[3] = frame.bottom;
  delete openPanel_;
  openPanel_ = nullptr;
  panelMode_ = kPanelNone;
}

void IDEApp::ShowOpenPanel() {
  // Cancel only hides the panel, so a hidden one is closed here too and Open builds a new one.
  if (openPanel_ && (panelMode_ != kPanelOpen || !openPanel_->IsShowing())) ClosePanel();
  OpenPanel("Open:", 0, nullptr, nullptr, false);
  panelMode_ = kPanelOpen;
}

void IDEApp::ShowAddFilesPanel() {
  if (openPanel_ && panelMode_ != kPanelAddFiles) ClosePanel();
  OpenPanel("Add Files", kAddFilesMessage, "Done", "Add", false);
  panelMode_ = kPanelAddFiles;
}

void IDEApp::ShowAccessPathPanel(QoMessage* message) {
  bool closePanel = message->GetBool("ClosePanel", false);
  // Labels are set only when a panel is made. "ClosePanel" thus lets a sender replace a panel of
  // the same purpose, for instance to get another button label.
  if (openPanel_ && (closePanel || panelMode_ != kPanelAccessPath)) ClosePanel();
  // Null when the message is remote or has no source; the paths chosen later are then dropped.
  accessPathSource_ = static_cast<QoHandler*>(LocalPointer(message, "source"));
  // A missing label stays null, which makes OpenPanel leave that text as the panel has it.
  const char* buttonLabel =
      message->HasString("ButtonLabel") ? message->GetString("ButtonLabel") : nullptr;
  const char* windowLabel =
      message->HasString("WindowLabel") ? message->GetString("WindowLabel") : nullptr;
  OpenPanel(windowLabel, kAccessPathChosen, "Done", buttonLabel, true);
  panelMode_ = kPanelAccessPath;
}

void IDEApp::ShowSearchFilePanel() {
  if (openPanel_ && panelMode_ != kPanelSearchFile) ClosePanel();
  OpenPanel("Select a File to Search", kSearchFileChosen, "Done", "Add", false);
  panelMode_ = kPanelSearchFile;
}

bool IDEApp::HasOpenPanel() { return openPanel_ != nullptr; }

// Resolves one scripting step. The messenger and the project are answered here, and everything
// else goes to the base class. A "property" index counts this object's own entries too: 1 is the
// messenger, and from 3 on the index is shifted down by 2 for the base class, so 5 asks it for 3.
ScriptHandler* IDEApp::GetSubHandler(const char* property, int32_t form, const void* data) {
  int32_t index = -1;
  if (std::strcmp(property, "property") == 0 && form == kFormIndex && data) {
    // The index arrives as untyped bytes, so it is copied out instead of read through a cast
    // pointer.
    std::memcpy(&index, data, sizeof index);
  }
  if (std::strcmp(property, "messenger") == 0 || index == 1) {
    return new MessengerHandler(kIDEScriptingName, this);
  }
  if (std::strcmp(property, "project") == 0) {
    KzProjectWindow* project = ProjectWindow();
    // The project matches directly or by its window's exact title. Any other form or name falls
    // through to the base class.
    if (project && (form == kFormDirect || (form == kFormName && data &&
                                            project->Title() == static_cast<const char*>(data)))) {
      return static_cast<ScriptHandler*>(project)->Reference();
    }
  }
  if (index >= 3) {
    int32_t baseIndex = index - 2;
    return ScriptHandler::GetSubHandler("property", kFormIndex, &baseIndex);
  }
  return ScriptHandler::GetSubHandler(property, form, data);
}
