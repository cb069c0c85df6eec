// The "Key Bindings" panel: every built-in command by group with its primary and alternate key
// strokes, the four prefix keys and their time-out, and the import and export of a whole set as a
// key-binding file. It edits a copy of the application's set, which the settings window stores as
// the record "KBind"; a command is rebound in the Change Binding dialog.
#pragma once

#include <memory>
#include <vector>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/support/KzString.h"
#include "ide/app/widgets/KzTriangleListView.h"
#include "ide/settings/KzPreferencesView.h"

class KzBindingWindow;
class KzKeyBindingManager;
class KzTextControl;
class QoFilePanel;
class QoTextView;

constexpr uint32_t kImportBindingsButton = 13000;
constexpr uint32_t kExportBindingsButton = 13001;
// The file type of key-binding files.
constexpr const char* kKeyBindingsFileType = "application/x-kz-keybindings";

// The rows of the list. A row draws itself; a binding row also stores a binding edited for it.
class ListRowData {
 public:
  explicit ListRowData(const char* name) : name(name) {}
  virtual ~ListRowData() = default;
  // The name at the pen position.
  virtual void Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings);

  KzString name;
};

class GroupRowData : public ListRowData {
 public:
  using ListRowData::ListRowData;
  // The name in the bold font.
  void Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings) override;
};

class BindingRowData : public ListRowData {
 public:
  BindingRowData(const char* name, const BindInfo& bindInfo, int32_t context)
      : ListRowData(name), bindInfo(bindInfo), context(context) {}
  // The name, then the primary and the alternate key.
  void Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings) override;
  // Stores the binding in the row and in the set, under the row's context.
  virtual void Apply(const BindInfo& info, KzKeyBindingManager* bindings);

  BindInfo bindInfo;
  int32_t context;
};

// A prefix key's row: its command is 0, its context 1.
class PrefixRowData : public BindingRowData {
 public:
  PrefixRowData(const char* name, const KeyBinding& key, int32_t prefixSlot);
  void Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings) override;
  // Stores the primary key, without a prefix, as the set's prefix key of the row's slot.
  void Apply(const BindInfo& info, KzKeyBindingManager* bindings) override;

  int32_t prefixSlot;
};

class KzKeyBindingsListView : public KzTriangleListView {
 public:
  KzKeyBindingsListView(QoRect frame, const char* name, QoHandler* target);

  // Adds the command table's groups, each collapsed, with a row for each command, the keys taken
  // from the application's set.
  void BuildRows();
  void SetBindings(KzKeyBindingManager* set) { bindings = set; }
  // Every binding row takes the set's keys.
  void RefreshFromBindings(KzKeyBindingManager* set);
  // The row last sent to the dialog stores the binding, in the row's own context; when the
  // binding is another row's, that row does.
  virtual void UpdateEditedRow(int32_t context, const BindInfo& bindInfo, KzKeyBindingManager* set);

  void InvokeRow(int32_t row) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;

  // The row of the record at an index of the list, or null.
  ListRowData* RowData(int32_t index) const { return static_cast<ListRowData*>(ItemAt(index)); }
  // The row that a binding from the dialog is for, or null.
  BindingRowData* EditedRow(int32_t context, const BindInfo& info) const;
  int32_t FirstPrefixItem() const { return firstPrefixItem; }

 private:
  ListRowData* MakeRow(int32_t command, const char* name, int32_t group, int32_t position);
  // Whether the binding is for the row at that index.
  bool IsRowOf(int32_t index, int32_t context, const BindInfo& info) const;
  ListRowData* Adopt(std::unique_ptr<ListRowData> row);

  QoHandler* target;
  KzKeyBindingManager* bindings = nullptr;
  int32_t editedItem = -1;
  int32_t firstPrefixItem = -1;
  std::vector<std::unique_ptr<ListRowData>> rows;
};

class KzKeyBindingView : public KzPreferencesView {
 public:
  KzKeyBindingView(KzPreferencesWindow* owner, QoRect frame);
  ~KzKeyBindingView() override;

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void WillHide() override;
  void SavePrefs() override;
  void RevertPrefs() override;
  void FactorySettings() override;
  void GetData(QoMessage* message, bool placeholderOnly) override;
  void SetData(QoMessage* message) override;
  const char* GetTitle() override { return "Key Bindings"; }
  int32_t GetTargets() override { return kTargetNewProjects; }
  bool ProjectRequiresUpdate(int32_t) override { return false; }
  void ValueChanged() override;
  void UpdateValues() override;

  KzKeyBindingsListView* ListView() const { return listView; }
  KzKeyBindingManager* EditedBindings() const { return editedBindings.get(); }
  KzBindingWindow* BindingWindow() const { return bindingWindow; }

 private:
  void OpenBindingWindow(QoMessage* message);
  void AssignBinding(QoMessage* message);
  // Whether a prefix row's key, typed alone, already gives a command; `other` receives it.
  bool PrefixKeyConflicts(const BindInfo& info, int32_t* other) const;
  void CloseBindingWindow();
  void TimeoutChanged();
  void ShowImportPanel();
  void ShowExportPanel();
  void Import(QoMessage* message);
  void Export(QoMessage* message);
  void DeleteFilePanels();

  KzKeyBindingsListView* listView = nullptr;
  QoTextView* timeoutTextView = nullptr;
  KzTextControl* timeoutControl = nullptr;
  KzBindingWindow* bindingWindow = nullptr;
  std::unique_ptr<KzKeyBindingManager> editedBindings;
  std::unique_ptr<KzKeyBindingManager> savedBindings;
  std::unique_ptr<QoFilePanel> importPanel;
  std::unique_ptr<QoFilePanel> exportPanel;
};
