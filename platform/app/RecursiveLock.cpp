// A fair, recursive lock that can be closed.
#include "platform/app/RecursiveLock.h"

#include <algorithm>

using std::chrono::microseconds;

status_t RecursiveLock::Acquire(bigtime_t timeout, WhenKilled whenKilled) {
  std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  auto isRefused = [&] { return closed_ && self != exception_; };
  if (isRefused()) return QO_BAD_VALUE;
  // A newcomer gets a free lock only when nobody waits, or it would overtake those who asked
  // before. The holder skips the queue, where it would wait for itself.
  if (holder_ == self || (count_ == 0 && waiting_.empty())) {
    holder_ = self;
    ++count_;
    return QO_OK;
  }

  waiting_.push_back(self);
  status_t status = QO_OK;
  for (bigtime_t start = system_time(); !status && (count_ > 0 || waiting_.front() != self);) {
    microseconds left(timeout - (system_time() - start));
    changed_.wait_for(lock, std::min<microseconds>(left, kKillCheckInterval));
    if (left <= microseconds(0)) status = QO_TIMED_OUT;
    if (whenKilled == WhenKilled::GiveUp && thread_is_canceled()) status = QO_CANCELED;
    if (isRefused()) status = QO_BAD_VALUE;
  }
  std::erase(waiting_, self);
  if (status) {
    // The thread that leaves may have been at the front with the lock already free, so the next
    // one has to look again, or it would sleep on until its next check.
    changed_.notify_all();
    return status;
  }
  holder_ = self;
  count_ = 1;
  return QO_OK;
}

void RecursiveLock::ReleaseUpTo(int32_t count) {
  std::lock_guard lock(mutex_);
  if (holder_ != std::this_thread::get_id()) return;
  // ReleaseAll passes INT32_MAX, so the smaller number is taken and the count ends at 0 rather
  // than below it.
  count_ -= std::min(count, count_);
  if (count_ > 0) return;
  holder_ = {};
  changed_.notify_all();
}

int32_t RecursiveLock::Count() const {
  std::lock_guard lock(mutex_);
  return holder_ == std::this_thread::get_id() ? count_ : 0;
}

void RecursiveLock::Close(std::thread::id exception) {
  std::lock_guard lock(mutex_);
  closed_ = true;
  exception_ = exception;
  changed_.notify_all();
}
