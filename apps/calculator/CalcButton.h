// A key of the keypad: a bevelled button whose face is its low colour and whose outline is its high
// colour.
#pragma once

#include "platform/interface/Controls.h"

class CalcButton2 : public QoButton {
 public:
  CalcButton2(QoRect frame, const char* name, const char* label, QoMessage* message);

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void SetHighColor(rgb_color color) override;
  void SetLowColor(rgb_color color) override;

 private:
  // A colour as it shows, which on a disabled key is halfway to the face.
  rgb_color Shown(rgb_color color) const;
  void DrawBevel(QoRect rect, rgb_color topLeft, rgb_color bottomRight);
};
