// The text field of the add-on's panel: a text view that tells a target of every change to its
// text, by posting it a copy of its change message. It takes only the keys that type into one line
// of options.
#pragma once

#include "platform/interface/TextView.h"

class QoHandler;
class QoLooper;
class QoMessage;

constexpr uint32_t kTextChanged = 0x54584368;  // 'TXCh'

class KzTextView : public QoTextView {
 public:
  KzTextView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
  ~KzTextView() override;

  // -1, and no target, when the handler is in no looper.
  status_t SetTarget(QoHandler* handler);

  void MessageReceived(QoMessage* message) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void Cut(QoClipboard* clipboard) override;
  void Paste(QoClipboard* clipboard) override;

 private:
  void Notify(bool changed);

  bool changed = false;
  QoMessage* changeMessage;
  QoHandler* target = nullptr;
  QoLooper* targetLooper = nullptr;
};
