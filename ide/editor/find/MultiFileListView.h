// The find window's list of the files that a multi-file search walks: one row per file, by name,
// and an arrow at the row of the file being searched, where the next run begins.
#pragma once

#include "ide/app/widgets/KzDLOGListView.h"

constexpr uint32_t kMarkRowClicked = FourCC("BLue");

class KzMultiFileListView : public KzDLOGListView {
 public:
  static constexpr float kNameLeft = 12;

  KzMultiFileListView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
  ~KzMultiFileListView() override;

  void AttachedToWindow() override;
  // A drag of files inside the list gives it the focus, so that a drop lands here.
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  // Opens the row's file through the application.
  void InvokeRow(int32_t row) override;
  void SetActive(bool active) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  // A click at the row's very left moves the arrow there.
  bool ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons) override;
  // The find window's lists own the files.
  void DeleteItem(void* item) override;

  // Moves the arrow to the row (the last one at most; -1 when the list is empty) and shows it.
  void MarkRow(int32_t row);
  int32_t MarkedRow() const { return markedRow_; }
  float FileRowHeight() const;

 private:
  void DrawArrow(int32_t row);

  int32_t markedRow_ = -1;
  rgb_color textColor_ = {0, 0, 0, 255};
};
