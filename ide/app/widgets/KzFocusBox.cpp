#include "ide/app/widgets/KzFocusBox.h"

// A view added to the window itself stands on the window's own view, whose colour this is too.
rgb_color ParentViewColor(QoView* view) { return view->ColorBehind(); }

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
