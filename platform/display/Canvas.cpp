// Rectangles, by far the commonest shape, are filled here; Qt's painter draws the rest.
#include "platform/display/Canvas.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstring>

#include "platform/display/QtSupport.h"

namespace {

constexpr uint32_t kColorBits = 0x00FFFFFF;

QColor ToQt(rgb_color color) { return {color.red, color.green, color.blue}; }

// The centre of a pixel, where a line through it runs.
QPointF CenterOf(QoPoint point) { return {point.x + 0.5, point.y + 0.5}; }

// Position and size are scaled apart, because QRect's right edge is the last pixel inside. An area
// 3 wide at x 1 becomes with scale 2 one 6 wide at x 2, which is columns 2 to 7.
QRect DeviceRect(QoRect rect, int32_t scale) {
  const QRect whole = ::ToQt(rect);
  return {whole.topLeft() * scale, whole.size() * scale};
}

template <typename Choose>
uint32_t ByComponent(uint32_t a, uint32_t b, Choose choose) {
  uint32_t result = 0;
  // The masked bytes are compared where they stand, and the loop ends when the shift pushes the
  // mask out of the 32 bits. The minimum of 0xFF204060 and 0xFF502010 is 0xFF202010.
  for (uint32_t mask = 0xFF; mask; mask <<= 8) result |= choose(a & mask, b & mask);
  return result;
}

void FillRow(std::span<uint32_t> row, const Stroke& stroke) {
  const uint32_t color = Pixel_FromColor(stroke.color);
  const uint32_t other = Pixel_FromColor(stroke.otherColor);
  auto change = [row](auto rule) { std::ranges::transform(row, row.begin(), rule); };
  switch (stroke.mode) {
    case QO_OP_COPY:
    case QO_OP_OVER: std::ranges::fill(row, color); break;
    // Alpha is left alone: 0xFF102030 becomes 0xFFEFDFCF, and a second time brings it back.
    case QO_OP_INVERT: change([](uint32_t p) { return p ^ kColorBits; }); break;
    case QO_OP_MIN:
      change([=](uint32_t p) { return ByComponent(p, color, std::ranges::min); });
      break;
    case QO_OP_MAX:
      change([=](uint32_t p) { return ByComponent(p, color, std::ranges::max); });
      break;
    case QO_OP_SELECT:
      change([=](uint32_t p) { return p == color ? other : p == other ? color : p; });
      break;
  }
}

void FillRect(Pixels& pixels, QoRect rect, const Stroke& stroke) {
  // Clipping comes before scaling and keeps Row inside the data. Without pixels the bounds are 0,
  // 0, -1, -1, and nothing is left to fill.
  rect = rect & pixels.Bounds();
  if (!rect.IsValid()) return;
  const QRect area = DeviceRect(rect, pixels.scale);
  for (int y = area.top(); y <= area.bottom(); y++) {
    FillRow({pixels.Row(y) + area.left(), size_t(area.width())}, stroke);
  }
}

void ApplyMode(QPainter& painter, drawing_mode mode) {
  if (mode == QO_OP_MIN) painter.setCompositionMode(QPainter::CompositionMode_Darken);
  if (mode == QO_OP_MAX) painter.setCompositionMode(QPainter::CompositionMode_Lighten);
  // The difference from white is the inverse, which is why ShapePainter paints in white in this
  // mode.
  if (mode == QO_OP_INVERT) painter.setCompositionMode(QPainter::CompositionMode_Difference);
}

class ShapePainter {
 public:
  ShapePainter(QPainter& painter, const Stroke& stroke)
      : painter_(painter),
        stroke_(stroke),
        color_(stroke.mode == QO_OP_INVERT ? Qt::white : ToQt(stroke.color)) {}

  void operator()(const RectShape& shape) { painter_.fillRect(::ToQt(shape.rect), color_); }

  void operator()(const RoundRectShape& shape) {
    // A pen draws half its width to each side, so the path moves inward to keep the outline inside
    // the rectangle. With a pen of 2 and a radius of 8 the path has radius 7, and the outer edge
    // 8.
    const qreal inset = shape.filled ? 0 : stroke_.penSize / 2;
    const qreal radius = std::max(0.0, shape.radius - inset);
    Prepare(shape.filled);
    painter_.drawRoundedRect(QRectF(::ToQt(shape.rect)).adjusted(inset, inset, -inset, -inset),
                             radius, radius);
  }

  void operator()(const PolygonShape& shape) {
    QPolygonF points;
    for (QoPoint point : shape.points) points.append(CenterOf(point));
    Prepare(shape.filled);
    if (shape.filled) {
      painter_.drawPolygon(points);
    } else {
      painter_.drawPolyline(points);
    }
  }

  void operator()(const TextShape& shape) {
    painter_.setPen(color_);
    QtFonts_Draw(painter_, shape.face, {shape.start.x, std::round(shape.start.y)}, shape.text);
  }

  void operator()(const ImageShape& shape) {
    const Pixels& pixels = *shape.pixels;
    const QImage image(reinterpret_cast<const uchar*>(pixels.data.data()), pixels.width,
                       pixels.height, QImage::Format_ARGB32_Premultiplied);
    // Drawing the image leaves what is under its transparent pixels, so copying first puts white
    // there.
    if (stroke_.mode == QO_OP_COPY) painter_.fillRect(::ToQt(shape.destination), Qt::white);
    painter_.drawImage(::ToQt(shape.destination), image, DeviceRect(shape.source, pixels.scale));
  }

 private:
  void Prepare(bool filled) {
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setBrush(filled ? QBrush(color_) : QBrush());
    painter_.setPen(
        filled ? QPen(Qt::NoPen)
               : QPen(color_, stroke_.penSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }

  QPainter& painter_;
  const Stroke& stroke_;
  QColor color_;
};

struct ShapeExtent {
  float penSize;

  QoRect operator()(const RectShape& shape) const { return shape.rect; }
  QoRect operator()(const RoundRectShape& shape) const { return shape.rect; }
  QoRect operator()(const ImageShape& shape) const { return shape.destination; }

  QoRect operator()(const PolygonShape& shape) const {
    QoRect extent;
    for (QoPoint point : shape.points) extent = extent | QoRect(point, point);
    return extent.InsetByCopy(-penSize, -penSize);
  }

  // Accents and slanted letters reach outside the font's box.
  QoRect operator()(const TextShape& shape) const {
    const QoPoint end = shape.start + QoPoint(Typeface_Width(shape.face, shape.text), 0);
    // Negative insets widen: text of size 12 gets 12 more on the left and right, and 18 above and
    // below.
    return QoRect(shape.start, end).InsetByCopy(-shape.face.size, -1.5f * shape.face.size);
  }
};

}  // namespace

QoRect Stroke::Extent() const { return std::visit(ShapeExtent{penSize}, shape); }

rgb_color Pixels::ColorAt(QoPoint where) const {
  if (!Bounds().Contains(where)) return QO_TRANSPARENT_COLOR;
  return Pixel_ToColor(Row(int32_t(where.y) * scale)[int32_t(where.x) * scale]);
}

void Pixels::Copy(const Pixels& source, QoRect from, QoPoint to) {
  const QoPoint shift = to - from.LeftTop();
  // This canvas's bounds, moved back by the shift, limit the source. Moving columns 0 to 9 by 5
  // within a width of 10 leaves 0 to 4, which land on 5 to 9.
  from = from & source.Bounds() & Bounds().OffsetByCopy(-shift);
  if (!from.IsValid()) return;
  const QRect read = DeviceRect(from, scale);
  const QPoint write = DeviceRect(from.OffsetByCopy(shift), scale).topLeft();
  for (int i = 0; i < read.height(); i++) {
    // When rows move down within the same pixels, the last goes first, or it would be overwritten
    // before it is read. memmove takes care of overlap within a row.
    const int row = shift.y > 0 ? read.height() - 1 - i : i;
    std::memmove(Row(write.y() + row) + write.x(), source.Row(read.top() + row) + read.left(),
                 read.width() * sizeof(uint32_t));
  }
}

void PixelCanvas::Resize(QoRect bounds, int32_t scale, rgb_color fill) {
  // A rectangle that isn't valid could give a negative size, which would become a huge count in
  // Pixels.
  const QSize size = DeviceRect(bounds, scale).size().expandedTo({0, 0});
  auto resized =
      std::make_shared<Pixels>(size.width(), size.height(), scale, Pixel_FromColor(fill));
  resized->Copy(*pixels_, pixels_->Bounds(), {});
  // The old pixels aren't changed, so whoever still shares them keeps a whole picture.
  pixels_ = std::move(resized);
}

void PixelCanvas::Draw(const Stroke& stroke, QoPoint origin, Clip clip) {
  if (const auto* shape = std::get_if<RectShape>(&stroke.shape)) {
    // The parts don't overlap, so a mode such as QO_OP_INVERT changes a pixel just once.
    for (QoRect part : clip) FillRect(*pixels_, shape->rect.OffsetByCopy(origin) & part, stroke);
    return;
  }
  if (pixels_->data.empty()) return;
  QtThread_NoteUse();
  QImage image(reinterpret_cast<uchar*>(pixels_->data.data()), pixels_->width, pixels_->height,
               QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.scale(pixels_->scale, pixels_->scale);
  ApplyMode(painter, stroke.mode);
  QtCanvas_Draw(painter, stroke, origin, clip);
}

void QtCanvas_Draw(QPainter& painter, const Stroke& stroke, QoPoint origin, Clip clip) {
  QRegion region;
  for (QoRect part : clip) region += ToQt(part);
  painter.save();
  // The clip is in the canvas's coordinates, so it is set before the origin moves the painter.
  // save and restore give the caller back its own clip and position.
  painter.setClipRegion(region);
  painter.translate(origin.x, origin.y);
  std::visit(ShapePainter(painter, stroke), stroke.shape);
  painter.restore();
}
