// "New Project": the window that lists the project stationery and "Empty Project", from which
// the user picks what the new project starts as.
#pragma once

#include "ide/app/application/Stationery.h"
#include "platform/interface/ListView.h"
#include "platform/interface/Window.h"

class QoButton;
class QoCheckBox;
class QoOutlineListView;

constexpr uint32_t kStationerySelected = FourCC("SelC");
constexpr uint32_t kStationeryInvoked = FourCC("RSel");

// One row of the list: a copy of a tree item.
class StationeryRow : public QoListItem {
 public:
  StationeryRow(const StationeryFolderItem& item, int32_t level);
  void DrawItem(QoView* owner, QoRect frame) override;
  // Whether a project can be made from the row.
  bool IsStationery() const { return hasProject || emptyProject; }
  void ApplyFont(QoView* owner);

  entry_ref ref;
  KzString name;
  bool emptyProject;
  bool hasProject;
  bool hasSubfolders;

 private:
  uint32_t fontCode_ = 0;
};

class KzNewProjectWindow : public QoWindow {
 public:
  KzNewProjectWindow();
  ~KzNewProjectWindow() override;

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void WindowActivated(bool active) override;

  // Asks the application to make a project from the row at "index", or else the selected one:
  // false when that is no stationery.
  bool CreateFromSelection(QoMessage* message);
  void FillStationeryList();
  // The rows of the items below `parent`, one level deeper than it.
  void AddStationeryRows(const StationeryFolderItem* parent, int32_t level);

 private:
  void BuildViews();

  QoOutlineListView* list_ = nullptr;
  QoCheckBox* createFolder_ = nullptr;
  QoButton* create_ = nullptr;
};
