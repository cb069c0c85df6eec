// Points, rectangles and colours. A rectangle includes its edges: (0, 0, 9, 9) covers ten pixels
// each way, and its width is 9.
#pragma once

#include <cstdint>

// Does the arithmetic for layout and colour on small values that can be used in constant
// expressions. Points carry the offsets and rectangles are built on them: the forms that change a
// rectangle in place assign the result of the matching Copy form, so each rule is written once.
// Emptiness is a state of the rectangle, with an edge past its opposite, and intersection and
// union rely on it. Colours are mixed and compared channel by channel.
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

// The default edges, 0 and -1, make a new rectangle invalid, so it can start off a union without
// adding to the area.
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

  // Equal edges are valid, since a rectangle of width 0 still covers one pixel column.
  constexpr bool IsValid() const { return left <= right && top <= bottom; }
  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }

  constexpr QoPoint LeftTop() const { return {left, top}; }
  constexpr QoPoint RightTop() const { return {right, top}; }
  constexpr QoPoint LeftBottom() const { return {left, bottom}; }
  constexpr QoPoint RightBottom() const { return {right, bottom}; }
  constexpr QoPoint Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

  // Negative amounts enlarge the rectangle. Too large an inset makes it invalid: (0, 0, 9, 9)
  // inset by 5 gives (5, 5, 4, 4).
  constexpr QoRect InsetByCopy(float dx, float dy) const {
    return {left + dx, top + dy, right - dx, bottom - dy};
  }
  constexpr QoRect OffsetByCopy(QoPoint by) const { return {LeftTop() + by, RightBottom() + by}; }
  constexpr QoRect OffsetByCopy(float dx, float dy) const { return OffsetByCopy({dx, dy}); }
  // Moves by the difference between the corners, which keeps the size: (10, 10, 19, 19) taken to
  // (0, 0) moves by -10 and becomes (0, 0, 9, 9).
  constexpr QoRect OffsetToCopy(QoPoint leftTop) const { return OffsetByCopy(leftTop - LeftTop()); }
  constexpr QoRect OffsetToCopy(float x, float y) const { return OffsetToCopy({x, y}); }

  constexpr void InsetBy(float dx, float dy) { *this = InsetByCopy(dx, dy); }
  constexpr void OffsetBy(QoPoint by) { *this = OffsetByCopy(by); }
  constexpr void OffsetBy(float dx, float dy) { OffsetBy({dx, dy}); }
  constexpr void OffsetTo(QoPoint leftTop) { *this = OffsetToCopy(leftTop); }
  constexpr void OffsetTo(float x, float y) { OffsetTo({x, y}); }

  // Edges count as inside, but fractions beyond them don't: (0, 0, 9, 9) contains x = 9 and not x
  // = 9.5.
  constexpr bool Contains(QoPoint point) const {
    return left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
  }
  constexpr bool Contains(QoRect other) const {
    return Contains(other.LeftTop()) && Contains(other.RightBottom());
  }
  // Sharing an edge or a corner is enough: (0, 0, 9, 9) and (9, 9, 20, 20) have (9, 9, 9, 9) in
  // common, which is valid.
  constexpr bool Intersects(QoRect other) const { return (*this & other).IsValid(); }

  // What both cover; not valid when that is nothing.
  constexpr QoRect operator&(QoRect other) const {
    return {Max(left, other.left), Max(top, other.top), Min(right, other.right),
            Min(bottom, other.bottom)};
  }
  // The smallest rectangle that covers both.
  constexpr QoRect operator|(QoRect other) const {
    // An invalid side is left out, as its edges would distort the result. If both are invalid, the
    // result is `other`.
    if (!IsValid() || !other.IsValid()) return IsValid() ? *this : other;
    return {Min(left, other.left), Min(top, other.top), Max(right, other.right),
            Max(bottom, other.bottom)};
  }
  constexpr bool operator==(const QoRect&) const = default;

 private:
  static constexpr float Min(float a, float b) { return a < b ? a : b; }
  static constexpr float Max(float a, float b) { return a < b ? b : a; }
};

struct rgb_color {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;

  constexpr bool operator==(const rgb_color&) const = default;
};

// The colour `amount` (0 to 1) of the way from one colour to another.
constexpr rgb_color mix_color(rgb_color from, rgb_color to, float amount) {
  // Adding 0.5 before the cast, which truncates, rounds to the nearest value: halfway from 0 to
  // 255 is 127.5, which becomes 128. An amount outside 0 to 1 could leave the range of a byte. The
  // result takes the default alpha of 255, whatever the inputs have.
  auto mix = [amount](uint8_t a, uint8_t b) { return uint8_t(a + (b - a) * amount + 0.5f); };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

// How unlike two colours are; only for comparing.
constexpr int32_t color_distance(rgb_color a, rgb_color b) {
  // The sum is at most 3 * 255 * 255 = 195075, so it fits. Alpha doesn't count.
  auto square = [](int32_t difference) { return difference * difference; };
  return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue);
}
