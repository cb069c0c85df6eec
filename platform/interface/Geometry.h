// Points, rectangles and colours. A coordinate names a pixel, and a rectangle includes all four of
// its edges: (0, 0, 0, 0) covers one pixel and has a width of 0.
#pragma once

#include <cstdint>

struct QoPoint {
  float x = 0;
  float y = 0;

  constexpr QoPoint() = default;
  constexpr QoPoint(float x, float y) : x(x), y(y) {}

  constexpr QoPoint operator+(QoPoint other) const { return {x + other.x, y + other.y}; }
  constexpr QoPoint operator-(QoPoint other) const { return {x - other.x, y - other.y}; }
  constexpr QoPoint operator-() const { return {-x, -y}; }
  constexpr QoPoint& operator+=(QoPoint other) { return *this = *this + other; }
  constexpr QoPoint& operator-=(QoPoint other) { return *this = *this - other; }
  constexpr bool operator==(const QoPoint&) const = default;
};

// The default is not valid, with right and bottom one less than left and top, so it covers no
// pixel.
struct QoRect {
  float left = 0;
  float top = 0;
  float right = -1;
  float bottom = -1;

  constexpr QoRect() = default;
  constexpr QoRect(float left, float top, float right, float bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  constexpr QoRect(QoPoint leftTop, QoPoint rightBottom)
      : QoRect(leftTop.x, leftTop.y, rightBottom.x, rightBottom.y) {}

  constexpr void Set(float l, float t, float r, float b) { *this = {l, t, r, b}; }

  // Equal edges are valid, since they still cover one pixel.
  constexpr bool IsValid() const { return left <= right && top <= bottom; }
  // One less than the number of pixels: from 2 to 5 the width is 3, but four columns are covered.
  // Code that needs a pixel count adds 1.
  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }
  constexpr QoPoint LeftTop() const { return {left, top}; }
  constexpr QoPoint RightTop() const { return {right, top}; }
  constexpr QoPoint LeftBottom() const { return {left, bottom}; }
  constexpr QoPoint RightBottom() const { return {right, bottom}; }
  // May fall between pixels: 0 to 15 gives 7.5.
  constexpr QoPoint Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

  // Negative amounts make it larger. Nothing stops the edges from crossing: (0, 0, 3, 3) inset by
  // 2 gives (2, 2, 1, 1), which is not valid.
  constexpr QoRect InsetByCopy(float dx, float dy) const {
    return {left + dx, top + dy, right - dx, bottom - dy};
  }
  constexpr QoRect OffsetByCopy(QoPoint delta) const {
    return {LeftTop() + delta, RightBottom() + delta};
  }
  constexpr QoRect OffsetByCopy(float dx, float dy) const { return OffsetByCopy({dx, dy}); }
  // Moves by the distance from the present corner, so the size stays: (10, 10, 14, 12) taken to
  // (0, 0) becomes (0, 0, 4, 2).
  constexpr QoRect OffsetToCopy(QoPoint where) const { return OffsetByCopy(where - LeftTop()); }
  constexpr void InsetBy(float dx, float dy) { *this = InsetByCopy(dx, dy); }
  constexpr void OffsetBy(QoPoint delta) { *this = OffsetByCopy(delta); }
  constexpr void OffsetBy(float dx, float dy) { OffsetBy({dx, dy}); }
  constexpr void OffsetTo(QoPoint where) { *this = OffsetToCopy(where); }
  constexpr void OffsetTo(float x, float y) { OffsetTo({x, y}); }

  // The part that two rectangles share; not valid when there is none.
  constexpr QoRect operator&(QoRect other) const {
    // Rectangles that touch in a shared edge do overlap: (0, 0, 5, 5) and (5, 5, 9, 9) share the
    // pixel (5, 5, 5, 5). With (0, 0, 4, 4) instead, the result is (5, 5, 4, 4), which is not
    // valid, and that is what Intersects tests.
    return {Greater(left, other.left), Greater(top, other.top), Lesser(right, other.right),
            Lesser(bottom, other.bottom)};
  }
  // The smallest rectangle that holds both.
  constexpr QoRect operator|(QoRect other) const {
    // A rectangle that isn't valid adds nothing, so a union can be gathered starting from a
    // default QoRect. Without this, the default with (5, 5, 9, 9) would give (0, 0, 9, 9).
    if (!IsValid() || !other.IsValid()) return IsValid() ? *this : other;
    return {Lesser(left, other.left), Lesser(top, other.top), Greater(right, other.right),
            Greater(bottom, other.bottom)};
  }

  constexpr bool Intersects(QoRect other) const { return (*this & other).IsValid(); }
  // The point is tested as a rectangle of one pixel, so points on the edges are inside. One at x
  // 5.5 is outside a rectangle whose right is 5.
  constexpr bool Contains(QoPoint point) const { return Contains(QoRect(point, point)); }
  constexpr bool Contains(QoRect other) const {
    return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
  }
  constexpr bool operator==(const QoRect&) const = default;

 private:
  static constexpr float Lesser(float a, float b) { return a < b ? a : b; }
  static constexpr float Greater(float a, float b) { return a > b ? a : b; }
};

// Alpha defaults to 255, so a colour written with three values is opaque.
struct rgb_color {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;

  constexpr bool operator==(const rgb_color&) const = default;
};

// The colour `amount` (0 to 1) of the way from one colour to another.
constexpr rgb_color mix_color(rgb_color from, rgb_color to, float amount) {
  // The difference is an int and may be negative. The cast cuts off the fraction, so 0.5 is added
  // to round: from 0 to 255 at 0.5 gives 128. An amount outside 0 to 1 can leave the range of
  // uint8_t.
  auto mix = [amount](uint8_t a, uint8_t b) { return uint8_t(a + (b - a) * amount + 0.5f); };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
          mix(from.alpha, to.alpha)};
}
