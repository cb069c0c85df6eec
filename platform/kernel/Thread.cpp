// Threads and semaphores on those of the host. Every wait sleeps on the one condition of the thread
// table, which is how killing a thread reaches it wherever it is blocked.
#include "platform/kernel/Thread.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

#include "platform/kernel/ThreadTable.h"

using State = ThreadRecord::State;

namespace {

constexpr size_t kEndedThreadsKept = 1024;

// Null in a thread that wasn't spawned here, until it asks for its id.
thread_local ThreadPointer currentThread;

// Takes a thread that wasn't spawned here off the table when it ends.
struct AdoptedThread {
  ThreadPointer thread;

  ~AdoptedThread() {
    ThreadTable& table = ThreadTable::Instance();
    ThreadLock lock(table.mutex);
    table.End(*thread, QO_OK);
  }
};

struct Semaphores {
  std::map<sem_id, int32_t> counts;
  sem_id nextId = 1;
};

// Guarded by the lock of the thread table.
Semaphores& AllSemaphores() {
  static auto* semaphores = new Semaphores;
  return *semaphores;
}

ThreadLock Lock() { return ThreadLock(ThreadTable::Instance().mutex); }

bool IsCanceled() { return currentThread && currentThread->canceled; }

template <class Ready>
status_t Await(ThreadLock& lock, Ready ready) {
  ThreadTable::Instance().changed.wait(lock, [&] { return IsCanceled() || ready(); });
  return IsCanceled() ? QO_CANCELED : QO_OK;
}

void RunThread(ThreadPointer thread) {
  currentThread = thread;
  status_t exitValue = thread->run(*thread);
  ThreadLock lock = Lock();
  ThreadTable::Instance().End(*thread, exitValue);
}

// Making a program's process takes a while, and with the lock held no other thread of the process
// could start, end or wake meanwhile; so the lock is let go for it. The thread is Starting then:
// another resume leaves it to this one, a wait waits, and a kill or a signal reaches the process
// as soon as it exists.
status_t StartProgram(ThreadLock& lock, ThreadRecord& thread) {
  thread.state = State::Starting;
  auto prepare = thread.prepare;
  pid_t process = 0;
  lock.unlock();
  status_t error = prepare(process);
  lock.lock();
  if (error) return error;
  thread.process = thread.group = process;
  if (thread.canceled) kill(process, SIGKILL);
  if (int signal = std::exchange(thread.pendingSignal, 0)) kill(-process, signal);
  return QO_OK;
}

status_t Start(ThreadLock& lock, const ThreadPointer& thread) {
  status_t error = thread->prepare ? StartProgram(lock, *thread) : QO_OK;
  try {
    if (!error) std::thread(RunThread, thread).detach();
  } catch (const std::system_error&) {
    if (thread->process) kill(thread->process, SIGKILL);
    error = QO_NO_MORE_THREADS;
  }
  thread->state = State::Running;
  if (error) ThreadTable::Instance().End(*thread, error);
  ThreadTable::Instance().changed.notify_all();
  return error;
}

}  // namespace

ThreadTable& ThreadTable::Instance() {
  static auto* table = new ThreadTable;
  return *table;
}

ThreadPointer ThreadTable::Add(std::string name) {
  auto thread = std::make_shared<ThreadRecord>();
  thread->id = nextId_++;
  thread->name = std::move(name);
  return threads_[thread->id] = thread;
}

ThreadPointer ThreadTable::Find(thread_id id) const {
  auto entry = threads_.find(id);
  return entry == threads_.end() ? nullptr : entry->second;
}

thread_id ThreadTable::FindLiving(std::string_view name) const {
  for (const auto& [id, thread] : threads_) {
    if (thread->state != State::Ended && !thread->canceled && thread->name == name) return id;
  }
  return QO_NAME_NOT_FOUND;
}

void ThreadTable::End(ThreadRecord& thread, status_t exitValue) {
  thread.state = State::Ended;
  thread.exitValue = exitValue;
  thread.process = 0;
  thread.prepare = nullptr;
  thread.run = nullptr;
  ended_.push_back(thread.id);
  if (ended_.size() > kEndedThreadsKept) {
    threads_.erase(ended_.front());
    ended_.pop_front();
  }
  changed.notify_all();
}

thread_id spawn_thread(thread_func function, const char* name, int32_t, void* data) {
  if (!function) return QO_BAD_VALUE;
  ThreadLock lock = Lock();
  ThreadPointer thread = ThreadTable::Instance().Add(name ? name : "");
  thread->run = [function, data](ThreadRecord&) { return function(data); };
  return thread->id;
}

status_t resume_thread(thread_id id) {
  ThreadLock lock = Lock();
  ThreadPointer thread = ThreadTable::Instance().Find(id);
  if (!thread || thread->state == State::Ended) return QO_BAD_THREAD_ID;
  return thread->state == State::Suspended ? Start(lock, thread) : QO_OK;
}

status_t wait_for_thread(thread_id id, status_t* exitValue) {
  ThreadLock lock = Lock();
  ThreadPointer thread = ThreadTable::Instance().Find(id);
  if (!thread || thread == currentThread) return QO_BAD_THREAD_ID;
  status_t error = thread->state == State::Suspended ? Start(lock, thread) : QO_OK;
  if (!error) error = Await(lock, [&] { return thread->state == State::Ended; });
  if (!error && exitValue) *exitValue = thread->exitValue;
  return error;
}

status_t kill_thread(thread_id id) {
  ThreadTable& table = ThreadTable::Instance();
  ThreadLock lock = Lock();
  ThreadPointer thread = table.Find(id);
  if (!thread || thread->state == State::Ended) return QO_BAD_THREAD_ID;
  thread->canceled = true;
  if (thread->process) kill(thread->process, SIGKILL);
  if (thread->state == State::Suspended) table.End(*thread, QO_CANCELED);
  table.changed.notify_all();
  return QO_OK;
}

bool thread_is_canceled() {
  ThreadLock lock = Lock();
  return IsCanceled();
}

thread_id find_thread(const char* name) {
  ThreadLock lock = Lock();
  if (name) return ThreadTable::Instance().FindLiving(name);
  if (!currentThread) {
    currentThread = ThreadTable::Instance().Add("");
    currentThread->state = State::Running;
    thread_local AdoptedThread adopted = {currentThread};
  }
  return currentThread->id;
}

sem_id create_sem(int32_t count, const char*) {
  if (count < 0) return QO_BAD_VALUE;
  ThreadLock lock = Lock();
  sem_id id = AllSemaphores().nextId++;
  AllSemaphores().counts[id] = count;
  return id;
}

status_t delete_sem(sem_id sem) {
  ThreadLock lock = Lock();
  if (!AllSemaphores().counts.erase(sem)) return QO_BAD_SEM_ID;
  ThreadTable::Instance().changed.notify_all();
  return QO_OK;
}

status_t acquire_sem(sem_id sem) {
  ThreadLock lock = Lock();
  std::map<sem_id, int32_t>& counts = AllSemaphores().counts;
  status_t error = Await(lock, [&] { return !counts.contains(sem) || counts[sem] > 0; });
  if (error) return error;
  if (!counts.contains(sem)) return QO_BAD_SEM_ID;
  --counts[sem];
  return QO_OK;
}

status_t release_sem(sem_id sem) {
  ThreadLock lock = Lock();
  if (!AllSemaphores().counts.contains(sem)) return QO_BAD_SEM_ID;
  ++AllSemaphores().counts[sem];
  ThreadTable::Instance().changed.notify_all();
  return QO_OK;
}

bigtime_t system_time() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

status_t snooze(bigtime_t duration) {
  ThreadLock lock = Lock();
  bool canceled = ThreadTable::Instance().changed.wait_for(
      lock, std::chrono::microseconds(duration), IsCanceled);
  return canceled ? QO_CANCELED : QO_OK;
}
