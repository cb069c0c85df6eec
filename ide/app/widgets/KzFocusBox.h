// The frame that a dialog list shows around itself while it has the keyboard focus.
#pragma once

#include "platform/interface/View.h"

// The view colour of what the view stands on: its parent, or its window; white in neither.
rgb_color ParentViewColor(QoView* view);

// Strokes its bounds in its high colour, with a pen of 2.
class KzFocusBox : public QoView {
 public:
  KzFocusBox(QoRect frame, const char* name, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
             uint32_t flags = QO_WILL_DRAW);

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
};
