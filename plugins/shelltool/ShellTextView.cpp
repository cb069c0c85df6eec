#include "plugins/shelltool/ShellTextView.h"

#include "platform/app/Handler.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/display/Keys.h"
#include "platform/display/Utf8.h"

namespace {

// Keys that never reach the text: they would put control characters into the options.
constexpr char kRefusedKeys[] = {QO_ESCAPE, QO_INSERT, QO_FUNCTION_KEY, 14, 15};

}  // namespace

KzTextView::KzTextView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : QoTextView(frame, name, frame.OffsetToCopy(0, 0).InsetByCopy(2, 2), resizingMode, flags),
      changeMessage(new QoMessage(kTextChanged)) {
  for (char key : kRefusedKeys) DisallowChar(key);
}

KzTextView::~KzTextView() { delete changeMessage; }

status_t KzTextView::SetTarget(QoHandler* handler) {
  QoLooper* looper = handler ? handler->Looper() : nullptr;
  target = looper ? handler : nullptr;
  targetLooper = looper;
  return looper ? QO_OK : QO_ERROR;
}

void KzTextView::Notify(bool flag) {
  changed = flag;
  if (targetLooper && changeMessage) targetLooper->PostMessage(changeMessage, target);
}

void KzTextView::KeyDown(const char* bytes, int32_t numBytes) {
  const uint8_t key = uint8_t(bytes[0]);
  const int32_t lengthBefore = TextLength();
  int32_t start = 0, end = 0;
  int32_t replacedWidth = 0;
  switch (key) {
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
      // The character after the caret, all of its bytes, unless a selection is there to go.
      GetSelection(&start, &end);
      if (start == end && end < TextLength()) end = start + Utf8_CharacterLength(Text(), start);
      Select(start, end);
      Delete();
      break;
    default:
      if (key != QO_TAB && key != QO_ENTER && (key < QO_SPACE || key > QO_DELETE)) return;
      // Typing over one character leaves the length as it was, and is a change all the same.
      GetSelection(&start, &end);
      replacedWidth = end - start;
      QoTextView::KeyDown(bytes, numBytes);
  }
  if (replacedWidth == 1 || TextLength() != lengthBefore) Notify(true);
}

void KzTextView::Cut(QoClipboard* clipboard) {
  QoTextView::Cut(clipboard);
  Notify(true);
}

void KzTextView::Paste(QoClipboard* clipboard) {
  QoTextView::Paste(clipboard);
  Notify(true);
}

// A drop of text changes the text once the kit has put it in; the notice arrives after that.
void KzTextView::MessageReceived(QoMessage* message) {
  if (message->WasDropped() && text_of_message(*message)) Notify(true);
  QoTextView::MessageReceived(message);
}
