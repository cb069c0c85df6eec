#include "ide/app/widgets/KzDLOGListView.h"

#include "ide/app/widgets/KzFocusBox.h"
#include "platform/interface/Window.h"

KzDLOGListView::KzDLOGListView(QoRect frame, const char* name, uint32_t resizingMode,
                               uint32_t flags)
    : KzListView(frame, name, resizingMode, flags) {}

void KzDLOGListView::SetFocusBox(KzFocusBox* box) {
  focusBox_ = box;
  boxHidden_ = false;
  if (box && box->Window()) TakeFocusBox();
}

void KzDLOGListView::AttachedToWindow() {
  KzListView::AttachedToWindow();
  if (focusBox_) TakeFocusBox();
}

// Remembers the box's colour, and hides the box while the list hasn't the focus. The list may
// join a window after the box, or join again: a box that is hidden already shows the colour behind
// it, not its own.
void KzDLOGListView::TakeFocusBox() {
  focusBox_->SetPenSize(2);
  ShowFocusBox(IsFocus());
}

void KzDLOGListView::ShowFocusBox(bool shown) {
  if (shown) {
    if (boxHidden_) focusBox_->SetHighColor(focusColor_);
  } else {
    if (!boxHidden_) focusColor_ = focusBox_->HighColor();
    focusBox_->SetHighColor(ParentViewColor(focusBox_));
  }
  boxHidden_ = !shown;
  focusBox_->Invalidate();
}

void KzDLOGListView::MakeFocus(bool focus) {
  const bool hadFocus = IsFocus();
  if (focusBox_ && focus != hadFocus) ShowFocusBox(focus);
  KzListView::MakeFocus(focus);
  if (focus && !hadFocus) Notify(kListFocusMessage);
}

void KzDLOGListView::SelectRow(int32_t row, bool extend, bool select) {
  KzListView::SelectRow(row, extend, select);
  Notify(kListSelectionMessage);
}

void KzDLOGListView::SelectRange(int32_t from, int32_t to, bool extend, bool select) {
  KzListView::SelectRange(from, to, extend, select);
  Notify(kListSelectionMessage);
}

void KzDLOGListView::DrawItem(int32_t, void* item, QoRect frame, QoRect) {
  MovePenTo(2, frame.bottom - Font().Height().descent);
  if (item) DrawString(static_cast<const char*>(item));
}

void KzDLOGListView::SetTarget(QoHandler* target) { target_ = target; }

void KzDLOGListView::Notify(uint32_t what) {
  if (!target_) return;
  QoLooper* looper = target_->Looper();
  if (!looper) return;
  QoMessage message(what);
  message.AddPointer("source", this);
  looper->PostMessage(&message, target_);
}
