// The lock behind lockers and loopers; private to the kit. Threads get it in the order in which
// they asked, so a busy looper can't keep others out. It is shared by all who use it, and so
// outlives its owner: closing it is how they learn that the owner has gone.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/app/AppDefs.h"

// How often a thread that waits looks whether it has been killed.
constexpr std::chrono::milliseconds kKillCheckInterval(50);

class RecursiveLock {
 public:
  enum class WhenKilled { KeepWaiting, GiveUp };

  // QO_OK, QO_TIMED_OUT, QO_CANCELED, or QO_BAD_VALUE when it is closed.
  status_t Acquire(bigtime_t timeout = QO_INFINITE_TIMEOUT,
                   WhenKilled whenKilled = WhenKilled::KeepWaiting);

  // These do nothing in a thread that doesn't hold it.
  void Release() { ReleaseUpTo(1); }
  void ReleaseAll() { ReleaseUpTo(INT32_MAX); }
  int32_t Count() const;

  // From now on only `exception`, if that is a thread, can get it.
  void Close(std::thread::id exception = {});

 private:
  void ReleaseUpTo(int32_t count);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id holder_;
  int32_t count_ = 0;
  std::deque<std::thread::id> waiting_;
  bool closed_ = false;
  std::thread::id exception_;
};
