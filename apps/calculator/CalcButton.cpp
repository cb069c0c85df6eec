/*
 * Paints a keypad key from its colours and its value. The low colour gives the face and the bevel
 * tones, the high colour gives the outline, and a value other than off makes the key look pressed.
 * Draw works from back to front, so the outline and the label lie over the face and the bevels.
 * The colour setters hand the colour to the base class and ask for a redraw.
 */
#include "apps/calculator/CalcButton.h"

#include <utility>

namespace {

constexpr rgb_color kWhite = {255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0};
constexpr float kBevelWidth = 0.4;
constexpr float kBevelCorner = 1.5;

constexpr rgb_color Mean(rgb_color a, rgb_color b) { return mix_color(a, b, 0.5); }

}  // namespace

// The window handles the keyboard, so keys never take the focus.
CalcButton2::CalcButton2(QoRect frame, const char* name, const char* label, QoMessage* message)
    : QoButton(frame, name, label, message, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW) {}

void CalcButton2::AttachedToWindow() {
  QoButton::AttachedToWindow();
  const QoFont bold = QoFont::Bold();
  SetFont(&bold);
}

void CalcButton2::SetHighColor(rgb_color color) {
  QoButton::SetHighColor(color);
  Invalidate();
}

void CalcButton2::SetLowColor(rgb_color color) {
  QoButton::SetLowColor(color);
  Invalidate();
}

rgb_color CalcButton2::Shown(rgb_color color) const {
  return IsEnabled() ? color : Mean(color, LowColor());
}

void CalcButton2::DrawBevel(QoRect rect, rgb_color topLeft, rgb_color bottomRight) {
  // Light and dark trade places while the key is on, which makes it look pushed in.
  if (Value() != QO_CONTROL_OFF) std::swap(topLeft, bottomRight);
  const auto [left, top, right, bottom] = rect;
  const float cut = kBevelCorner;
  // The two open lines leave the top right and bottom left corners undrawn, where light would meet
  // dark.
  DrawShape(
      PolygonShape{{{left, bottom - cut}, {left, top + cut}, {left + cut, top}, {right - cut, top}},
                   false},
      Shown(topLeft), kBevelWidth);
  DrawShape(
      PolygonShape{
          {{right, top + cut}, {right, bottom - cut}, {right - cut, bottom}, {left + cut, bottom}},
          false},
      Shown(bottomRight), kBevelWidth);
}

void CalcButton2::Draw(QoRect) {
  // The corners show the parent's colour, which may have changed.
  if (ViewColor() != ColorBehind()) {
    SetViewColor(ColorBehind());
    DrawShape(RectShape{Bounds()}, ViewColor());
  }

  const rgb_color face = LowColor(), light = Mean(face, kWhite), dark = Mean(face, kBlack);
  DrawShape(RoundRectShape{Bounds(), Look::kCornerRadius, true}, face);
  // Two narrow bands, of which the outer one lies partly under the outline.
  const float outer = 0.5f, inner = outer + kBevelWidth;
  // This inner band uses tones halfway back to the face, so the bevel fades inwards.
  DrawBevel(Bounds().InsetByCopy(inner, inner), Mean(face, light), Mean(face, dark));
  DrawBevel(Bounds().InsetByCopy(outer, outer), light, dark);
  DrawShape(RoundRectShape{Bounds(), Look::kCornerRadius, false}, Shown(HighColor()));

  // The comparison gives 1 for a pressed key and 0 otherwise, so the label moves right and down
  // with the face.
  const float sink = Value() != QO_CONTROL_OFF;
  Look::DrawLabel(*this, Label(), Bounds().OffsetByCopy(sink, sink), Shown(Look::kText),
                  QO_ALIGN_CENTER);
}
