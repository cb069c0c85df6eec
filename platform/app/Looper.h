// A looper is a thread with a queue of messages, which it hands to its handlers one at a time. Its
// recursive lock is held during each of them; other threads take it to call in directly.
//
// A looper is made with new, is unlocked at first, and is deleted by Quit. Locking and posting look
// its address up before they touch it, so they fail safely on a looper that is gone.
#pragma once

#include <atomic>
#include <thread>

#include "platform/app/Handler.h"

struct Mailbox;

class QoLooper : public QoHandler {
 public:
  explicit QoLooper(const char* name = nullptr);
  ~QoLooper() override;

  // Starts the thread, unless it runs already: its id, or an error.
  virtual thread_id Run();
  // Negative before Run.
  thread_id Thread() const;

  // Ends the looper, which the caller has locked; the lock and the waiting messages go with it. It
  // is deleted at once, or, if it is in the middle of a message, as soon as that is done.
  virtual void Quit();
  // Answers QO_QUIT_REQUESTED: true lets it quit.
  virtual bool QuitRequested() { return true; }

  // False when the looper has quit, or when the calling thread is killed while it waits.
  bool Lock() { return LockWithTimeout(QO_INFINITE_TIMEOUT) == QO_OK; }
  // The same with a limit: QO_OK, QO_TIMED_OUT, QO_CANCELED, or QO_BAD_VALUE for one that has quit.
  status_t LockWithTimeout(bigtime_t timeout);
  void Unlock();
  // Whether the calling thread holds the lock, and how many times.
  bool IsLocked() const { return CountLocks() > 0; }
  int32_t CountLocks() const;
  // Whether the looper's thread waits for the answer to an alert. Any thread.
  bool AwaitsAlert() const { return alertsAwaited_.load() > 0; }

  // Queues a copy for a handler of this looper, by default the looper itself. Never blocks, and
  // works before Run.
  status_t PostMessage(const QoMessage* message, QoHandler* handler = nullptr);
  status_t PostMessage(uint32_t what, QoHandler* handler = nullptr);
  // Whether a message with this code is waiting; QO_ANY_TYPE stands for every code.
  bool HasQueuedMessage(uint32_t what) const;

  // Gets each message that the filters let through, and calls the hook for it.
  virtual void DispatchMessage(QoMessage* message, QoHandler* handler);

  // The rest needs the lock.

  // The message being handled, or null.
  QoMessage* CurrentMessage() const { return current_.get(); }
  // Hands it to the caller, who deletes it.
  QoMessage* DetachCurrentMessage() { return current_.release(); }

  // The looper doesn't own its handlers. Messages for one that has left are dropped.
  void AddHandler(QoHandler* handler);
  bool RemoveHandler(QoHandler* handler);

  // Common filters see the messages of every handler, before its own filters. The looper owns them.
  void AddCommonFilter(QoMessageFilter* filter) { commonFilters_.Add(filter); }
  bool RemoveCommonFilter(QoMessageFilter* filter) { return commonFilters_.Remove(filter); }

  // Handles a message here and now, filters and all, as the current message.
  void HandleMessage(std::unique_ptr<QoMessage> message, QoHandler* handler);

  // The looper whose thread is the calling one, or null.
  static QoLooper* Current();

 protected:
  // Chooses the handler of a message before any filter runs; null drops the message. This is how a
  // window turns input to one of its views.
  virtual QoHandler* ResolveTarget(QoMessage*, QoHandler* addressee) { return addressee; }

  // For a looper that borrows a thread and outlives its loop: RunInCallingThread handles messages
  // until StopLoop.
  void RunInCallingThread();
  void StopLoop();

 private:
  static int32_t ThreadMain(void* mailbox);
  static void Loop(Mailbox& mailbox);
  bool HasHandler(const QoHandler* handler) const;
  QoHandler* ApplyFilters(QoMessage* message, QoHandler* target);

  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<QoMessage> current_;
  MessageFilterList commonFilters_;
  std::thread::id handlingThread_;  // of the outermost HandleMessage that is under way
  bool hasQuit_ = false;
  std::atomic<int32_t> alertsAwaited_ = 0;
  friend class QoAlert;
};
