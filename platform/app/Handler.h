// A handler receives messages in the thread of the looper that it belongs to, with that looper
// locked. Once it belongs to one, it is changed and deleted only under that lock.
#pragma once

#include <atomic>
#include <string>

#include "platform/app/Message.h"
#include "platform/app/MessageFilter.h"

class QoLooper;

class QoHandler {
 public:
  explicit QoHandler(const char* name = nullptr);
  QoHandler(const QoHandler&) = delete;
  QoHandler& operator=(const QoHandler&) = delete;
  virtual ~QoHandler();

  // Passes the message to the looper's own MessageReceived.
  virtual void MessageReceived(QoMessage* message);

  const char* Name() const { return name_.c_str(); }
  void SetName(const char* name) { name_ = name ? name : ""; }

  // Null when it belongs to none.
  QoLooper* Looper() const { return looper_; }
  bool LockLooper();
  void UnlockLooper();

  // The handler owns its filters, until they are removed.
  void AddFilter(QoMessageFilter* filter) { filters_.Add(filter); }
  bool RemoveFilter(QoMessageFilter* filter) { return filters_.Remove(filter); }

 private:
  friend class QoLooper;
  friend class PostOffice;

  std::string name_;
  std::atomic<QoLooper*> looper_ = nullptr;
  MessageFilterList filters_;
};
