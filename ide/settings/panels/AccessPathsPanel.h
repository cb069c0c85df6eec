// The "Access Paths" panel: the ordered folders in which the tools look for the project's and the
// system's headers and libraries, and the option that treats #include <...> as #include "...".
#pragma once

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/KzList.h"
#include "ide/app/widgets/KzDLOGListView.h"
#include "ide/settings/KzPreferencesView.h"

class QoButton;
class QoCheckBox;
class QoRadioButton;
struct entry_ref;

constexpr uint32_t kAddDefaultAccessPath = FourCC("ADAp");
constexpr uint32_t kAddAccessPath = FourCC("AApt");
constexpr uint32_t kChangeAccessPath = FourCC("CApt");
constexpr uint32_t kRemoveAccessPath = FourCC("RApt");
constexpr uint32_t kAccessPathToggled = FourCC("ValC");
constexpr uint32_t kAccessPathDragged = FourCC("DrPt");
constexpr uint32_t kIncludesOptionChanged = FourCC("CBCh");
constexpr uint32_t kPathKindChosen = FourCC("RBCl");

// A list of access paths; it owns its rows, each an AccessPathData made with new.
class KzAccessPathListView : public KzDLOGListView {
 public:
  KzAccessPathListView(QoRect frame, const char* name);
  ~KzAccessPathListView() override;

  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  bool ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons) override;
  void StartDrag(QoPoint where, int32_t row) override;
  void DeleteItem(void* item) override;

  AccessPathData* PathAt(int32_t row) const { return static_cast<AccessPathData*>(ItemAtRow(row)); }
  int32_t Selected() const;
  // Whether a row has this text, whatever its kind.
  bool HoldsText(const char* path) const;
};

class KzAccessPathsView : public KzPreferencesView {
 public:
  KzAccessPathsView(KzPreferencesWindow* owner, QoRect frame);
  ~KzAccessPathsView() override;

  void MessageReceived(QoMessage* message) override;
  void AttachedToWindow() override;
  void WillHide() override;
  void SavePrefs() override;
  void RevertPrefs() override;
  void FactorySettings() override;
  void GetData(QoMessage* message, bool placeholderOnly) override;
  void SetData(QoMessage* message) override;
  const char* GetTitle() override { return "Access Paths"; }
  int32_t GetTargets() override { return kTargetNewProjects | kTargetCurrentProject; }
  void ValueChanged() override;
  void UpdateValues() override;
  virtual bool HandleDrop(QoMessage* message);

  KzAccessPathListView* ProjectList() const { return projectList; }
  KzAccessPathListView* SystemList() const { return systemList; }
  const AccessPathsPrefs& Current() const { return currentPrefs; }

 private:
  // The list with the window's focus, or null.
  KzAccessPathListView* FocusedList() const;
  void UpdateButtons();
  void AddDefault();
  void AskForFolder(bool change);
  void Remove();
  void AddFolders(QoMessage* message);
  // The record for a folder by newKind; false when it was passed over.
  bool MakePathForKind(const entry_ref* folder, AccessPathData* out);
  void ClosePanel();
  void Refill(KzAccessPathListView* list, const KzList<AccessPathData*>& from);
  void Forget(KzList<AccessPathData*>* saved);
  void Keep(KzList<AccessPathData*>* saved, const KzAccessPathListView* list);

  AccessPathsPrefs savedPrefs{};
  AccessPathsPrefs currentPrefs{};
  QoCheckBox* includer = nullptr;
  QoButton* addDefaultButton = nullptr;
  QoButton* addButton = nullptr;
  QoButton* changeButton = nullptr;
  QoButton* removeButton = nullptr;
  QoRadioButton* kindButtons[3] = {};
  KzAccessPathListView* projectList = nullptr;
  KzAccessPathListView* systemList = nullptr;
  KzList<AccessPathData*> savedProjectPaths{20};
  KzList<AccessPathData*> savedSystemPaths{20};
  int32_t panelMode = 0;
  int32_t newKind = 0;
  int32_t changeRow = -1;
  // The list that changeRow belongs to; null when no change is waiting.
  KzAccessPathListView* changeList = nullptr;
};
