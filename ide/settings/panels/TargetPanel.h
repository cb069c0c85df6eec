// The "Target" panel: the linker of a project and the table that pairs each kind of file with
// its make stage, its resources flag and the tool that builds it.
#pragma once

#include <vector>

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/widgets/KzDLOGListView.h"
#include "ide/settings/KzPreferencesView.h"

class KzTextControl;
class QoButton;
class QoList;
class QoMenu;
class QoMenuItem;

constexpr uint32_t kAddTargetRow = FourCC("AddT");
constexpr uint32_t kChangeTargetRow = FourCC("ChnT");
constexpr uint32_t kRemoveTargetRow = FourCC("RemT");
constexpr uint32_t kTargetFlagChosen = FourCC("FLgC");
constexpr uint32_t kTargetToolChosen = FourCC("TllC");

// Two rows are equal when all but the reserved byte are.
bool RowsEqual(const TargetRec& a, const TargetRec& b);
// Whether the rows have the same file type and extension.
bool RowsShareKey(const TargetRec& a, const TargetRec& b);
// Whether `a` sorts strictly before `b`: rows with a file type first, by type then extension;
// then the others, by extension.
bool RowSortsBefore(const TargetRec& a, const TargetRec& b);

// The table; it owns its rows, each a TargetRec made with new.
class KzTargetListView : public KzDLOGListView {
 public:
  explicit KzTargetListView(QoRect frame);
  ~KzTargetListView() override;

  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  void DeleteItem(void* item) override;

  TargetRec* RowAt(int32_t row) const { return static_cast<TargetRec*>(ItemAtRow(row)); }
  // The selected row's index, or -1.
  int32_t Selected() const;
  // A copy of the row goes where its order puts it.
  void InsertInOrder(const TargetRec& row);
  void DeleteAll();
};

class KzTargetView : public KzPreferencesView {
 public:
  KzTargetView(KzPreferencesWindow* owner, QoRect frame);
  ~KzTargetView() override;

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;

  void GetData(QoMessage* message, bool placeholderOnly) override;
  void SetData(QoMessage* message) override;
  void SavePrefs() override;
  void RevertPrefs() override;
  void FactorySettings() override;
  void ValueChanged() override;
  bool ProjectRequiresUpdate(int32_t query) override { return query == kRequiresRecompile; }
  const char* GetTitle() override { return "Target"; }
  int32_t GetTargets() override { return kTargetNewProjects | kTargetCurrentProject; }

  // Appends one item per name (char*), in the list's order, to the tool menu.
  void SetToolNames(const QoList* names);

  const Target& Current() const { return current; }
  KzTargetListView* List() const { return listView; }

 private:
  void ClearControls();
  TargetRec RowFromControls() const;
  void LoadSelectedRow();
  void UpdateButtons();
  void ChooseFlag(QoMenuItem* item);
  void ChooseLinker(QoMenuItem* item);
  void SyncLinkerMenu();
  void ReplaceRows(const std::vector<TargetRec>& rows);
  std::vector<TargetRec> TableRows() const;

  QoMenu* linkerMenu = nullptr;
  QoMenu* flagsMenu = nullptr;
  QoMenu* toolMenu = nullptr;
  KzTargetListView* listView = nullptr;
  KzTextControl* fileTypeText = nullptr;
  KzTextControl* extensionText = nullptr;
  QoButton* addButton = nullptr;
  QoButton* changeButton = nullptr;
  QoButton* removeButton = nullptr;
  std::vector<TargetRec> savedRows;
  TargetRec editRow{};
  Target current{};
  Target saved{};
};
