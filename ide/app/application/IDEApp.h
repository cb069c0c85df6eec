// The application object: the one looper that lives as long as Vorrel. It owns the settings of
// the IDE itself (which are also those that new projects start with), the windows that exist
// from start to end (message, settings and find window), the current project window, the file
// panels and the print settings, and it is where every command that belongs to no one window
// ends up: from the menus of any window, from the panels, from worker tasks and from scripting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ide/app/application/AppSettings.h"
#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/widgets/KzPathMenu.h"  // kOpenFileMessage, refs "refs" like the kit's refs
#include "platform/app/Application.h"
#include "platform/app/Locker.h"
#include "platform/storage/EntryRef.h"

class AboutBox;
class KzFindWindow;
class KzKeyBindingManager;
class KzMessageWindow;
class KzNewProjectWindow;
class KzOpenSelectionWindow;
class KzPreferencesWindow;
class KzProjectWindow;
class KzTextWindow;
class QoEntry;
class QoFilePanel;
class QoHandler;
class QoPrintJob;

constexpr char kIDESignature[] = "application/x-kz-Vorrel";
constexpr char kIDEScriptingName[] = "Vorrel";

// What the open panel is for.
enum : int32_t {
  kPanelNone = 0,
  kPanelOpen = 1,
  kPanelAddFiles = 2,
  kPanelAccessPath = 3,
  kPanelSearchFile = 4,
};

// Messages of the application (command numbers are those of the command table).
constexpr uint32_t kOpenProjectFile = FourCC("POpn");  // the same; nothing in the IDE sends it
constexpr uint32_t kAddFilesRequest = FourCC("AdRF");  // the project window wants the panel
constexpr uint32_t kAddFilesMessage = FourCC("AddF");  // the "Add Files" panel's answer
constexpr uint32_t kFileSaved = FourCC("FSav");        // pointer "TextWindow"
constexpr uint32_t kRawTextMessage = FourCC("Raww");   // "Address", "Size", "File"
constexpr uint32_t kOpenSelectionClosed = FourCC("OpCC");
constexpr uint32_t kNewProjectClosed = FourCC("NPCl");
constexpr uint32_t kCreateProject = FourCC("CrPr");
constexpr uint32_t kSaveNewProject = FourCC("SavP");
constexpr uint32_t kCreateEmptyProject = FourCC("CrEP");  // entry_ref "EmptyProject"
constexpr uint32_t kSearchFileRequest = FourCC("StOt");
constexpr uint32_t kSearchFileChosen = FourCC("AdOt");
constexpr uint32_t kAccessPathRequest = FourCC("AApt");
constexpr uint32_t kAccessPathChosen = FourCC("DApt");
constexpr uint32_t kAccessPathPanelDone = FourCC("FPan");
constexpr uint32_t kOpenPanelRefs = FourCC("RRCv");
constexpr uint32_t kWindowListEmpty = FourCC("WGon");
constexpr uint32_t kSettingsMessage = FourCC("SetD");
// The project window has gone; handled on the application's thread.
constexpr uint32_t kProjectWindowGone = FourCC("PGon");

class IDEApp : public QoApplication, public ScriptHandler {
 public:
  IDEApp();
  ~IDEApp() override;

  // The application while it runs; null before and after.
  static IDEApp* Instance();

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void ReadyToRun() override;
  void ArgvReceived(int32_t count, char** arguments) override;
  void AppActivated(bool active) override;
  void RefsReceived(QoMessage* message) override;
  void AboutRequested() override;
  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;

  // The current project window, or null. Any thread; the window may go at any time after.
  KzProjectWindow* ProjectWindow();
  // The window list calls this when the project window goes away, on that window's thread.
  void ProjectClosed();
  // The find window, null until it is made; and whether a quit request is being answered. Any
  // thread.
  KzFindWindow* FindWindow() const { return findWindow_; }
  bool IsQuitting() const { return quitting_; }

  // Print settings (under the settings lock): 0, or -1 when the dialog was cancelled or failed.
  void LoadPrintSettings();
  void SavePrintSettings();
  status_t ConfigPage(QoPrintJob* job);
  status_t ConfigJob(QoPrintJob* job);

  // The open panel, which serves one purpose at a time.
  void SendProjectToWindow(QoMessage* message);
  void OpenPanel(const char* title, uint32_t what, const char* cancelLabel,
                 const char* defaultLabel, bool foldersOnly);
  void ClosePanel();
  void ShowOpenPanel();
  void ShowAddFilesPanel();
  void ShowAccessPathPanel(QoMessage* message);
  void ShowSearchFilePanel();
  bool HasOpenPanel();

  // Finding a file by name, and a header's source or a source's header.
  void StartOpenSelection(QoMessage* message);
  void ShowOpenSelectionWindow();
  void StartHeaderSourceSwitch(QoMessage* message);
  bool FindAndOpenFile(const char* name, bool systemTree, const entry_ref& textRef,
                       bool openDirectly, bool searchProjectFiles, bool searchFolders);
  void OpenSelection(const char* name, bool systemTree, const entry_ref& textRef);
  void OpenCounterpart(const char* name, const char* const* extensions, bool isSource,
                       const entry_ref& textRef);
  // A worker task of the two above starts and ends; the application waits for running ones
  // before it goes.
  void TaskStarted();
  void TaskEnded();

  // New projects.
  QoFilePanel* ShowNewProjectSavePanel(QoMessage* message);
  void CreateProjectFromSavePanel(QoMessage* message);

  // Opening documents and projects.
  void OpenRef(const entry_ref& ref, QoMessage* message);
  void NewUntitledWindow();
  std::string NextUntitledName();
  // Takes over the entry. The caller holds the application's lock when not on its thread.
  KzTextWindow* OpenTextWindow(QoEntry* entry, bool isProjFile);
  void OpenRawTextWindow(QoMessage* message);
  void ApplyPrefsToTextWindow(KzTextWindow* window, bool isNew);
  void ForwardGoTo(KzTextWindow* window, QoMessage* message);
  void OpenProject(const entry_ref& ref);
  void CreateEmptyProject(QoMessage* message);
  void RememberPanelDirectory(const entry_ref& ref);

  // The application's settings.
  void LoadPrefs();
  // Writes the settings file, and tells the user when that failed.
  void SavePrefs();
  void GetPrefs(QoMessage* settings);
  void SetPrefs(QoMessage* settings);
  void ConvertOldProjectPrefs();
  void WriteDefaultAccessPaths();
  void RemoveAppPrefs();
  void RemoveAllPrefs();
  AppSettings& Settings() { return settings_; }

 private:
  // Closes the current project window, unless it refuses: whether none is left.
  bool CloseProjectWindow();
  // The quit sequence's closing of one long-lived window: whether it agreed or was gone already.
  bool QuitWindow(QoWindow* window);
  // The key bindings of "KBind", which their manager keeps under a lock of its own.
  void LoadKeyBindings();
  void GetKeyBindings(QoMessage* settings);
  // The status of storing them.
  status_t SetKeyBindings(QoMessage* settings);
  void ReportPrefsError(status_t status);
  void PostToListedWindows(const QoMessage& message);
  void PostToAllWindows(const QoMessage& message);
  // Whether the pointer is a text window of the window list.
  bool IsListedTextWindow(const void* window);

  // Sets up and tears down the window list and the IDE's folders, first of all and last.
  struct Ground {
    Ground();
    ~Ground();
  };
  Ground ground_;

  // Guards projectWindow_ alone; nothing else is locked while it is held.
  std::mutex projectLock_;
  KzProjectWindow* projectWindow_ = nullptr;
  // Guards messageWindow_ and settingsWindow_, which the settings window's thread reads while a
  // quit clears them; nothing else is locked while it is held.
  std::mutex windowsLock_;
  KzMessageWindow* messageWindow_ = nullptr;
  KzFindWindow* findWindow_ = nullptr;
  KzPreferencesWindow* settingsWindow_ = nullptr;
  KzOpenSelectionWindow* openSelectionWindow_ = nullptr;
  KzNewProjectWindow* newProjectWindow_ = nullptr;
  QoHandler* accessPathSource_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
  std::unique_ptr<QoMessage> printSettings_;
  int32_t untitledCount_ = 0;
  QoFilePanel* openPanel_ = nullptr;
  QoFilePanel* savePanel_ = nullptr;
  int32_t panelMode_ = kPanelNone;
  bool panelDirectoryKnown_ = false;
  entry_ref panelDirectory_;
  float panelFrame_[4] = {0, 0, -1, -1};  // left, top, right, bottom
  std::atomic<bool> quitting_ = false;
  // The settings were written as the quit was agreed, where a failure could still be shown.
  bool prefsSavedAtQuit_ = false;
  // The records, lists, generic container and their lock "appprefslock".
  AppSettings settings_;

  // The application's key bindings, which are gKeyBindings.
  std::unique_ptr<KzKeyBindingManager> keyBindings_;

  // The running file-finding tasks.
  std::mutex tasksLock_;
  std::condition_variable tasksDone_;
  int32_t runningTasks_ = 0;
};
