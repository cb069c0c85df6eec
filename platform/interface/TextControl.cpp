/*
 * Joins a label and a one-line text view into a control that sends its message when an edit is
 * finished. The field compares its text with committed_, which is noted when it gains the focus,
 * and commits on Enter and on losing the focus. Enabling, colours and keyboard navigation are
 * passed on to the field.
 */
#include <cmath>
#include <utility>

#include "platform/interface/TextView.h"

namespace {

constexpr float kBorder = 2;
constexpr float kTextIndent = 4;

}  // namespace

class QoTextControl::Field : public QoTextView {
 public:
  explicit Field(QoTextControl& control)
      : QoTextView({}, "_input_", {}, QO_FOLLOW_NONE), control_(control) {
    SetWordWrap(false);
    DisallowChar('\n');
    DisallowChar('\r');
  }

  void KeyDown(const char* bytes, int32_t numBytes) override {
    // Skips the text view's own handling, so that a tab isn't typed into the field.
    if (bytes[0] == QO_TAB) return QoView::KeyDown(bytes, numBytes);
    if (bytes[0] != QO_ENTER) return QoTextView::KeyDown(bytes, numBytes);
    control_.Commit();
    SelectAll();
  }

  void MakeFocus(bool focus) override {
    // Without this, a repeated call with true would note the edited text as committed, and the
    // edit would never be sent.
    if (focus == IsFocus()) return;
    QoTextView::MakeFocus(focus);
    control_.Invalidate();
    if (focus) {
      control_.committed_ = Text();
      SelectAll();
    } else {
      control_.Commit();
    }
  }

 private:
  QoTextControl& control_;
};

// It is the field that takes the focus, not the control.
QoTextControl::QoTextControl(QoRect frame, const char* name, const char* label, const char* text,
                             QoMessage* message, uint32_t resizingMode, uint32_t flags)
    : QoControl(frame, name, label, message, resizingMode, flags & ~QO_NAVIGABLE),
      divider_(*Label() ? std::floor(frame.Width() / 2) : 0),
      navigable_(flags & QO_NAVIGABLE) {
  // Must come first, since the calls below reach the field through TextView().
  AddChild(new Field(*this));
  QoTextControl::SetEnabled(true);
  QoTextControl::LayOut();
  SetText(text);
}

void QoTextControl::SetText(const char* text) {
  // Noting the text as committed keeps a change by the program from sending the message.
  committed_ = text ? text : "";
  TextView()->SetText(committed_);
  if (TextView()->IsFocus()) TextView()->SelectAll();
}

void QoTextControl::Commit() {
  // committed_ is updated before Invoke, so a Commit that results from it finds no difference.
  if (std::exchange(committed_, Text()) != Text()) Invoke();
}

void QoTextControl::SetDivider(float divider) {
  divider_ = std::round(divider);
  LayOut();
  Invalidate();
}

QoRect QoTextControl::FieldFrame() const {
  QoRect frame = Bounds();
  frame.left = divider_;
  return frame;
}

void QoTextControl::LayOut() {
  const QoRect inner = FieldFrame().InsetByCopy(kBorder, kBorder);
  QoTextView& field = *TextView();
  field.MoveTo(inner.LeftTop());
  field.ResizeTo(inner.Width(), inner.Height());
  // Centres the line, counting the inclusive edge: a height of 20 and a line of 15 give (21 - 15)
  // / 2 = 3.
  const float top = std::floor((inner.Height() + 1 - field.Font().Height().Line()) / 2);
  field.SetTextRect({kTextIndent, top, inner.Width() - kTextIndent, inner.Height()});
}

void QoTextControl::SetEnabled(bool enabled) {
  QoControl::SetEnabled(enabled);
  QoTextView& field = *TextView();
  // Goes through the field's MakeFocus, so an edit in progress is committed.
  if (!enabled) field.MakeFocus(false);
  field.MakeEditable(enabled);
  field.MakeSelectable(enabled);
  field.SetFlags((field.Flags() & ~QO_NAVIGABLE) | (enabled && navigable_ ? QO_NAVIGABLE : 0));
  ColorField();
}

void QoTextControl::ColorField() {
  TextView()->SetViewColor(IsEnabled() ? Look::kField : Look::Faded(Look::kField, ViewColor()));
  TextView()->SetHighColor(IsEnabled() ? Look::kText : Look::Faded(Look::kText, ViewColor()));
}

void QoTextControl::AttachedToWindow() {
  QoControl::AttachedToWindow();
  // The faded colours are mixed with ViewColor(), so they are worked out again once the control is
  // in a window.
  ColorField();
}

void QoTextControl::Draw(QoRect) {
  Look::DrawLabel(*this, Label(), {0, 0, divider_ - 1, Bounds().bottom}, LabelColor());
  Look::DrawFieldBorder(*this, FieldFrame(), {IsEnabled(), Look::ShowsFocus(*TextView())});
}

void QoTextControl::MakeFocus(bool focus) {
  if (IsEnabled()) TextView()->MakeFocus(focus);
}
