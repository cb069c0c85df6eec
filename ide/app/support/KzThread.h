// KzThread: one worker thread that runs one task, with a name, a lock and a cancel flag.
// KzTargeter: a mix-in for views that post their message to another handler on demand.
//
// A task is spawned suspended and starts at Run. When Execute returns, LastCall runs on the worker;
// by default it deletes the task, so a task may end itself. Threads are never killed where they
// stand: Kill sets the cancel flag, wakes whatever the worker waits on through the kernel's cancel
// and waits for its end, without holding `lock`. A task that never ran ends without running.
// Whoever deletes a task that keeps its object (its LastCall doesn't delete it) calls Kill first in
// the subclass's destructor, since the base destructor runs after the subclass is gone.
#pragma once

#include "platform/app/Locker.h"
#include "platform/kernel/Thread.h"

class QoHandler;
class QoLooper;
class QoMessage;

class KzThread {
 public:
  // Every task of the IDE runs at QO_NORMAL_PRIORITY.
  KzThread(const char* name, int32_t priority);
  KzThread(const KzThread&) = delete;
  KzThread& operator=(const KzThread&) = delete;
  virtual ~KzThread();

  // Starts the worker: the kernel's status, or the negative `thread` when spawning failed.
  status_t Run();
  // The task's work, on the worker thread.
  virtual int32_t Execute();
  // On the worker, after Execute; deletes the task.
  virtual void LastCall();

  void Cancel();
  bool Cancelled();
  // Cancels the worker and waits for its end. The worker may hold `lock` while it waits for a lock
  // that the caller holds; the caller must hold no other lock that the worker needs.
  void Kill();

  // The worker's body: the result of Execute is its exit value.
  static int32_t ThreadEntry(void* task);

 protected:
  thread_id thread;  // negative when there is none, or none any more
  bool cancelled = false;
  QoLocker lock;  // guards `thread` and `cancelled`

 private:
  // Kill cancels the worker by this id before it takes `lock`, which the worker may hold.
  const thread_id spawned_;
};

class KzTargeter {
 public:
  // With command 0 there is no message until SetMessage.
  explicit KzTargeter(uint32_t command);
  KzTargeter(const KzTargeter&) = delete;
  KzTargeter& operator=(const KzTargeter&) = delete;
  ~KzTargeter();

  // Takes the message, which may be null, and deletes the one before.
  void SetMessage(QoMessage* message);
  // QO_OK when the handler belongs to a looper, else QO_ERROR (and Invoke tries again later).
  status_t SetTarget(QoHandler* handler);
  // Posts a copy of the message to the target: the post's status, QO_OK with no message, or
  // QO_ERROR when the target has no looper.
  status_t Invoke();

 protected:
  QoMessage* message = nullptr;
  QoHandler* target = nullptr;
  QoLooper* looper = nullptr;
};
