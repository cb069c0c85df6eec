// The settings window and the about box, as the application, the window list and the other windows
// see them. The settings window is made once, hidden, and lives to the end; the calls below come
// from other threads and take its lock themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/interface/Font.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

class AboutView;
class AiffSound;
class KzPlugInKeeper;
class KzPlugInLinker;
class KzPreferencesView;
class KzPrefsListView;
class KzPrefsTarget;
class KzProjectWindow;
class KzTextWindow;
class MemoryReader;
class QoBitmap;
class QoButton;
class QoMenuField;
class QoPopUpMenu;
class QoView;
class VideoCoder;
struct AccessPathData;
struct PrefsRowData;

// Sent to the application when the about box has closed.
constexpr uint32_t kAboutBoxClosed = FourCC("!abo");

// The settings window's messages (with 'PrOp' and 'ClCh' of TextWindow.h).
constexpr uint32_t kBuildSettingsWindow = FourCC("BWin");
constexpr uint32_t kFactorySettingsButton = FourCC("SFac");
constexpr uint32_t kRevertPanelButton = FourCC("SRev");
constexpr uint32_t kCancelPanelButton = FourCC("SCan");
constexpr uint32_t kSavePanelButton = FourCC("SSav");
constexpr uint32_t kApplyToItem = FourCC("ApTo");
// The Target panel's linker was saved: string "NewLinkerName".
constexpr uint32_t kLinkerChanged = FourCC("LnCh");

class KzPreferencesWindow : public QoWindow {
 public:
  // Made hidden, and registered as the process's settings window.
  KzPreferencesWindow();
  ~KzPreferencesWindow() override;

  // The process's settings window, or null.
  static KzPreferencesWindow* Instance();

  // Shows and activates it on the current workspace, where it stood.
  void ShowSettings();
  void Show() override;
  // Hides the window, unless a modified panel may not be left; true only while the IDE quits.
  bool QuitRequested() override;
  void MessageReceived(QoMessage* message) override;
  void WindowActivated(bool active) override;

  // Whether the application may quit; asks when the IDE's own settings have unsaved changes.
  bool OkToQuit();
  // Whether a project may close; asks when the project's settings have unsaved changes.
  bool OkToCloseProject();
  // Whether a text window may close; asks when that window's settings have unsaved changes.
  bool OkToCloseTextWindow(KzTextWindow* window);

  // The settings window keeps no records of its own, so there is nothing to remove.
  static void RemoveStoredPrefs();
  // A text window left the window list: the "Apply To" menu follows.
  static void UpdateTargetMenu();
  // The current project closed.
  static void CurrentProjectChanged();

  // The panel shown, or null before the contents are built. On the window's thread, or under
  // its lock.
  KzPreferencesView* CurrentPanel() const { return currentPanel; }
  KzPrefsListView* ListView() const { return listView; }
  int32_t ApplyToIndex() const { return applyToIndex; }
  KzPrefsTarget* CurrentTarget() const { return target.get(); }

 private:
  // Building the contents.
  void BuildContents();
  void AddPanels();
  void AddGroup(const char* name);
  void AddPanel(KzPreferencesView* panel, KzPlugInLinker* linker);
  void AddPlugInPanels();
  void AddPlugInPanel(KzPreferencesView* panel, KzPlugInLinker* linker);
  void LoadToolNames();

  // The panels.
  void RowSelected();
  void SelectPanel(KzPreferencesView* panel);
  bool OkToLeavePanel();
  void LoadPanel();
  void LoadTargetPanel();
  // Whether the panel was stored.
  bool SavePanel();
  void UpdateButtons();
  void LinkerChanged(const char* name);
  // Where a row of that title goes in the list now, or -1 at the end.
  int32_t InsertionIndex(const char* title);
  void SelectCurrentRow();

  // The Apply To targets.
  void MarkTarget(int32_t index);
  void BuildTargetMenu();
  bool IsTargetValid();
  void ChooseTarget();
  void InstallTarget(KzPrefsTarget* newTarget);
  void ApplyToChosen(QoMessage* message);
  void SetCurrentProject(KzProjectWindow* project);
  // Drops a target whose window is gone; whether it did.
  bool DropTargetOfClosedWindow();
  // Whether the marked target is the message window, a project or a text window that must ask.
  bool MustAskBeforeClosing(int32_t index);

  QoMenuField* applyToField = nullptr;
  QoButton* factoryButton = nullptr;
  QoButton* revertButton = nullptr;
  QoButton* cancelButton = nullptr;
  QoButton* saveButton = nullptr;
  QoPopUpMenu* applyToMenu = nullptr;
  QoView* topView = nullptr;
  KzPrefsListView* listView = nullptr;
  KzPreferencesView* currentPanel = nullptr;
  KzPreferencesView* firstPanel = nullptr;
  KzPreferencesView* targetPanel = nullptr;
  KzList<PrefsRowData*> rows{20};
  std::unique_ptr<KzPrefsTarget> target;
  int32_t applyToIndex = -1;
  int32_t selectedRow = 1;
  std::unique_ptr<KzPlugInKeeper> keeper;
  KzString linkerName;
  KzProjectWindow* currentProject = nullptr;
  bool built = false;
};

// Deletes every access path of the list and empties it.
void ClearAccessPathList(KzList<AccessPathData*>* paths);

// The about window: plays the animation resource of that type and id, then the stamp sound, then
// scrolls the credits over the last frame until it is closed.
class AboutBox : public QoWindow {
 public:
  AboutBox(uint32_t type, int32_t id);
  ~AboutBox() override;

  bool QuitRequested() override;

  // The phases of the thread.
  enum : int32_t { kAnimating = 0, kStartSound = 1, kCredits = 2, kRestartCredits = 3 };
  int32_t Phase() const { return phase.load(); }

 private:
  friend class AboutView;
  void Build(uint32_t type, int32_t id);
  static int32_t ThreadEntry(void* data);
  void DoRun();
  void AnimationStep();
  void CreditsStep();
  // Combines the text band with the frame's into the composite bitmap.
  void CombineBand();

  std::atomic<bool> running{false};
  sem_id quitSemaphore = -1;
  thread_id thread = -1;
  std::unique_ptr<MemoryReader> reader;
  std::unique_ptr<VideoCoder> coder;
  int32_t bandRight = 0;
  font_height fontHeight{};
  std::unique_ptr<QoBitmap> frameBitmap;
  std::unique_ptr<QoBitmap> compositeBitmap;
  int32_t bandBottom = 0;  // the last row that the band may reach
  uint8_t textBlack = 0;   // the colour behind the credits text
  std::unique_ptr<QoBitmap> textBitmap;
  QoView* textView = nullptr;
  std::atomic<int32_t> phase{kAnimating};
  const char* credits = nullptr;
  float scrollOffset = 0;
  AboutView* view = nullptr;
  void* soundData = nullptr;
  int32_t soundSize = 0;
  std::unique_ptr<AiffSound> sound;
};
