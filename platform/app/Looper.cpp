// The loop works from the mailbox and touches the looper only under its lock. So the thread that
// quits an idle looper can simply delete it, and never has to wait for the looper's own thread.
#include "platform/app/Looper.h"

#include <utility>

#include "platform/app/PostOffice.h"

namespace {

// Moves messages from a mailbox to handlers, and settles who deletes the looper. Posting puts a
// copy in the mailbox under the handler's token; Loop waits, takes the lock, finds the handler by
// that token and calls HandleMessage, which runs the filters and then the hook. The mailbox is
// shared and outlives the looper, so the loop can still release the lock after the looper is
// deleted. This variable marks the mailbox that the current thread is looping on.
thread_local const Mailbox* ownMailbox = nullptr;

std::shared_ptr<Mailbox> MailboxOf(const QoLooper* looper) {
  return PostOffice::Instance().MailboxOf(looper);
}

}  // namespace

QoLooper::QoLooper(const char* name) : QoHandler(name), mailbox_(std::make_shared<Mailbox>(this)) {
  PostOffice::Instance().AddLooper(mailbox_);
  AddHandler(this);
}

// Waiting threads are failed and the address is withdrawn before the lock is released, so that
// none of them gets in during destruction.
QoLooper::~QoLooper() {
  mailbox_->Close();
  mailbox_->lock.Close();
  PostOffice::Instance().RemoveLooper(this);
  mailbox_->lock.ReleaseAll();
}

thread_id QoLooper::Run() {
  // Once the thread runs, it may delete the looper.
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  if (mailbox->thread >= 0) return mailbox->thread;
  // The new thread gets its own share of the mailbox. Ownership passes to it only once it has been
  // resumed; on the other paths the share is freed here.
  auto share = std::make_unique<std::shared_ptr<Mailbox>>(mailbox);
  thread_id thread = spawn_thread(ThreadMain, Name(), QO_NORMAL_PRIORITY, share.get());
  // If two threads call Run at once, one of them stores its id. The other kills the thread it
  // spawned, which hasn't been resumed, and returns the stored id.
  if (thread_id none = QO_ERROR; !mailbox->thread.compare_exchange_strong(none, thread)) {
    kill_thread(thread);
  } else if (status_t error = resume_thread(thread)) {
    mailbox->thread = QO_ERROR;
    return error;
  } else {
    share.release();
  }
  return mailbox->thread;
}

int32_t QoLooper::ThreadMain(void* mailbox) {
  std::unique_ptr<std::shared_ptr<Mailbox>> share(static_cast<std::shared_ptr<Mailbox>*>(mailbox));
  Loop(**share);
  return QO_OK;
}

void QoLooper::RunInCallingThread() {
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  mailbox->thread = find_thread(nullptr);
  mailbox->lock.ReleaseAll();
  Loop(*mailbox);
}

void QoLooper::StopLoop() {
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  mailbox->Close();
  // Inside the loop's own thread the lock stays held until the current message is done, when Loop
  // releases it.
  if (ownMailbox != mailbox.get()) mailbox->lock.ReleaseAll();
}

void QoLooper::Loop(Mailbox& mailbox) {
  ownMailbox = &mailbox;
  while (mailbox.AwaitMessage() && mailbox.lock.Acquire() == QO_OK) {
    Envelope next = mailbox.Take();
    // The handler is looked up only now, under the lock, so a message is dropped if its handler
    // was deleted or changed loopers while it waited.
    PostOffice::Address address = PostOffice::Instance().Find(next.addressee);
    if (address.mailbox.get() == &mailbox) {
      mailbox.looper->HandleMessage(std::move(next.message), address.handler);
    }
    mailbox.lock.ReleaseAll();
  }
  ownMailbox = nullptr;
}

void QoLooper::HandleMessage(std::unique_ptr<QoMessage> message, QoHandler* handler) {
  bool outermost = handlingThread_ == std::thread::id();
  if (outermost) handlingThread_ = std::this_thread::get_id();
  QoMessage* handled = message.get();
  // A nested call sets the outer message aside and puts it back afterwards.
  std::unique_ptr<QoMessage> interrupted = std::exchange(current_, std::move(message));

  handler = ApplyFilters(handled, ResolveTarget(handled, handler ? handler : this));
  if (handler && !hasQuit_) DispatchMessage(handled, handler);

  // A hook may have given the lock up.
  if (mailbox_->lock.Count() == 0) mailbox_->lock.Acquire();
  current_ = std::move(interrupted);
  // Only the outermost call may delete the looper, because the outer calls still use its members.
  if (!outermost) return;
  handlingThread_ = {};
  if (hasQuit_) delete this;
}

QoHandler* QoLooper::ApplyFilters(QoMessage* message, QoHandler* target) {
  if (!target || commonFilters_.Run(message, &target) == QO_SKIP_MESSAGE) return nullptr;
  // Repeats until a handler's own filters leave the target alone. If A's filters turn the message
  // to B, B's filters run too, and B is returned once they keep it. A target outside this looper
  // drops the message.
  for (QoHandler* filtered = nullptr; HasHandler(target);) {
    if (target == filtered) return target;
    filtered = target;
    if (filtered->filters_.Run(message, &target) == QO_SKIP_MESSAGE) break;
  }
  return nullptr;
}

void QoLooper::DispatchMessage(QoMessage* message, QoHandler* handler) {
  if (message->what != QO_QUIT_REQUESTED || handler != this) {
    handler->MessageReceived(message);
  } else if (QuitRequested()) {
    Quit();
  }
}

void QoLooper::Quit() {
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  if (mailbox->lock.Acquire() != QO_OK) return;
  // A repeated Quit just gives back the lock that it took above.
  if (std::exchange(hasQuit_, true)) return mailbox->lock.Release();
  mailbox->Close();

  std::thread::id self = std::this_thread::get_id();
  // No message is being handled, so nothing further up uses the looper and it can go at once, on
  // whichever thread this is.
  if (handlingThread_ == std::thread::id()) {
    mailbox->lock.Close(self);
    delete this;
    return;
  }
  mailbox->lock.Close(handlingThread_);
  // Another thread can get here when a hook has given the lock up. It must let go, since the
  // handling thread takes the lock again before it deletes the looper.
  if (handlingThread_ != self) mailbox->lock.ReleaseAll();
}

QoLooper* QoLooper::Current() { return ownMailbox ? ownMailbox->looper : nullptr; }

thread_id QoLooper::Thread() const {
  std::shared_ptr<Mailbox> mailbox = MailboxOf(this);
  return mailbox ? mailbox->thread.load() : QO_BAD_VALUE;
}

status_t QoLooper::LockWithTimeout(bigtime_t timeout) {
  std::shared_ptr<Mailbox> mailbox = MailboxOf(this);
  return mailbox ? mailbox->Lock(timeout) : QO_BAD_VALUE;
}

void QoLooper::Unlock() {
  if (std::shared_ptr<Mailbox> mailbox = MailboxOf(this)) mailbox->lock.Release();
}

int32_t QoLooper::CountLocks() const {
  std::shared_ptr<Mailbox> mailbox = MailboxOf(this);
  return mailbox ? mailbox->lock.Count() : 0;
}

status_t QoLooper::PostMessage(const QoMessage* message, QoHandler* handler) {
  PostOffice& office = PostOffice::Instance();
  std::shared_ptr<Mailbox> mailbox = MailboxOf(this);
  if (!mailbox) return QO_BAD_PORT_ID;
  PostOffice::Address address = office.Find(office.TokenOf(handler ? handler : this));
  // Refuses a handler that belongs to another looper or to none.
  if (!message || address.mailbox != mailbox) return QO_BAD_VALUE;
  return mailbox->Put({ReplyPath::Forward(*message), address.token});
}

status_t QoLooper::PostMessage(uint32_t what, QoHandler* handler) {
  QoMessage message(what);
  return PostMessage(&message, handler);
}

bool QoLooper::HasQueuedMessage(uint32_t what) const { return mailbox_->Holds(what); }

void QoLooper::AddHandler(QoHandler* handler) {
  // A handler that already has a looper stays with it; it must be removed there first.
  if (!handler->looper_) handler->looper_ = this;
}

bool QoLooper::RemoveHandler(QoHandler* handler) {
  if (handler == this || !HasHandler(handler)) return false;
  handler->looper_ = nullptr;
  return true;
}

bool QoLooper::HasHandler(const QoHandler* handler) const {
  PostOffice& office = PostOffice::Instance();
  return office.Find(office.TokenOf(handler)).mailbox == mailbox_;
}
