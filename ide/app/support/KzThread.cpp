// A worker is stopped by the kernel's cancel, which it sees as a failed wait or in Cancelled, and
// is then waited for. Kill clears the task's thread id before it waits, which tells a worker that
// is still in Execute that its owner is deleting the task: it then returns without LastCall.
#include "ide/app/support/KzThread.h"

#include "platform/app/Looper.h"

KzThread::KzThread(const char* name, int32_t priority)
    : thread(spawn_thread(ThreadEntry, name, priority, this)), lock(name), spawned_(thread) {}

KzThread::~KzThread() { Kill(); }

status_t KzThread::Run() {
  QoAutolock held(lock);
  return thread < 0 ? thread : resume_thread(thread);
}

int32_t KzThread::Execute() { return 0; }

void KzThread::LastCall() { delete this; }

void KzThread::Cancel() {
  QoAutolock held(lock);
  cancelled = true;
}

bool KzThread::Cancelled() {
  QoAutolock held(lock);
  return cancelled;
}

void KzThread::Kill() {
  // A task that deletes itself comes here on its own thread, which has nothing left to wait for.
  bool fromOwner = spawned_ >= 0 && spawned_ != find_thread(nullptr);
  // The kernel's cancel wakes the worker from its waits, and so makes it let go of `lock`. A worker
  // that was never resumed ends here without running; for one that has ended this does nothing.
  if (fromOwner) kill_thread(spawned_);
  {
    QoAutolock held(lock);
    thread = -1;
    cancelled = true;
  }
  // Even a worker that is past Execute may still be in LastCall.
  if (fromOwner) wait_for_thread(spawned_, nullptr);
}

int32_t KzThread::ThreadEntry(void* object) {
  auto* task = static_cast<KzThread*>(object);
  int32_t result = task->Execute();
  {
    QoAutolock held(task->lock);
    // Taken by Kill: the owner is deleting the task and waits for this thread to end.
    if (task->thread < 0) return result;
    task->thread = -1;
  }
  task->LastCall();
  return result;
}

KzTargeter::KzTargeter(uint32_t command) : message(command ? new QoMessage(command) : nullptr) {}

KzTargeter::~KzTargeter() { delete message; }

void KzTargeter::SetMessage(QoMessage* newMessage) {
  delete message;
  message = newMessage;
}

status_t KzTargeter::SetTarget(QoHandler* handler) {
  target = handler;
  looper = handler ? handler->Looper() : nullptr;
  return looper ? QO_OK : QO_ERROR;
}

status_t KzTargeter::Invoke() {
  if (!message) return QO_OK;
  if (!looper) {
    status_t status = SetTarget(target);
    if (status != QO_OK) return status;
  }
  return looper->PostMessage(message, target);
}
