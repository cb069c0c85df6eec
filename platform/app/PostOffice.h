// How messages find their handlers; private to the kit.
//
// The post office knows every handler and looper that exists. A handler's token is never used
// again, so a message or a messenger that outlives its handler reaches nobody. A looper's queue and
// lock are in its mailbox, which those who use it share, and which so outlives the looper.
#pragma once

#include <functional>
#include <unordered_map>

#include "platform/app/Looper.h"
#include "platform/app/RecursiveLock.h"

constexpr int32_t kNoToken = -1;
// Stands for the application of a process, whatever its own token is.
constexpr int32_t kApplicationToken = 0;

struct Envelope {
  std::unique_ptr<QoMessage> message;
  int32_t addressee = kNoToken;
};

struct Mailbox {
  explicit Mailbox(QoLooper* looper) : looper(looper) {}

  // Takes the lock for a thread that calls in.
  status_t Lock(bigtime_t timeout = QO_INFINITE_TIMEOUT) {
    return lock.Acquire(timeout, RecursiveLock::WhenKilled::GiveUp);
  }

  status_t Put(Envelope envelope);
  // Waits until there is a message; false once the mailbox is closed.
  bool AwaitMessage();
  // The oldest message, if there is one.
  Envelope Take();
  bool Holds(uint32_t what);

  // Drops the messages, and takes no more.
  void Close();
  bool IsClosed();

  QoLooper* const looper;  // to be touched only under the lock
  RecursiveLock lock;
  std::atomic<thread_id> thread = QO_ERROR;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Envelope> queue_;
  bool closed_ = false;
};

// The way back to a sender who waits. It carries one answer, at the latest when it is destroyed.
class ReplyPath {
 public:
  using Carrier = std::function<status_t(const QoMessage& reply)>;

  explicit ReplyPath(Carrier carrier) : carrier_(std::move(carrier)) {}
  ~ReplyPath() { Answer(QoMessage(QO_NO_REPLY)); }

  status_t Answer(const QoMessage& reply) {
    return answered_.exchange(true) ? QO_BAD_PORT_ID : carrier_(reply);
  }
  bool IsAnswered() const { return answered_; }

  // A copy of a message to send on: with a new way back, or else with the one that it has.
  static std::unique_ptr<QoMessage> Forward(const QoMessage& message, Carrier carrier = nullptr);

 private:
  Carrier carrier_;
  std::atomic<bool> answered_ = false;
};

class PostOffice {
 public:
  // Where a handler is. The pointer is good only under the lock of the mailbox.
  struct Address {
    QoHandler* handler = nullptr;
    std::shared_ptr<Mailbox> mailbox;
    int32_t token = kNoToken;
  };

  // Never destroyed, since other threads may run on while the process exits.
  static PostOffice& Instance();

  void AddHandler(QoHandler* handler);
  void RemoveHandler(const QoHandler* handler);
  void AddLooper(std::shared_ptr<Mailbox> mailbox);
  // Its handlers then belong to no looper.
  void RemoveLooper(const QoLooper* looper);
  void SetApplication(const QoHandler* application);

  // These take pointers to what may be gone.
  int32_t TokenOf(const QoHandler* handler);
  std::shared_ptr<Mailbox> MailboxOf(const QoLooper* looper);

  Address Find(int32_t token);
  // Queues a message for a handler, or fails with QO_BAD_PORT_ID.
  status_t Deliver(std::unique_ptr<QoMessage> message, int32_t token);

 private:
  std::mutex mutex_;
  std::unordered_map<const QoHandler*, int32_t> tokens_;
  std::unordered_map<int32_t, QoHandler*> handlers_;
  std::unordered_map<const QoLooper*, std::shared_ptr<Mailbox>> mailboxes_;
  int32_t lastToken_ = kApplicationToken;
  int32_t applicationToken_ = kNoToken;
};
