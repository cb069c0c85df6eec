// A list for dialogs. It shows a focus box around itself while it has the keyboard focus, and
// tells a target when it gains the focus ('LFoc') and when its selection is set ('LSel'), each
// with the pointer "source" to the list.
#pragma once

#include "ide/app/widgets/KzListView.h"

class KzFocusBox;

constexpr uint32_t kListFocusMessage = FourCC("LFoc");
constexpr uint32_t kListSelectionMessage = FourCC("LSel");

class KzDLOGListView : public KzListView {
 public:
  KzDLOGListView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);

  // The box is a sibling in the same window; the list doesn't own it. It shows in its own high
  // colour while the list has the focus, and in the colour behind it otherwise.
  void SetFocusBox(KzFocusBox* box);

  void AttachedToWindow() override;
  void MakeFocus(bool focus = true) override;
  // Both notify, even when the selection stays as it was.
  void SelectRow(int32_t row, bool extend, bool select) override;
  void SelectRange(int32_t from, int32_t to, bool extend, bool select) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;

  virtual void SetTarget(QoHandler* target);

  // Posts a message of that code to the target, when it has a looper.
  void Notify(uint32_t what);

 private:
  void TakeFocusBox();
  // Gives the box its own colour, or the colour behind it.
  void ShowFocusBox(bool shown);

  KzFocusBox* focusBox_ = nullptr;
  rgb_color focusColor_;    // the box's own high colour, kept while it is hidden
  bool boxHidden_ = false;  // the box shows the colour behind it
  QoHandler* target_ = nullptr;
};
