// A messenger is the address of a handler, in this process or in another of the same user. It is a
// plain value, and stays safe to use when the handler is gone: sending then fails with
// QO_BAD_PORT_ID.
#pragma once

#include "platform/app/AppDefs.h"

class QoHandler;
class QoLooper;
class QoMessage;

class QoMessenger {
 public:
  QoMessenger() = default;
  // To a handler, in whichever looper it is when a message is sent. Null gives an invalid one.
  QoMessenger(const QoHandler* handler);
  // To the running application that has this signature.
  explicit QoMessenger(const char* signature);

  bool IsValid() const;
  team_id Team() const { return team_; }

  // The handler and its looper, if they are in this process. Only the looper's lock keeps them.
  QoHandler* Target(QoLooper** looper = nullptr) const;
  // Locks the handler's looper and returns it; null when either is gone.
  QoLooper* LockTarget() const;

  // Sends a copy, without waiting for the receiver.
  status_t SendMessage(const QoMessage* message) const;
  status_t SendMessage(uint32_t what) const;

  // Sends a copy and waits for the answer. Fails when the receiver's process ends, when the calling
  // thread is killed, and with QO_WOULD_BLOCK when the caller itself holds the receiver's lock.
  status_t SendMessage(const QoMessage* message, QoMessage* reply) const;

  bool operator==(const QoMessenger&) const = default;

 private:
  bool IsLocal() const;

  team_id team_ = -1;
  int32_t token_ = -1;
};
