/*
 * Turns mouse and key input into value changes and messages, and draws the views that show them. A
 * press runs from MouseDown through MouseMoved to MouseUp, which calls Activate if the button is
 * released over the control; KeyDown reaches Activate too. Subclasses override Activate to change
 * the value before Invoke sends the message. Setters store state and invalidate the view, and Draw
 * later reads that state, mostly through CurrentState.
 */
#include "platform/interface/Controls.h"

#include <cmath>
#include <utility>

#include "platform/interface/Window.h"

namespace {

constexpr float kMarkSize = 14;
constexpr float kMarkGap = 6;
constexpr float kButtonPadding = 3;
constexpr bigtime_t kKeyPressTime = 60000;

// The box or the circle at the left of a label.
QoRect MarkFrame(QoRect bounds) {
  // A rectangle includes its last row, so Height() + 1 counts the rows. From top 0 to bottom 19
  // there are 20, so the mark starts at (20 - 14) / 2 = 3 and ends at 16, with three rows free
  // above and below. Rounding down keeps the edges on whole pixels.
  const float top = std::floor(bounds.top + (bounds.Height() + 1 - kMarkSize) / 2);
  return {bounds.left, top, bounds.left + kMarkSize - 1, top + kMarkSize - 1};
}

QoRect BesideMark(QoRect bounds) {
  bounds.left += kMarkSize + kMarkGap;
  return bounds;
}

}  // namespace

QoControl::QoControl(QoRect frame, const char* name, const char* label, QoMessage* message,
                     uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags), QoInvoker(message), label_(label ? label : "") {
  QoView::SetHighColor(Look::kText);
}

void QoControl::SetLabel(const char* label) {
  label_ = label ? label : "";
  Invalidate();
}

void QoControl::SetValue(int32_t value) {
  // std::exchange returns the old value, so setting the same value again costs no redraw.
  if (std::exchange(value_, value) != value) Invalidate();
}

void QoControl::SetEnabled(bool enabled) {
  // A second call with false must stop here: the flag is already cleared by then, and reading it
  // again would forget that the control was navigable.
  if (std::exchange(enabled_, enabled) == enabled) return;
  if (!enabled) {
    navigableWhenEnabled_ = Flags() & QO_NAVIGABLE;
    SetFlags(Flags() & ~QO_NAVIGABLE);
    if (IsFocus()) MakeFocus(false);
  } else if (navigableWhenEnabled_) {
    SetFlags(Flags() | QO_NAVIGABLE);
  }
  Invalidate();
}

status_t QoControl::Invoke(const QoMessage* message) {
  return Send(message ? message : Message(), Window(), this);
}

void QoControl::AttachedToWindow() {
  AdoptColorBehind();
  // A target that was set before the control joined the window is kept; only an unset one becomes
  // the window.
  if (Messenger() == QoMessenger()) SetTarget(Window());
}

void QoControl::SetPressed(bool pressed) {
  if (std::exchange(pressed_, pressed) != pressed) Invalidate();
}

void QoControl::MouseDown(QoPoint) {
  if (!enabled_) return;
  // With the mouse captured, the release arrives even when it happens outside the control, so
  // tracking_ gets cleared.
  CaptureMouse();
  tracking_ = true;
  SetPressed(true);
}

void QoControl::MouseMoved(QoPoint, uint32_t transit, const QoMessage* dragged) {
  // Something dragged over the control counts as outside, so it causes neither the hover look nor
  // the pressed one.
  const bool inside = !dragged && (transit == QO_ENTERED_VIEW || transit == QO_INSIDE_VIEW);
  if (std::exchange(hovered_, inside) != inside) Invalidate();
  // Sliding out during a press shows the control released, and sliding back shows it pressed
  // again; the press itself lasts until MouseUp.
  if (tracking_) SetPressed(inside);
}

void QoControl::MouseUp(QoPoint where) {
  // A release without a press that this control accepted, such as one while it was disabled, does
  // nothing.
  if (!std::exchange(tracking_, false)) return;
  SetPressed(false);
  // The control may have been disabled during the press, so this is checked again. The pressed
  // look is gone before Activate runs, so a button's value is already off when its message is
  // sent.
  if (enabled_ && Bounds().Contains(where)) Activate();
}

void QoControl::KeyDown(const char* bytes, int32_t numBytes) {
  if (bytes[0] != QO_SPACE || !enabled_) return QoView::KeyDown(bytes, numBytes);
  Activate();
}

void QoControl::MakeFocus(bool focus) {
  QoView::MakeFocus(focus);
  Invalidate();
}

void QoControl::WindowActivated(bool) {
  if (IsFocus()) Invalidate();
}

Look::State QoControl::CurrentState() const {
  return {enabled_, Look::ShowsFocus(*this), pressed_, hovered_};
}

rgb_color QoControl::LabelColor() const {
  return enabled_ ? HighColor() : Look::Faded(HighColor(), ViewColor());
}

void QoButton::MakeDefault(bool isDefault) {
  // The window holds the truth about its default button. Before there is a window, the wish is
  // kept here until AttachedToWindow passes it on, which also clears it. MakeDefault(false) on a
  // button that isn't the default leaves the window's choice alone.
  wantsDefault_ = isDefault && !Window();
  if (Window() && isDefault != IsDefault()) Window()->SetDefaultButton(isDefault ? this : nullptr);
}

bool QoButton::IsDefault() const {
  return Window() ? Window()->DefaultButton() == this : wantsDefault_;
}

void QoButton::AttachedToWindow() {
  QoControl::AttachedToWindow();
  if (wantsDefault_) MakeDefault(true);
}

void QoButton::Draw(QoRect) {
  Look::State state = CurrentState();
  // SetPressed is overridden to set the value, so the base's own pressed state stays false and the
  // value stands in for it.
  state.pressed = Value() != QO_CONTROL_OFF;
  state.accented = IsDefault() && IsEnabled();
  const rgb_color color = Look::DrawFace(*this, Bounds(), state);
  Look::DrawLabel(*this, Label(), Bounds().InsetByCopy(kButtonPadding, 0), color, QO_ALIGN_CENTER);
}

void QoButton::KeyDown(const char* bytes, int32_t numBytes) {
  if (!IsEnabled() || (bytes[0] != QO_SPACE && bytes[0] != QO_ENTER)) {
    return QoView::KeyDown(bytes, numBytes);
  }
  SetPressed(true);
  // The snooze below holds up this thread, so the pressed look has to be drawn now or it would
  // never be seen.
  if (Window()) Window()->UpdateIfNeeded();
  snooze(kKeyPressTime);
  SetPressed(false);
  Activate();
}

void QoCheckBox::Draw(QoRect) {
  Look::State state = CurrentState();
  state.accented = Value() != QO_CONTROL_OFF;
  const QoRect box = MarkFrame(Bounds());
  const rgb_color color = Look::DrawFace(*this, box, state, Look::kCornerRadius - 1);
  if (state.accented) Look::DrawCheckMark(*this, box.Center(), color);
  Look::DrawLabel(*this, Label(), BesideMark(Bounds()), LabelColor());
}

void QoCheckBox::Activate() {
  // Any value but 0 becomes 0, and 0 becomes 1. This comes before Invoke so that the new value is
  // in place when the message goes out.
  SetValue(!Value());
  Invoke();
}

void QoRadioButton::SetValue(int32_t value) {
  QoControl::SetValue(value);
  // This also ends the recursion: the siblings below are set to off, and their calls return here.
  if (value == QO_CONTROL_OFF || !(Parent() || Window())) return;
  for (QoView* sibling : Parent() ? Parent()->Children() : Window()->Children()) {
    auto* other = dynamic_cast<QoRadioButton*>(sibling);
    if (other && other != this) other->SetValue(QO_CONTROL_OFF);
  }
}

void QoRadioButton::Draw(QoRect) {
  Look::State state = CurrentState();
  state.accented = Value() != QO_CONTROL_OFF;
  const QoRect circle = MarkFrame(Bounds());
  const rgb_color color = Look::DrawFace(*this, circle, state, kMarkSize / 2);
  // The mark covers 14 pixels, so an inset of 4 on each side leaves a dot of 6.
  if (state.accented) DrawShape(RoundRectShape{circle.InsetByCopy(4, 4), kMarkSize, true}, color);
  Look::DrawLabel(*this, Label(), BesideMark(Bounds()), LabelColor());
}

void QoRadioButton::Activate() {
  // Choosing the button that is already on sends no message, and a click can't turn it off.
  if (Value() != QO_CONTROL_OFF) return;
  SetValue(QO_CONTROL_ON);
  Invoke();
}

// Both pictures are copied through their pointers, so neither may be null. The arrays are indexed
// by value, off first.
QoPictureButton::QoPictureButton(QoRect frame, const char* name, const QoPicture* off,
                                 const QoPicture* on, QoMessage* message, button_behavior behavior,
                                 uint32_t resizingMode, uint32_t flags)
    : QoControl(frame, name, nullptr, message, resizingMode, flags),
      behavior_(behavior),
      pictures_{*off, *on},
      disabledPictures_{*off, *on} {}

void QoPictureButton::SetDisabledPictures(const QoPicture* off, const QoPicture* on) {
  disabledPictures_[QO_CONTROL_OFF] = *off;
  disabledPictures_[QO_CONTROL_ON] = *on;
  Invalidate();
}

void QoPictureButton::Draw(QoRect) {
  const Look::State state = CurrentState();
  // A press shows the opposite picture: value 0 pressed gives the on picture, value 1 pressed
  // gives the off one. For a two-state button that is the picture it will have after the release.
  const bool on = (Value() != QO_CONTROL_OFF) != state.pressed;
  DrawPicture(&(state.enabled ? pictures_ : disabledPictures_)[on], Bounds().LeftTop());
  if (state.focused) DrawShape(RoundRectShape{Bounds(), Look::kCornerRadius, false}, Look::kAccent);
}

void QoPictureButton::Activate() {
  // A one-state button keeps its value, and just sends its message.
  if (behavior_ == QO_TWO_STATE_BUTTON) SetValue(!Value());
  Invoke();
}

QoStringView::QoStringView(QoRect frame, const char* name, const char* text, uint32_t resizingMode,
                           uint32_t flags)
    : QoView(frame, name, resizingMode, flags), text_(text ? text : "") {
  QoView::SetHighColor(Look::kText);
}

void QoStringView::SetText(const char* text) {
  text_ = text ? text : "";
  Invalidate();
}

void QoStringView::SetAlignment(alignment align) {
  alignment_ = align;
  Invalidate();
}

void QoStringView::SetViewColor(rgb_color color) {
  hasOwnColor_ = true;
  QoView::SetViewColor(color);
}

void QoStringView::AttachedToWindow() {
  if (!hasOwnColor_) AdoptColorBehind();
}

void QoStringView::Draw(QoRect) {
  Look::DrawLabel(*this, text_, Bounds(), HighColor(), alignment_);
}

QoBox::QoBox(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags,
             border_style border)
    : QoView(frame, name, resizingMode, flags), border_(border) {
  const QoFont bold = QoFont::Bold();
  QoView::SetFont(&bold);
  QoView::SetHighColor(Look::kText);
}

void QoBox::SetLabel(const char* label) {
  label_ = label ? label : "";
  Invalidate();
}

void QoBox::Draw(QoRect) {
  constexpr float kLabelIndent = 10, kLabelGap = 4;
  const font_height height = Font().Height();
  QoRect outline = Bounds();
  const QoRect label(outline.left + kLabelIndent, outline.top,
                     outline.left + kLabelIndent + std::ceil(StringWidth(label_)),
                     outline.top + height.ascent + height.descent - 1);
  // The top line runs through the middle of the label. With ascent 9 and descent 3 at top 0, the
  // label spans 0 to 11, its centre is 5.5, and the line is drawn at 6.
  if (!label_.empty()) outline.top = std::round(label.Center().y);
  if (border_ != QO_NO_BORDER) {
    const float radius = border_ == QO_FANCY_BORDER ? Look::kCornerRadius + 1 : 0;
    DrawShape(RoundRectShape{outline, radius, false}, Look::Shade(ViewColor(), 0.17f));
  }
  if (label_.empty()) return;
  // Painted over the outline and under the text, this breaks the line behind the label with 4
  // pixels to spare at each end.
  DrawShape(RectShape{label.InsetByCopy(-kLabelGap, 0)}, ViewColor());
  Look::DrawLabel(*this, label_, label, HighColor());
}
