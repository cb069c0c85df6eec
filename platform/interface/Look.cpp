/*
 * Draws the shared parts of controls: faces, labels, chevrons and check marks. Colours are passed
 * with the shapes and don't come from the view's high and low colours. DrawFace works them out
 * from the state and the view's background, and returns the one for content drawn on top, which
 * suits DrawLabel and the marks. DrawLabel shortens the text to fit and places it with Baseline.
 */
#include "platform/interface/Look.h"

#include <cmath>

#include "platform/interface/Window.h"

namespace Look {

rgb_color DrawFace(QoView& view, QoRect rect, State state, float radius) {
  const rgb_color behind = view.ViewColor();
  rgb_color face = state.accented ? kAccent : kField;
  rgb_color edge = state.accented ? Shade(kAccent, 0.15f) : Edge(behind);
  rgb_color content = state.accented ? kOnAccent : kText;
  // A disabled control ignores pressed and hovered, and pressed goes before hovered.
  if (!state.enabled) {
    face = Faded(face, behind);
    edge = Faded(edge, behind);
    content = state.accented ? behind : Faded(content, behind);
  } else if (state.pressed || state.hovered) {
    face = Shade(face, state.pressed ? 0.18f : 0.05f);
  }

  // The edge is the whole shape in the edge colour, with a smaller face laid over it so that 1 or
  // 2 pixels still show. The order matters, and the inner radius shrinks by the border so that the
  // corners stay parallel.
  view.DrawShape(RoundRectShape{rect, radius, true}, state.focused ? kAccent : edge);
  const float border = state.focused ? 2 : 1;
  view.DrawShape(RoundRectShape{rect.InsetByCopy(border, border), radius - border, true}, face);
  // On a face of the accent colour the focus is a light ring inside the edge.
  if (state.focused && state.accented) {
    view.DrawShape(RoundRectShape{rect.InsetByCopy(1, 1), radius - 1, false}, kOnAccent);
  }
  return content;
}

void DrawFieldBorder(QoView& view, QoRect rect, State state) {
  DrawFace(view, rect, {.enabled = state.enabled, .focused = state.focused});
}

float Baseline(const QoView& view, QoRect rect) {
  constexpr float kCapitalHeight = 0.73f;  // of the size
  // Centres the capitals, not the full line height: a rect from 0 to 19 with size 12 gives (20 +
  // 8.76) / 2, rounded to 14.
  return std::round(rect.top + (rect.Height() + 1 + view.Font().Size() * kCapitalHeight) / 2);
}

void DrawLabel(QoView& view, std::string_view text, QoRect rect, rgb_color color, alignment align) {
  const std::string shown = view.Font().Truncated(text, rect.Width() + 1);
  // Measured on the shortened text; the 1 turns the rect's width into a count of pixels.
  const float spare = rect.Width() + 1 - view.StringWidth(shown);
  const float indent = align == QO_ALIGN_LEFT ? 0 : align == QO_ALIGN_RIGHT ? spare : spare / 2;
  const QoPoint start(rect.left + std::round(indent), Baseline(view, rect));
  view.DrawShape(TextShape{view.Font().Face(), start, shown}, color);
}

void DrawChevron(QoView& view, QoPoint center, Direction direction, rgb_color color) {
  // Points down, around the origin. Up negates the points and Right swaps x and y, so the tip (0,
  // 1.5) becomes (1.5, 0). The center is added last because both turns work about the origin.
  std::vector<QoPoint> points = {{-3, -1.5}, {0, 1.5}, {3, -1.5}};
  for (QoPoint& point : points) {
    if (direction == Direction::Up) point = -point;
    if (direction == Direction::Right) point = {point.y, point.x};
    point += center;
  }
  view.DrawShape(PolygonShape{points, false}, color, 1.4f);
}

void DrawCheckMark(QoView& view, QoPoint center, rgb_color color) {
  const std::vector<QoPoint> points = {center + QoPoint(-3.2, 0.2), center + QoPoint(-1, 2.4),
                                       center + QoPoint(3.2, -2.4)};
  view.DrawShape(PolygonShape{points, false}, color, 1.6f);
}

// The window is asked only when the view has the focus.
bool ShowsFocus(const QoView& view) { return view.IsFocus() && view.Window()->IsActive(); }

}  // namespace Look
