#include "ide/app/widgets/KzTextView.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ide/app/support/WindowHelpers.h"
#include "platform/display/Utf8.h"
#include "platform/interface/Window.h"

KzTextView::KzTextView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : QoTextView(frame, name, frame.OffsetToCopy(0, 0).InsetByCopy(2, 2), resizingMode, flags),
      KzTargeter(kTextChangedMessage) {
  DisallowControlChars(this);
}

void KzTextView::MessageReceived(QoMessage* received) {
  const void* data;
  ssize_t size;
  if (received->what == QO_SIMPLE_DATA && received->WasDropped() &&
      received->FindData("text/plain", QO_MIME_TYPE, &data, &size) == QO_OK) {
    SetChanged(true);
  }
  QoTextView::MessageReceived(received);
}

void KzTextView::KeyDown(const char* bytes, int32_t numBytes) {
  const int32_t lengthBefore = TextLength();
  int32_t start, end;
  GetSelection(&start, &end);
  const int32_t selected = end - start;
  const bool oneCharacter = selected > 0 && Utf8_CharacterLength(Text(), start) == selected;
  bool changed = false;

  switch (bytes[0]) {
    case QO_LEFT_ARROW:
    case QO_RIGHT_ARROW:
    case QO_UP_ARROW:
    case QO_DOWN_ARROW:
    case QO_BACKSPACE: QoTextView::KeyDown(bytes, numBytes); break;
    case QO_HOME:
    case QO_END:
    case QO_PAGE_UP:
    case QO_PAGE_DOWN: return;
    case QO_DELETE:
      if (start == end && start < lengthBefore)
        Select(start, start + Utf8_CharacterLength(Text(), start));
      Delete();
      break;
    case QO_TAB:
      if ((Flags() & QO_NAVIGABLE) && !(Window()->CurrentModifiers() & QO_OPTION_KEY)) {
        QoView::KeyDown(bytes, numBytes);
        return;
      }
      [[fallthrough]];
    case QO_ENTER:
      QoTextView::KeyDown(bytes, numBytes);
      changed = oneCharacter;
      break;
    default: QoTextView::KeyDown(bytes, numBytes); changed = oneCharacter || selected == numBytes;
  }
  if (changed || TextLength() != lengthBefore) SetChanged(true);
}

void KzTextView::MakeFocus(bool focus) {
  if (focus && !IsFocus()) SelectAll();
  QoTextView::MakeFocus(focus);
}

void KzTextView::Cut(QoClipboard* clipboard) {
  QoTextView::Cut(clipboard);
  SetChanged(true);
}

void KzTextView::Paste(QoClipboard* clipboard) {
  QoTextView::Paste(clipboard);
  SetChanged(true);
}

void KzTextView::SetChanged(bool changed) {
  changed_ = changed;
  Invoke();
}

KzTextControl::KzTextControl(QoRect frame, const char* name, const char* label, const char* text,
                             QoMessage* message, uint32_t resizingMode, uint32_t flags)
    : QoTextControl(frame, name, label, text, message, resizingMode, flags) {
  TextView()->AddFilter(new KzTextControlFilter(this));
}

int32_t KzTextControl::IntValue() const {
  const long value = std::strtol(Text(), nullptr, 10);
  return int32_t(std::clamp<long>(value, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max()));
}

KzTextControlFilter::KzTextControlFilter(KzTextControl* control)
    : QoMessageFilter(QO_ANY_DELIVERY, QO_ANY_SOURCE), control_(control) {}

filter_result KzTextControlFilter::Filter(QoMessage* message, QoHandler**) {
  if (message->what == QO_CUT || message->what == QO_PASTE || message->what == QO_KEY_DOWN) {
    QoHandler* target = control_->Target();
    const QoMessage* own = control_->Message();
    if (own && target) {
      if (QoLooper* looper = target->Looper()) looper->PostMessage(own, target);
    }
  }
  return QO_DISPATCH_MESSAGE;
}
