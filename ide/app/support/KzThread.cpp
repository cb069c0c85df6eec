// A worker is stopped by the kernel's cancel, which it sees as a failed wait or in Cancelled, and
// is then waited for. Kill takes the thread id from the task before it waits, which tells the
// worker that its owner is deleting the task: it then returns without calling LastCall.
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
  // The kernel's cancel wakes the worker from its waits, and so makes it let go of `lock`. A worker
  // that was never resumed ends here without running; for one that has ended this does nothing.
  if (spawned_ >= 0 && spawned_ != find_thread(nullptr)) kill_thread(spawned_);
  thread_id worker;
  {
    QoAutolock held(lock);
    worker = thread;
    thread = -1;
    cancelled = true;
  }
  if (worker >= 0) wait_for_thread(worker, nullptr);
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
