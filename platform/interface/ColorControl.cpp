// The palette has a column for each hue, from light at the top to dark, after two of greys.
#include <algorithm>
#include <cmath>
#include <ranges>

#include "platform/interface/Controls.h"

namespace {

constexpr int32_t kColumns = 32;
constexpr int32_t kRows = 8;
constexpr int32_t kGreyColumns = 2;
constexpr int32_t kPureRow = 4;
constexpr float kBorder = 2;
constexpr rgb_color kBlack = {0, 0, 0};

// Turn runs from 0 to 1 around the colour wheel. A component is full within a sixth of its peak
// and gone at a third; remainder measures the shorter way round. At 1/6 red and green are both
// full, which gives yellow.
rgb_color PureHue(float turn) {
  auto component = [turn](float peak) {
    const float distance = std::abs(std::remainder(turn - peak, 1.f));
    return uint8_t(std::lround(255 * std::clamp(2 - 6 * distance, 0.f, 1.f)));
  };
  return {component(0), component(1 / 3.f), component(2 / 3.f)};
}

// Cells count down each column in turn.
rgb_color CellColor(int32_t cell) {
  const int32_t column = cell / kRows, row = cell % kRows;
  // The 16 grey cells run on through both columns, from the field colour at cell 0 to black at
  // cell 15.
  if (column < kGreyColumns)
    return mix_color(Look::kField, kBlack, cell / (kGreyColumns * kRows - 1.f));
  const rgb_color hue = PureHue(float(column - kGreyColumns) / (kColumns - kGreyColumns));
  // Rows 0 to 4 hold 20, 40, 60, 80 and 100 percent of the hue, and rows 5 to 7 add 22, 44 and 66
  // percent black.
  return row <= kPureRow ? mix_color(Look::kField, hue, (row + 1.f) / (kPureRow + 1))
                         : mix_color(hue, kBlack, (row - kPureRow) * 0.22f);
}

QoRect FrameFor(QoPoint corner, float cellSize) {
  // A rectangle includes its last pixel, hence the 1 less. Cells of 8 give a right edge at 256 + 3
  // = 259, for 260 pixels.
  const float around = 2 * kBorder - 1;
  return {corner, corner + QoPoint(kColumns * cellSize + around, kRows * cellSize + around)};
}

}  // namespace

QoColorControl::QoColorControl(QoPoint corner, float cellSize, const char* name, QoMessage* message)
    : QoControl(FrameFor(corner, cellSize), name, nullptr, message), cellSize_(cellSize) {}

rgb_color QoColorControl::ValueAsColor() const {
  return {uint8_t(Value() >> 24), uint8_t(Value() >> 16), uint8_t(Value() >> 8)};
}

void QoColorControl::SetColor(rgb_color color) {
  // Packs red into the top byte, then green and blue, and leaves the lowest byte 0: {1, 2, 3}
  // becomes 0x01020300.
  SetValue(color.red << 24 | color.green << 16 | color.blue << 8);
}

QoRect QoColorControl::CellFrame(int32_t cell) const {
  const QoPoint corner(kBorder + cell / kRows * cellSize_, kBorder + cell % kRows * cellSize_);
  return {corner, corner + QoPoint(cellSize_ - 1, cellSize_ - 1)};
}

// The value may be a colour that the palette lacks, so the closest cell stands for it, the first
// one if several tie.
int32_t QoColorControl::NearestCell() const {
  return std::ranges::min(std::views::iota(0, kColumns * kRows), {}, [this](int32_t cell) {
    return color_distance(CellColor(cell), ValueAsColor());
  });
}

void QoColorControl::Draw(QoRect) {
  Look::DrawFieldBorder(*this, Bounds(), CurrentState());
  for (int32_t cell = 0; cell < kColumns * kRows; cell++) {
    const rgb_color color = CellColor(cell);
    DrawShape(RectShape{CellFrame(cell)}, IsEnabled() ? color : Look::Faded(color, ViewColor()));
  }
  if (!IsEnabled()) return;
  // Drawn after all the cells because the two rings reach over the neighbours. The middle shows
  // the exact value, not the cell's colour.
  const QoRect chosen = CellFrame(NearestCell());
  DrawShape(RoundRectShape{chosen.InsetByCopy(-2, -2), 3, true}, Look::kText);
  DrawShape(RoundRectShape{chosen.InsetByCopy(-1, -1), 2, true}, Look::kField);
  DrawShape(RectShape{chosen}, ValueAsColor());
}

void QoColorControl::Choose(int32_t column, int32_t row) {
  const rgb_color color =
      CellColor(std::clamp(column, 0, kColumns - 1) * kRows + std::clamp(row, 0, kRows - 1));
  // Moving within a cell changes nothing, so a drag sends one message for each new colour rather
  // than for each movement.
  if (color == ValueAsColor()) return;
  SetColor(color);
  Invoke();
}

void QoColorControl::MouseDown(QoPoint where) {
  if (!IsEnabled()) return;
  CaptureMouse();
  choosing_ = true;
  // Handles the press as a first movement, so a plain click chooses too. This works only with
  // choosing_ already set.
  MouseMoved(where, QO_INSIDE_VIEW, nullptr);
}

void QoColorControl::MouseMoved(QoPoint where, uint32_t, const QoMessage*) {
  // The conversion to whole numbers drops the fraction: with cells of 8, x = 27 gives 25 / 8,
  // column 3.
  if (choosing_) Choose((where.x - kBorder) / cellSize_, (where.y - kBorder) / cellSize_);
}

void QoColorControl::KeyDown(const char* bytes, int32_t numBytes) {
  // Steps start from the nearest cell, so the first arrow key also brings a colour from outside
  // the palette into it.
  const int32_t column = NearestCell() / kRows, row = NearestCell() % kRows;
  switch (bytes[0]) {
    case QO_LEFT_ARROW: return Choose(column - 1, row);
    case QO_RIGHT_ARROW: return Choose(column + 1, row);
    case QO_UP_ARROW: return Choose(column, row - 1);
    case QO_DOWN_ARROW: return Choose(column, row + 1);
    default: return QoView::KeyDown(bytes, numBytes);
  }
}
