#include "ide/app/widgets/KzFocusBox.h"

rgb_color ParentViewColor(QoView* view) {
  QoView* parent = view->Parent();
  return parent ? parent->ViewColor() : rgb_color{255, 255, 255, 255};
}

KzFocusBox::KzFocusBox(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags) {}

void KzFocusBox::AttachedToWindow() { SetPenSize(2); }

// The left and top edges move in so that the wide pen stays inside the bounds.
void KzFocusBox::Draw(QoRect) {
  QoRect frame = Bounds();
  const float inset = PenSize() - 1;
  frame.left += inset;
  frame.top += inset;
  StrokeRect(frame);
}
