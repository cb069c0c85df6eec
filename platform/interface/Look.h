// The colours and the shapes that all of the kit's controls share. Edges are mixed from the colour
// behind a control, so that it suits whatever a program puts it on.
#pragma once

#include "platform/interface/View.h"

namespace Look {

constexpr rgb_color kPanel = {242, 242, 244};
constexpr rgb_color kField = {255, 255, 255};
constexpr rgb_color kText = {28, 30, 34};
constexpr rgb_color kAccent = {42, 112, 224};
constexpr rgb_color kOnAccent = {255, 255, 255};
constexpr rgb_color kSelection = {190, 215, 252};
constexpr rgb_color kInactiveSelection = {220, 222, 227};

constexpr float kCornerRadius = 4;

struct State {
  bool enabled = true;
  bool focused = false;
  bool pressed = false;
  bool hovered = false;
  bool accented = false;  // the default button, or a box that is ticked
};

enum class Direction { Down, Up, Right };

// A background, darkened by an amount from 0 to 1.
constexpr rgb_color Shade(rgb_color color, float amount) { return mix_color(color, kText, amount); }
constexpr rgb_color Edge(rgb_color behind) { return Shade(behind, 0.24f); }
constexpr rgb_color Hairline(rgb_color behind) { return Shade(behind, 0.12f); }
// A colour as it looks on something disabled.
constexpr rgb_color Faded(rgb_color color, rgb_color behind) {
  return mix_color(color, behind, 0.58f);
}

// The face of a button or a box, with its edge. Returns the colour for what is drawn on it.
rgb_color DrawFace(QoView& view, QoRect rect, State state, float radius = kCornerRadius);
// The two pixels of border around a text or a list.
void DrawFieldBorder(QoView& view, QoRect rect, State state);

// The baseline that centres the view's text between the top and the bottom of a rectangle.
float Baseline(const QoView& view, QoRect rect);
// One line of text, shortened if it doesn't fit.
void DrawLabel(QoView& view, std::string_view text, QoRect rect, rgb_color color,
               alignment align = QO_ALIGN_LEFT);

void DrawChevron(QoView& view, QoPoint center, Direction direction, rgb_color color);
void DrawCheckMark(QoView& view, QoPoint center, rgb_color color);

// Whether a view has the focus in the active window.
bool ShowsFocus(const QoView& view);

}  // namespace Look
