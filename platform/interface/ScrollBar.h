// Scroll bars, and the view that puts them and a border around another.
#pragma once

#include "platform/interface/Controls.h"

// As a frame's width or height.
constexpr float QO_V_SCROLL_BAR_WIDTH = 14;
constexpr float QO_H_SCROLL_BAR_HEIGHT = 14;

// Its value is the left or the top of its target's bounds.
class QoScrollBar : public QoView {
 public:
  // It follows the right or the bottom edge of its parent. The target may be null.
  QoScrollBar(QoRect frame, const char* name, QoView* target, float min, float max,
              orientation direction);
  ~QoScrollBar() override { SetTarget(nullptr); }

  void SetTarget(QoView* target);
  float Value() const { return value_; }
  // Keeps within the range.
  void SetValue(float value);
  // Scrolls the target.
  virtual void ValueChanged(float value);

  void SetRange(float min, float max);
  void GetRange(float* min, float* max) const;
  void SetSteps(float smallStep, float largeStep);
  void GetSteps(float* smallStep, float* largeStep) const;
  // The part of the whole that shows; by default it is worked out from the large step.
  void SetProportion(float proportion);
  // Fits range, steps and proportion to a content of which the target shows a part.
  void FitTo(float contentLength, float shownLength, float smallStep);
  // Moves by notches of the mouse wheel.
  void TurnBy(float notches);

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void MouseUp(QoPoint where) override;
  bool MouseWheel(QoPoint notches) override;

 private:
  friend class QoView;

  // Along the bar.
  struct Thumb {
    float start;
    float length;
    float travel;
  };

  void TargetScrolled(float position);
  float Along(QoPoint point) const { return direction_ == QO_VERTICAL ? point.y : point.x; }
  Thumb CurrentThumb() const;
  void PageTowards(QoPoint where, float direction);

  QoView* target_ = nullptr;
  orientation direction_;
  float min_;
  float max_;
  float value_;
  float smallStep_ = 16;
  float largeStep_ = 160;
  float proportion_ = 0;
  bool hovered_ = false;
  std::optional<float> grip_;  // where the mouse holds the thumb
};

// It takes the target's place and grows outwards from its frame.
class QoScrollView : public QoView {
 public:
  QoScrollView(const char* name, QoView* target, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
               uint32_t flags = 0, bool horizontal = false, bool vertical = false,
               border_style border = QO_FANCY_BORDER);

  // Null for one that it doesn't have.
  QoScrollBar* ScrollBar(orientation direction) const { return bars_[direction]; }
  // Shows the border in the colour of the focus. The kit's own views do this themselves.
  void SetBorderHighlighted(bool highlighted);
  // Does that for the scroll view around a view, if there is one.
  static void ShowFocusOf(const QoView& view);

  void AttachedToWindow() override { AdoptColorBehind(); }
  void Draw(QoRect update) override;

 private:
  QoScrollBar* bars_[2] = {};
  border_style border_;
  bool highlighted_ = false;
};
