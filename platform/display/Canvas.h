// Things to draw, and things to draw on. Coordinates are in the kit's pixels; a canvas for a
// high-density screen has several of its own to each.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/app/Geometry.h"
#include "platform/display/Typeface.h"

// The colour that leaves a hole in a bitmap. In every other colour alpha is ignored.
constexpr rgb_color QO_TRANSPARENT_COLOR = {255, 0, 255, 0};

enum drawing_mode {
  QO_OP_COPY,
  QO_OP_OVER,  // leaves what lies under a bitmap's transparent pixels
  QO_OP_INVERT,
  QO_OP_MIN,  // each component keeps the smaller value
  QO_OP_MAX,
  QO_OP_SELECT,  // swaps the high and the low colour
};

// Rows of 0xAARRGGBB, with the alpha multiplied in.
struct Pixels {
  Pixels() = default;
  Pixels(int32_t width, int32_t height, int32_t scale, uint32_t fill = 0)
      : width(width), height(height), scale(scale), data(size_t(width) * height, fill) {}

  uint32_t* Row(int32_t y) { return data.data() + size_t(y) * width; }
  const uint32_t* Row(int32_t y) const { return data.data() + size_t(y) * width; }

  // In the kit's pixels.
  QoRect Bounds() const { return {0, 0, float(width / scale - 1), float(height / scale - 1)}; }
  rgb_color ColorAt(QoPoint where) const;
  // Copies an area of `source`, which has the same scale and may be this.
  void Copy(const Pixels& source, QoRect from, QoPoint to);

  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;
  std::vector<uint32_t> data;
};

constexpr uint32_t Pixel_FromColor(rgb_color color) {
  if (color == QO_TRANSPARENT_COLOR) return 0;
  return 0xFF000000 | color.red << 16 | color.green << 8 | color.blue;
}

constexpr rgb_color Pixel_ToColor(uint32_t pixel) {
  if (pixel >> 24 < 0x80) return QO_TRANSPARENT_COLOR;
  return {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
}

struct RectShape {
  QoRect rect;
};

// The shapes from here on have smooth edges.
struct RoundRectShape {
  QoRect rect;
  float radius;
  bool filled;
};

struct PolygonShape {
  std::vector<QoPoint> points;
  bool filled;  // else an open line through the points
};

struct TextShape {
  Typeface face;
  QoPoint start;  // the letters stand on the row above this point
  std::string text;
};

struct ImageShape {
  std::shared_ptr<const Pixels> pixels;
  QoRect source;
  QoRect destination;
};

using Shape = std::variant<RectShape, RoundRectShape, PolygonShape, TextShape, ImageShape>;

struct Stroke {
  Shape shape;
  rgb_color color;
  rgb_color otherColor;  // for QO_OP_SELECT
  drawing_mode mode = QO_OP_COPY;
  float penSize = 1;

  // An area outside which nothing is drawn.
  QoRect Extent() const;
};

// Rectangles that don't overlap, in a canvas's coordinates.
using Clip = std::span<const QoRect>;

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Draws a stroke moved by `origin`.
  virtual void Draw(const Stroke& stroke, QoPoint origin, Clip clip) = 0;
};

class PixelCanvas : public Canvas {
 public:
  // Changes the size, keeping what fits. New pixels get `fill`.
  void Resize(QoRect bounds, int32_t scale, rgb_color fill);

  void Draw(const Stroke& stroke, QoPoint origin, Clip clip) override;

  const std::shared_ptr<Pixels>& Contents() const { return pixels_; }

 private:
  std::shared_ptr<Pixels> pixels_ = std::make_shared<Pixels>();
};
