/*
 * Keeps a bar's value and its target's scroll position in step, and builds the frame of bars and
 * border around a target. User actions end in SetValue, which clamps, redraws and scrolls the
 * target through ValueChanged; scrolling that starts at the target comes back through
 * TargetScrolled, which doesn't scroll again. Drawing and mouse handling share CurrentThumb, so
 * what is seen is what can be gripped.
 */
#include "platform/interface/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr rgb_color kTrack = {250, 250, 251};
constexpr float kThumbMargin = 3;
constexpr float kShortestThumb = 20;
constexpr float kStepsPerNotch = 3;
constexpr bigtime_t kRepeatDelay = 350000;
constexpr bigtime_t kRepeatTime = 40000;

float BorderWidth(border_style border) {
  return border == QO_FANCY_BORDER ? 2 : border == QO_PLAIN_BORDER ? 1 : 0;
}

// The bars widen the frame to the right and below, then the border goes around it all: (0, 0, 99,
// 99) with a vertical bar and a fancy border gives (-2, -2, 115, 101).
QoRect FrameAround(QoRect target, bool horizontal, bool vertical, border_style border) {
  if (vertical) target.right += QO_V_SCROLL_BAR_WIDTH;
  if (horizontal) target.bottom += QO_H_SCROLL_BAR_HEIGHT;
  return target.InsetByCopy(-BorderWidth(border), -BorderWidth(border));
}

}  // namespace

QoScrollBar::QoScrollBar(QoRect frame, const char* name, QoView* target, float min, float max,
                         orientation direction)
    : QoView(frame, name,
             direction == QO_VERTICAL ? QO_FOLLOW_RIGHT | QO_FOLLOW_TOP_BOTTOM
                                      : QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_BOTTOM,
             QO_WILL_DRAW),
      direction_(direction),
      min_(min),
      max_(std::max(min, max)),
      value_(min) {
  QoView::SetViewColor(kTrack);
  SetTarget(target);
}

void QoScrollBar::SetTarget(QoView* target) {
  // Bar and target point at each other, so both ends change together. Clearing the old link first
  // also matters when the same target is set again: otherwise the bar would find itself as the old
  // one below and drop its target.
  if (target_) target_->scrollBars_[direction_] = nullptr;
  target_ = target;
  if (!target) return;
  if (QoScrollBar* old = std::exchange(target->scrollBars_[direction_], this))
    old->target_ = nullptr;
}

void QoScrollBar::SetValue(float value) {
  value = std::clamp(std::round(value), min_, max_);
  // The new value is stored before the target is told, so a TargetScrolled with the same position
  // finds nothing to do.
  if (std::exchange(value_, value) == value) return;
  Invalidate();
  ValueChanged(value);
}

void QoScrollBar::ValueChanged(float value) {
  if (!target_) return;
  // The other coordinate is kept, so the two bars of a target don't disturb each other.
  QoPoint corner = target_->Bounds().LeftTop();
  (direction_ == QO_VERTICAL ? corner.y : corner.x) = value;
  target_->ScrollTo(corner);
}

// The target may go where the range doesn't reach yet.
void QoScrollBar::TargetScrolled(float position) {
  if (std::exchange(value_, position) != position) Invalidate();
}

void QoScrollBar::SetRange(float min, float max) {
  min_ = min;
  max_ = std::max(min, max);
  // Brings the old value into the new range, which may scroll the target. The redraw below is
  // needed even if the value stays, because the thumb's size and place depend on the range.
  SetValue(value_);
  Invalidate();
}

void QoScrollBar::GetRange(float* min, float* max) const {
  *min = min_;
  *max = max_;
}

void QoScrollBar::SetSteps(float smallStep, float largeStep) {
  smallStep_ = smallStep;
  largeStep_ = largeStep;
  Invalidate();
}

void QoScrollBar::GetSteps(float* smallStep, float* largeStep) const {
  *smallStep = smallStep_;
  *largeStep = largeStep_;
}

void QoScrollBar::SetProportion(float proportion) {
  proportion_ = proportion;
  Invalidate();
}

// For a content of 500 of which 200 show, with a small step of 16, the range is 0 to 300, a large
// step is 184 and the proportion 0.4. A page thus keeps one small step of the old view in sight.
// Content that fits gives an empty range, and so no thumb.
void QoScrollBar::FitTo(float contentLength, float shownLength, float smallStep) {
  SetRange(0, contentLength - shownLength);
  SetSteps(smallStep, std::max(shownLength - smallStep, smallStep));
  SetProportion(shownLength / std::max(contentLength, 1.f));
}

void QoScrollBar::TurnBy(float notches) {
  if (notches != 0) SetValue(value_ + notches * kStepsPerNotch * smallStep_);
}

// With a bar 206 long, the track is 200. At a range of 0 to 300 and a proportion of 0.4, the thumb
// is 80 long and can travel 120, so the value 150 puts its start at 63.
QoScrollBar::Thumb QoScrollBar::CurrentThumb() const {
  const float track = std::max(Along(Bounds().RightBottom()) + 1 - 2 * kThumbMargin, 0.f);
  const float range = max_ - min_;
  // Leaves before the divisions by the range; the zero travel also keeps MouseMoved from dragging.
  if (range <= 0) return {kThumbMargin, track, 0};
  const float part = proportion_ > 0 ? proportion_ : largeStep_ / (range + largeStep_);
  // The track's length has the last word, so on a very short bar the thumb may be less than
  // kShortestThumb.
  const float length = std::min(std::max(std::round(track * part), kShortestThumb), track);
  const float travel = track - length;
  const float progress = std::clamp((value_ - min_) / range, 0.f, 1.f);
  return {kThumbMargin + std::round(travel * progress), length, travel};
}

void QoScrollBar::Draw(QoRect) {
  const bool vertical = direction_ == QO_VERTICAL;
  const QoRect bounds = Bounds();
  AddLine(bounds.LeftTop(), vertical ? bounds.LeftBottom() : bounds.RightTop(),
          Look::Hairline(kTrack));
  if (max_ <= min_) return;

  const Thumb thumb = CurrentThumb();
  // Edges are inclusive, hence the 1 taken off the end.
  const float end = thumb.start + thumb.length - 1, near = kThumbMargin + 1;
  const QoRect frame = vertical ? QoRect(near, thumb.start, bounds.right - kThumbMargin, end)
                                : QoRect(thumb.start, near, end, bounds.bottom - kThumbMargin);
  DrawShape(RoundRectShape{frame, (std::min(frame.Width(), frame.Height()) + 1) / 2, true},
            Look::Shade(kTrack, grip_      ? 0.6f
                                : hovered_ ? 0.45f
                                           : 0.28f));
}

void QoScrollBar::MouseDown(QoPoint where) {
  const Thumb thumb = CurrentThumb();
  const float offset = Along(where) - thumb.start;
  // Paging leaves grip_ empty, so that moving the mouse afterwards doesn't drag the thumb.
  if (offset < 0 || offset >= thumb.length) return PageTowards(where, offset < 0 ? -1 : 1);
  grip_ = offset;
  CaptureMouse();
  Invalidate();
}

// While the button stays down, goes on until the thumb reaches the mouse.
void QoScrollBar::PageTowards(QoPoint where, float direction) {
  SetValue(value_ + direction * largeStep_);
  const bigtime_t repeatsFrom = system_time() + kRepeatDelay;
  // Holds the calling thread until the button is released, reading the mouse anew in each round.
  // The first repeat waits for kRepeatDelay, so a plain click moves one page.
  for (uint32_t buttons; GetMouse(&where, &buttons), buttons; snooze(kRepeatTime)) {
    const Thumb thumb = CurrentThumb();
    // The distance from the thumb's middle to the mouse, positive in the direction of paging. Once
    // it is within half the thumb, or negative because the thumb went past, paging pauses.
    const float beyond = direction * (Along(where) - thumb.start - thumb.length / 2);
    if (system_time() >= repeatsFrom && beyond > thumb.length / 2) {
      SetValue(value_ + direction * largeStep_);
    }
  }
}

void QoScrollBar::MouseMoved(QoPoint where, uint32_t transit, const QoMessage*) {
  const bool inside = transit == QO_ENTERED_VIEW || transit == QO_INSIDE_VIEW;
  if (std::exchange(hovered_, inside) != inside) Invalidate();
  if (const Thumb thumb = CurrentThumb(); grip_ && thumb.travel > 0) {
    // The reverse of CurrentThumb. With its 120 of travel and a range of 0 to 300, a thumb held at
    // 10 and a mouse at 133 give 120 / 120 * 300, the end of the range.
    SetValue(min_ + (Along(where) - *grip_ - kThumbMargin) / thumb.travel * (max_ - min_));
  }
}

void QoScrollBar::MouseUp(QoPoint) {
  grip_.reset();
  Invalidate();
}

bool QoScrollBar::MouseWheel(QoPoint notches) {
  // Both directions are added, so either kind of wheel movement turns either bar.
  TurnBy(notches.x + notches.y);
  return true;
}

QoScrollView::QoScrollView(const char* name, QoView* target, uint32_t resizingMode, uint32_t flags,
                           bool horizontal, bool vertical, border_style border)
    : QoView(FrameAround(target->Frame(), horizontal, vertical, border), name, resizingMode,
             flags | QO_WILL_DRAW),
      border_(border) {
  // The base class has already used the target's old frame for this view's own; from here the
  // target's place is relative to this view, and the bars are laid out from that.
  target->MoveTo(BorderWidth(border), BorderWidth(border));
  AddChild(target);
  const QoRect inner = target->Frame();
  if (horizontal) {
    const QoRect frame(inner.left, inner.bottom + 1, inner.right,
                       inner.bottom + QO_H_SCROLL_BAR_HEIGHT);
    // The range is empty at first, so no thumb shows until a range is set.
    AddChild(bars_[QO_HORIZONTAL] = new QoScrollBar(frame, "_HSB_", target, 0, 0, QO_HORIZONTAL));
  }
  if (vertical) {
    const QoRect frame(inner.right + 1, inner.top, inner.right + QO_V_SCROLL_BAR_WIDTH,
                       inner.bottom);
    AddChild(bars_[QO_VERTICAL] = new QoScrollBar(frame, "_VSB_", target, 0, 0, QO_VERTICAL));
  }
}

void QoScrollView::SetBorderHighlighted(bool highlighted) {
  if (std::exchange(highlighted_, highlighted) != highlighted) Invalidate();
}

void QoScrollView::ShowFocusOf(const QoView& view) {
  // Looks no further than the direct parent; the cast gives null for another kind of view or none.
  if (auto* around = dynamic_cast<QoScrollView*>(view.Parent())) {
    around->SetBorderHighlighted(Look::ShowsFocus(view));
  }
}

void QoScrollView::Draw(QoRect) {
  if (border_ == QO_FANCY_BORDER) Look::DrawFieldBorder(*this, Bounds(), {.focused = highlighted_});
  if (border_ == QO_PLAIN_BORDER) {
    DrawShape(RoundRectShape{Bounds(), 0, false},
              highlighted_ ? Look::kAccent : Look::Edge(ViewColor()));
  }
}
