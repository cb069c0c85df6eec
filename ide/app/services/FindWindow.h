// The find window, as the application, the project and the text windows see it: one window for the
// whole IDE, made hidden at start and living to the end. It holds the find and replace strings,
// the options, the buttons that act on the front text window and, in its lower half, the files of
// the multi-file search and the file sets. Text windows and projects tell it of changes by posting,
// and text windows call its entry points with their own lock held.
#pragma once

#include <cstdint>
#include <memory>

#include "ide/app/commands/Commands.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Locker.h"
#include "platform/interface/Window.h"

class KzFileSetList;
class KzFindThing;
class KzMultiFileListView;
class KzSaveFileSetWindow;
class KzSourceFileList;
class KzTextView;
class QoButton;
class QoCheckBox;
class QoMenu;
class QoMenuBar;
class QoMenuItem;
class QoPictureButton;
class QoPopUpMenu;
class QoScrollView;
class QoStringView;
class STEngine;
class KzIDETextView;
struct FindSettings;

// Posted to the find window.
constexpr uint32_t kFindCommand = FourCC("FTxt");  // comes forward with its find text selected
constexpr uint32_t kFindTextWindowClosed = FourCC("FClo");
constexpr uint32_t kSetFindString = FourCC("SFnd");     // data "Ascii", bool "Findit"
constexpr uint32_t kFindStringInView = FourCC("FndS");  // the same, pointer "TextView", "Forward"
constexpr uint32_t kAddOtherFiles = FourCC("AdOt");     // "refs" chosen after "Others..."
constexpr uint32_t kChooseOtherFiles = FourCC("StOt");  // to the application

// The file sets that a project keeps for the find window, as opaque bytes that begin with a
// FileSetHeader: "FileSet" of type 'KZPr' in a project's settings message, of type 'pref' in the
// settings file.
constexpr const char* kFileSetRecordName = "FileSet";

class KzFindWindow : public QoWindow {
 public:
  // Made hidden, and registered as the process's find window.
  KzFindWindow();
  ~KzFindWindow() override;
  // The find window, once it has finished its construction.
  static KzFindWindow* WaitForInstance();
  // Removes "Find", "FindFrame" and the global file sets from the settings file.
  static void RemoveStoredPrefs();

  void MessageReceived(QoMessage* message) override;
  void DispatchMessage(QoMessage* message, QoHandler* handler) override;
  bool QuitRequested() override;
  void WindowActivated(bool active) override;
  void Show() override;
  void Hide() override;

  // Entry points of the text windows, called with the caller's window locked. Those that find or
  // replace do nothing while a multi-file search runs; the queries take only "finddatalock".
  bool HasFindString();
  bool CanFindInOtherFiles();
  bool CanFindAgain();
  bool FindFromView(STEngine* view, bool forward);
  bool FindSelectionFromView(STEngine* view, const char* text, int32_t length, bool forward);
  bool ReplaceFromView(KzIDETextView* view);
  void ReplaceAndFindFromView(KzIDETextView* view, bool forward);
  void ReplaceAllFromView(KzIDETextView* view);

  // Called by the engine at the end of a multi-file run, with the window locked.
  void SearchDone(bool found);

  // For the window's own handlers and the file sets.
  void SetSearchText(const char* text, int32_t length, bool isFind);
  void SetMultiFile(bool on);
  void UpdateButtons();
  void ResetMultiFileSearch();
  void AddOtherFiles(QoMessage* message);
  void LoadFileSet(QoMenuItem* item);
  void WriteProjectFileSets();
  KzFindThing* Engine() { return engine_.get(); }
  KzSourceFileList* CombinedList() { return combined_.get(); }
  QoMenu* FileSetsMenu() { return fileSetsMenu_; }

 private:
  void BuildViews();
  void ReadStoredPrefs();
  void WriteStoredPrefs();
  void CopySettings();
  void SetTarget(bool post);
  void StartMultiFind();
  void BatchFindInTarget();
  void PostToTarget(uint32_t command);
  void TextWindowCommand(QoMessage* message);
  void AddRecentString(QoMenu* menu, bool isFind);
  void ToggleProjectFiles(uint32_t code);
  void MergeIntoCombinedList(KzSourceFileList* list);
  void RemoveFromCombinedList(KzSourceFileList* list, bool freeFiles);
  void RemoveSelectedFiles();
  void RefreshFileList();
  void ProjectOpened(QoWindow* project);
  void ProjectClosed();
  void ApplyExpansion();
  void ReadOptionBoxes();
  void CloseSaveWindow();
  void HandleFileSetMessage(QoMessage* message);
  void SetLowerHalfEnabled(bool enabled);
  bool FieldHasText(KzTextView* field) const;

  // The controls and the three menus.
  QoStringView* findLabel_ = nullptr;
  KzTextView* findField_ = nullptr;
  QoMenuBar* recentFinds_ = nullptr;
  QoStringView* replaceLabel_ = nullptr;
  KzTextView* replaceField_ = nullptr;
  QoMenuBar* recentReplaces_ = nullptr;
  QoCheckBox* batchBox_ = nullptr;
  QoCheckBox* wrapBox_ = nullptr;
  QoCheckBox* ignoreCaseBox_ = nullptr;
  QoCheckBox* entireWordBox_ = nullptr;
  QoCheckBox* regexpBox_ = nullptr;
  QoButton* findButton_ = nullptr;
  QoButton* replaceButton_ = nullptr;
  QoButton* replaceAndFindButton_ = nullptr;
  QoButton* replaceAllButton_ = nullptr;
  QoPictureButton* multiButton_ = nullptr;
  QoPictureButton* triangle_ = nullptr;
  QoStringView* multiLabel_ = nullptr;
  QoCheckBox* stopAtEOFBox_ = nullptr;
  QoCheckBox* sourcesBox_ = nullptr;
  QoCheckBox* systemHeadersBox_ = nullptr;
  QoCheckBox* projectHeadersBox_ = nullptr;
  QoCheckBox* otherBox_ = nullptr;
  QoButton* othersButton_ = nullptr;
  KzMultiFileListView* fileList_ = nullptr;
  QoScrollView* fileListFrame_ = nullptr;
  QoStringView* fileSetsLabel_ = nullptr;
  QoMenuBar* fileSetsBar_ = nullptr;
  QoMenu* recentFindsMenu_ = nullptr;
  QoMenu* recentReplacesMenu_ = nullptr;
  QoMenu* fileSetsMenu_ = nullptr;

  QoWindow* project_ = nullptr;  // the current project window
  // Under findDataLock_: the front text window and what the queries of text windows answer.
  QoWindow* target_ = nullptr;
  bool targetHasSelection_ = false;
  bool hasFindString_ = false;
  bool batchShown_ = false;
  bool multiFileShown_ = false;
  KzSaveFileSetWindow* saveWindow_ = nullptr;
  bool expanded_ = false;
  bool optionHeld_ = false;
  bool searching_ = false;
  bool useSources_ = false;
  bool useSystemHeaders_ = false;
  bool useProjectHeaders_ = false;
  std::unique_ptr<KzSourceFileList> sources_;
  std::unique_ptr<KzSourceFileList> systemHeaders_;
  std::unique_ptr<KzSourceFileList> projectHeaders_;
  std::unique_ptr<KzSourceFileList> others_;
  std::unique_ptr<KzSourceFileList> combined_;
  KzString findText_;
  KzString replaceText_;
  std::unique_ptr<KzFindThing> engine_;
  std::unique_ptr<KzFileSetList> fileSets_;
  QoLocker findDataLock_{"finddatalock"};
  bool ready_ = false;
  int32_t batchTries_ = 0;  // of a batch whose target was busy
  std::unique_ptr<FindSettings> settings_;
};
