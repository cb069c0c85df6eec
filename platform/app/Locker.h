// A recursive lock, and a guard that holds a locker or a looper for a scope.
#pragma once

#include <memory>
#include <string>

#include "platform/app/AppDefs.h"

class QoLooper;
class RecursiveLock;

// Waiting threads get their turns in order. It may be deleted by the thread that holds it, which
// fails those that wait.
class QoLocker {
 public:
  explicit QoLocker(const char* name = nullptr);
  QoLocker(const QoLocker&) = delete;
  QoLocker& operator=(const QoLocker&) = delete;
  ~QoLocker();

  bool Lock() { return LockWithTimeout(QO_INFINITE_TIMEOUT) == QO_OK; }
  status_t LockWithTimeout(bigtime_t timeout);
  void Unlock();
  // Whether the calling thread holds it.
  bool IsLocked() const;

  const char* Name() const { return name_.c_str(); }

 private:
  friend class QoAutolock;

  std::string name_;
  std::shared_ptr<RecursiveLock> lock_;
};

// What it holds may be deleted, or quit, before the scope ends.
class QoAutolock {
 public:
  explicit QoAutolock(QoLocker& locker);
  // The looper may be null, or gone already.
  explicit QoAutolock(const QoLooper* looper);
  QoAutolock(const QoAutolock&) = delete;
  QoAutolock& operator=(const QoAutolock&) = delete;
  ~QoAutolock();

  bool IsLocked() const { return held_ != nullptr; }
  explicit operator bool() const { return IsLocked(); }

 private:
  std::shared_ptr<RecursiveLock> held_;
};
