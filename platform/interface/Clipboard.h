// The clipboard holds a message. Its "text/plain" is shared with the desktop's other programs; the
// other fields last until one of them puts something else there.
#pragma once

#include <mutex>

#include "platform/app/Message.h"

class QoClipboard {
 public:
  // Data is for the holder of the lock, and is what the clipboard held when it was locked.
  bool Lock();
  void Unlock();
  QoMessage* Data() { return &data_; }
  void Clear() { data_.MakeEmpty(); }
  // Makes the changes to Data known.
  void Commit();

  // Each of these locks the clipboard itself.
  std::optional<std::string> Text();
  void SetText(std::string_view text);

 private:
  std::recursive_mutex lock_;
  int32_t locks_ = 0;
  QoMessage data_;
  QoMessage committed_;
};

extern QoClipboard* const qo_clipboard;

// The text of a clipboard's or a dragged message: "text/plain", or else "text".
std::optional<std::string> text_of_message(const QoMessage& message);
