// The text windows, as the application, the project and the window list see them: one window per
// open text file, untitled text or tool text, each on its own thread. Other threads reach a text
// window by posting to it, or by the operations below that lock it themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ide/app/prefs/SettingsRecords.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Window.h"
#include "platform/storage/EntryRef.h"

class QoEntry;
class QoMessage;

// Posted to the text windows, the find window and the settings window: a project window became
// the current project (pointer "Project", and to text windows bool "IsProjFile"), or the current
// project closed (pointer "Project").
constexpr uint32_t kProjectOpened = FourCC("PrOp");
constexpr uint32_t kProjectClosed = FourCC("PrGA");

// Posted to a text window.
constexpr uint32_t kGoToPosition = FourCC("GTLn");  // data "Token" ('Toke'), or int32 "LineNumber"
constexpr uint32_t kBalanceWhileTyping = FourCC("MBWt");   // int32 "Flash" when balancing is on
constexpr uint32_t kEditorColorsChanged = FourCC("ClCh");  // "AppEditorPrefs"
constexpr uint32_t kOpenSelection = FourCC("OpSt");  // answered to the application with the name
constexpr uint32_t kQuitRequest = FourCC("QRec");    // answered with bool "OKQuit"

class KzIDETextView;
class KzProjectWindow;
class KzTextInfoView;
class KzGoToLineWindow;
class QoFilePanel;
class QoMenuBar;
class QoMenu;
class QoMenuItem;
class QoScrollBar;

class KzTextWindow : public QoWindow {
 public:
  // An empty, untitled text, not yet shown.
  explicit KzTextWindow(const char* title);
  // A file's text; the window takes over the entry.
  KzTextWindow(QoEntry* file, const char* title);
  // A copy of a text that a tool gave back.
  KzTextWindow(const char* title, const char* text, int32_t length);
  ~KzTextWindow() override;

  // Hooks of the kit window
  void MessageReceived(QoMessage* message) override;
  void DispatchMessage(QoMessage* message, QoHandler* handler) override;
  bool QuitRequested() override;
  using QoWindow::Zoom;
  void Zoom(QoPoint where, float width, float height) override;
  void ScreenChanged(QoRect screenFrame, color_space space) override;
  void MenusBeginning() override;
  void WindowActivated(bool active) override;

  // Fills "FontPrefs" of the message with the document's font record.
  void GetPrefs(QoMessage* settings);
  // Takes "FontPrefs", "SyntaxPrefs" and "AppEditorPrefs" from the message; with `document` the
  // font becomes the document's own, else the application's default.
  void SetPrefs(QoMessage* settings, bool document);

  // Whether text windows restore the selection that their files were left with.
  static void SetRememberSelection(bool remember);
  static bool RememberSelection();
  // The first call records the file's folder as the save panels' default folder.
  static void SetDefaultDirectory(QoEntry* file);
  // The editor add-ons of the folders "Editor_add_ons", loaded at start and unloaded at the end.
  static void LoadEditorAddOns();
  static void UnloadEditorAddOns();
  // The menu of the loaded add-ons, or null when there is none.
  static QoMenu* BuildAddOnsMenu();

  // Copies the text, with unsaved changes and its file's line ends, and a NUL when it fits below
  // *size: 0 and the size copied, else -1 and nothing copied.
  int32_t CopyTextForTool(char* buffer, int64_t* size);
  // Remembers the file and the selection for Go Back; the caller holds the window's lock.
  void PushGoBackPosition();
  // True when nothing is left unsaved; a window without a file asks for a name and gives false.
  bool SaveIfDirty(bool sync);
  // -1 when the window has no file.
  status_t GetRef(entry_ref* ref);
  bool IsWindowForRef(const entry_ref& ref);
  bool HasSelection();

  // For the info strip
  void FillHeaderPopup(QoMenu* menu);
  void ToggleFileLock();
  int32_t LockState() const { return lockState; }
  int32_t LineEndKind() const { return eolKind; }
  bool HasFile() const { return entry != nullptr; }
  KzIDETextView* TextView() const { return textView; }

  // The file operations
  void ReadFile();
  status_t WriteFile(bool sync);
  void DoSaveAs();
  void DoSaveCopyAs();
  void SaveAsRef(const entry_ref& folder, const char* name);
  void SaveCopyToRef(const entry_ref& folder, const char* name);
  void DoRevert();
  bool AskSaveChanges();
  void ReadWindowState();
  void WriteWindowState();

 private:
  void InitWindow(const char* title);
  void BuildViews(int32_t kind);
  void UseFactoryFont();
  void UseFont(bool document);
  void UpdateEditability();
  void UpdateSearchMenu();
  void DoClose();
  void DoAddToProject();
  void DoCompile();
  void DoFileCommand(uint32_t code);
  void ProjectOpened(QoMessage* message);
  void ProjectClosed(QoMessage* message);
  void OpenSelection();
  void FindDefinition();
  void GoBack();
  void ShowPosition(QoMessage* message);
  void ToggleSyntaxStyling();
  void OpenGoToLineWindow();
  void OpenCounterpart();
  void FindAgain(bool forward);
  void EnterFindString(bool find);
  void FindSelection(bool forward);
  void PostToFindWindow(QoMessage* message);
  status_t RunEditorAddOn(QoMessage* message);
  void ShowSavePanel(const char* title, const char* name);
  void CloseSavePanel();
  // Sends the message to the project window when there is one, else to the application.
  void SendToProjectOrApp(QoMessage* message, bool post);
  void MarkModified();
  bool ReadText(QoEntry* file, std::string* text, status_t* status);
  void SetTextFromFile(std::string& text);

  KzIDETextView* textView = nullptr;
  QoEntry* entry = nullptr;
  QoMenuBar* menuBar = nullptr;
  QoMenu* windowMenu = nullptr;
  QoMenuItem* undoItem = nullptr;
  QoMenuItem* redoItem = nullptr;
  KzGoToLineWindow* goToLineWindow = nullptr;
  KzTextInfoView* infoView = nullptr;
  QoFilePanel* savePanel = nullptr;
  KzProjectWindow* project = nullptr;
  int32_t savedSelStart = 0;
  int32_t savedSelEnd = 0;
  bool projectOpen = false;
  bool copyMode = false;
  bool fontChanged = false;
  FontPrefs docFont{};
  FontPrefs defaultFont{};
  bool useDocFont = true;
  int32_t eolKind = 0;
  QoRect unzoomedFrame{0, 0, -1, -1};
  bool zoomToggle = false;
  bool mayWriteState = true;
  bool writable = true;
  int32_t lockState = 3;
  // Whether the file's text was read; a window whose file could not be read never writes it.
  bool fileRead = false;
};

// A pop-up menu in the plain font, which opens upward from its anchor when it has one.
class KzPopupMenu : public QoPopUpMenu {
 public:
  KzPopupMenu(const char* name, bool radioMode, bool labelFromMarked);
  void SetAnchor(QoPoint anchor);
  std::optional<QoPoint> ScreenLocation() override;

 private:
  QoPoint anchor{0, 0};
};
