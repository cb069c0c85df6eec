/*
 * Keeps a working message for the lock's holder and a committed one behind it. Locking refreshes
 * both from the desktop's text, and Commit stores the working one and publishes its text.
 */
#include "platform/interface/Clipboard.h"

#include "platform/display/Display.h"

QoClipboard* const qo_clipboard = new QoClipboard;

namespace {

void AddText(QoMessage& message, std::string_view text) {
  message.AddData("text/plain", QO_MIME_TYPE, text.data(), text.size());
}

}  // namespace

std::optional<std::string> text_of_message(const QoMessage& message) {
  const void* data;
  ssize_t size;
  if (message.FindData("text/plain", QO_MIME_TYPE, &data, &size) != QO_OK &&
      message.FindData("text", QO_TEXT_TYPE, &data, &size) != QO_OK) {
    return std::nullopt;
  }
  return std::string(std::string_view(static_cast<const char*>(data), size));
}

bool QoClipboard::Lock() {
  lock_.lock();
  // A nested lock returns early, so that it doesn't wipe edits not yet committed.
  if (locks_++ > 0) return true;
  const std::optional<std::string> text = Display_Get().ClipboardText();
  // Equal text means that the committed message still stands, so its other fields are kept.
  if (text != text_of_message(committed_)) {
    committed_.MakeEmpty();
    if (text) AddText(committed_, *text);
  }
  data_ = committed_;
  return true;
}

void QoClipboard::Unlock() {
  locks_--;
  lock_.unlock();
}

void QoClipboard::Commit() {
  committed_ = data_;
  Display_Get().SetClipboardText(text_of_message(data_));
}

std::optional<std::string> QoClipboard::Text() {
  Lock();
  std::optional<std::string> text = text_of_message(data_);
  Unlock();
  return text;
}

void QoClipboard::SetText(std::string_view text) {
  // Takes just the mutex, as refreshing data that is about to be replaced would be wasted.
  std::lock_guard guard(lock_);
  Clear();
  AddText(data_, text);
  Commit();
}
