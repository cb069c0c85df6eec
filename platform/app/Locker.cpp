// Every call holds a share of the lock itself, since another thread may delete the locker the
// moment that it is free.
#include "platform/app/Locker.h"

#include "platform/app/PostOffice.h"

QoLocker::QoLocker(const char* name)
    : name_(name ? name : ""), lock_(std::make_shared<RecursiveLock>()) {}

QoLocker::~QoLocker() { lock_->Close(); }

status_t QoLocker::LockWithTimeout(bigtime_t timeout) {
  return std::shared_ptr(lock_)->Acquire(timeout);
}

void QoLocker::Unlock() { std::shared_ptr(lock_)->Release(); }

bool QoLocker::IsLocked() const { return lock_->Count() > 0; }

QoAutolock::QoAutolock(QoLocker& locker) : held_(locker.lock_) {
  if (held_->Acquire() != QO_OK) held_.reset();
}

QoAutolock::QoAutolock(const QoLooper* looper) {
  std::shared_ptr<Mailbox> mailbox = PostOffice::Instance().MailboxOf(looper);
  if (mailbox && mailbox->Lock() == QO_OK) held_ = {mailbox, &mailbox->lock};
}

QoAutolock::~QoAutolock() {
  if (held_) held_->Release();
}
