// Each drawing call of a view becomes strokes, for its host or for the picture that it records.
#include <cmath>
#include <utility>

#include "platform/interface/Bitmap.h"
#include "platform/interface/View.h"
#include "platform/interface/ViewHost.h"

namespace {

// Level and upright lines are rectangles, which keeps them sharp and lets every mode apply.
Shape LineShape(QoPoint from, QoPoint to, float penSize) {
  // Only a slanted line stays a polygon, open and with two points; one whose ends share an x or a
  // y goes on as a rectangle.
  if (from.x != to.x && from.y != to.y) return PolygonShape{{from, to}, false};
  // The union of two one-point rectangles gives left <= right and top <= bottom whichever way the
  // line runs.
  QoRect line = round_rect(QoRect(from, from) | QoRect(to, to));
  // With pen size 3, extra is 2: a level line at y = 10 grows to 10..12 and moves up by 1, so it
  // covers 9..11. With size 2 it covers 9..10, and sizes 0 and 1 both give the thinnest line.
  const float extra = std::max(std::round(penSize) - 1, 0.f);
  line.Set(line.left, line.top, line.right + extra, line.bottom + extra);
  return RectShape{line.OffsetByCopy(-std::ceil(extra / 2), -std::ceil(extra / 2))};
}

}  // namespace

rgb_color QoView::ColorBehind() const {
  // A view without a parent answers kFirstColor, which AdoptColorBehind takes to mean that no
  // color has been chosen yet.
  if (!parent_) return kFirstColor;
  return parent_->viewColor_ == QO_TRANSPARENT_COLOR ? parent_->ColorBehind() : parent_->viewColor_;
}

void QoView::AdoptColorBehind() {
  // A color other than kFirstColor counts as chosen and is left alone.
  if (viewColor_ == kFirstColor) SetViewColor(ColorBehind());
  if (lowColor_ == kFirstColor) SetLowColor(ColorBehind());
}

void QoView::SetFont(const QoFont* font, uint32_t mask) { font_.Adopt(*font, mask); }

void QoView::SetFontSize(float size) {
  // The change is made to a copy, and the mask lets the size alone through to font_.
  QoFont font = font_;
  font.SetSize(size);
  SetFont(&font, QO_FONT_SIZE);
}

void QoView::ConstrainClippingRegion(const QoRegion* region) {
  // Null lifts the limit, whereas an empty region is a limit that lets nothing be drawn.
  clip_ = region ? std::optional(*region) : std::nullopt;
}

// The result is in the host's coordinates: what shows of the view, less whatever an update in
// progress or the view's own clipping leaves out. Without a host it is empty.
QoRegion QoView::DrawingRegion() const {
  if (!host_) return {};
  QoRegion region = VisibleRegion();
  if (const QoRegion* updating = host_->UpdateRegion()) region.IntersectWith(*updating);
  if (clip_) {
    // clip_ stays in the view's coordinates, so a copy is shifted and the limit still fits after
    // the view moves or scrolls.
    QoRegion limit = *clip_;
    limit.OffsetBy(Origin());
    region.IntersectWith(limit);
  }
  return region;
}

QoRegion QoView::ClippingRegion() const {
  QoRegion region = DrawingRegion();
  region.OffsetBy(-Origin());
  return region;
}

Stroke QoView::MakeStroke(Shape shape, pattern color) const {
  // Any pattern but QO_SOLID_HIGH draws with the low color first and the high color second.
  const bool high = color == QO_SOLID_HIGH;
  return {std::move(shape), high ? highColor_ : lowColor_, high ? lowColor_ : highColor_, mode_,
          penSize_};
}

void QoView::Render(const Stroke& stroke, QoPoint offset) {
  // A recording takes the stroke even when there is a host, so nothing shows meanwhile. Neither
  // origin nor clipping is stored; both apply when the picture is drawn.
  if (recording_) {
    recording_->strokes_.push_back({stroke, offset});
  } else if (host_) {
    host_->Draw(stroke, Origin() + offset, DrawingRegion());
  }
}

void QoView::FillRect(QoRect rect, pattern color) {
  if (rect.IsValid()) Render(MakeStroke(RectShape{round_rect(rect)}, color));
}

void QoView::FillRegion(const QoRegion* region, pattern color) {
  for (QoRect rect : region->Rects()) FillRect(rect, color);
}

// No pixel is drawn twice, which would undo an inversion.
void QoView::StrokeRect(QoRect rect, pattern color) {
  // With pen size 3, outside is 1: a side from 10 to 20 grows to 9..21, and taking out 12..18
  // leaves borders at 9..11 and 19..21.
  const float width = std::max(std::round(penSize_), 1.f), outside = std::floor(width / 2);
  rect.InsetBy(-outside, -outside);
  QoRegion outline(rect);
  outline.Exclude(rect.InsetByCopy(width, width));
  FillRegion(&outline, color);
}

void QoView::InvertRect(QoRect rect) {
  // The stroke is built by hand because MakeStroke would bring in the view's own mode and colors.
  Render({.shape = RectShape{round_rect(rect)}, .mode = QO_OP_INVERT});
}

void QoView::StrokeLine(QoPoint from, QoPoint to, pattern color) {
  Render(MakeStroke(LineShape(from, to, penSize_), color));
  // The pen moves even if nothing could be drawn; AddLine leaves it where it was.
  pen_ = to;
}

void QoView::AddLine(QoPoint from, QoPoint to, rgb_color color) {
  DrawShape(LineShape(from, to, penSize_), color, penSize_);
}

void QoView::DrawShape(Shape shape, rgb_color color, float penSize) {
  Render({std::move(shape), color, lowColor_, mode_, penSize});
}

void QoView::DrawString(std::string_view text, QoPoint baseline) {
  // The stroke gets its own copy of the text, since a recorded one outlives the caller's
  // string_view.
  Render(MakeStroke(TextShape{font_.Face(), baseline, std::string(text)}, QO_SOLID_HIGH));
  pen_ = baseline + QoPoint(StringWidth(text), 0);
}

void QoView::DrawBitmap(const QoBitmap* bitmap, QoRect source, QoRect destination) {
  std::shared_ptr<const Pixels> pixels = bitmap->CurrentPixels();
  // A picture needs pixels of its own, or drawing into the bitmap later would change what was
  // recorded.
  if (recording_) pixels = std::make_shared<Pixels>(*pixels);
  // Callers give the source in the bitmap's coordinates, but pixels count from its corner: with
  // bounds starting at 10, a source of 12..15 becomes 2..5.
  source.OffsetBy(-bitmap->Bounds().LeftTop());
  Render(
      MakeStroke(ImageShape{pixels, round_rect(source), round_rect(destination)}, QO_SOLID_HIGH));
}

void QoView::DrawBitmap(const QoBitmap* bitmap, QoPoint where) {
  DrawBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds().OffsetToCopy(where));
}

// Moves the pixels that are good and invalidates the rest of the destination. Scrolling rows
// 10..99 to 0..89 gives a delta of -10; if rows 95..99 were invalid, rows 0..84 are moved and
// 85..89 are drawn anew.
void QoView::CopyBits(QoRect source, QoRect destination) {
  if (!host_) return;
  source = round_rect(source.OffsetByCopy(Origin()));
  destination = round_rect(destination.OffsetByCopy(Origin()));
  const QoPoint delta = destination.LeftTop() - source.LeftTop();

  QoRegion target(destination);
  target.IntersectWith(DrawingRegion());
  QoRegion copied(source);
  // Pixels that are out of sight or awaiting an update hold nothing worth copying. Both regions
  // describe the source, so they must be applied before the offset.
  copied.IntersectWith(VisibleRegion());
  copied.Exclude(host_->Invalid());
  copied.OffsetBy(delta);
  copied.IntersectWith(target);
  host_->MovePixels(copied, delta);

  target.Exclude(copied);
  host_->Invalidate(target);
}

QoPicture* QoView::EndPicture() { return std::exchange(recording_, nullptr); }

void QoView::DrawPicture(const QoPicture* picture, QoPoint where) {
  // Strokes keep the colors, mode and pen they were recorded with. Going through Render lets one
  // picture be recorded into another, with the offsets added up.
  for (const auto& [stroke, offset] : picture->strokes_) Render(stroke, where + offset);
}

void QoView::Flush() {
  if (host_) host_->Flush();
}

bool QoView::IsPrinting() const { return host_ && host_->IsPrinting(); }
