// Something that sends a message when the user acts on it: a control, a menu item, a list.
#pragma once

#include "platform/app/Message.h"

class QoInvoker {
 public:
  // It owns the message, which may be null.
  explicit QoInvoker(QoMessage* message) : message_(message) {}
  virtual ~QoInvoker() = default;

  QoMessage* Message() const { return message_.get(); }
  void SetMessage(QoMessage* message) {
    if (message != Message()) message_.reset(message);
  }
  // The message's code, or 0.
  uint32_t Command() const { return message_ ? message_->what : 0; }

  // Takes a handler or a messenger. Without one, messages go to the window.
  void SetTarget(QoMessenger target) { target_ = target; }
  QoMessenger Messenger() const { return target_; }
  QoHandler* Target() const { return target_.Target(); }

 protected:
  // Sends a copy of a message, with pointer "source" and perhaps int32 "index".
  status_t Send(const QoMessage* message, const QoHandler* window, void* source,
                std::optional<int32_t> index = std::nullopt) const {
    if (!message) return QO_BAD_VALUE;
    QoMessage copy = *message;
    copy.AddPointer("source", source);
    if (index) copy.AddInt32("index", *index);
    return (target_ == QoMessenger() ? QoMessenger(window) : target_).SendMessage(&copy);
  }

 private:
  std::unique_ptr<QoMessage> message_;
  QoMessenger target_;
};
