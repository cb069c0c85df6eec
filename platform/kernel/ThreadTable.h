// The threads of this process and the programs that it started, which go by thread ids too; private
// to the kernel layer. One lock guards them all, and every change wakes every waiter.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Thread.h"

struct ThreadRecord {
  // A program is Starting while its process is made, which happens without the lock.
  enum class State { Suspended, Starting, Running, Ended };

  thread_id id = -1;
  std::string name;
  State state = State::Suspended;
  bool canceled = false;
  status_t exitValue = QO_OK;

  // Starts the program when the thread is resumed, without the lock, and gives its process; a
  // failure ends the thread. Empty for a thread that is no program.
  std::function<status_t(pid_t& process)> prepare;
  // Runs on a thread of the host, and returns the exit value.
  std::function<status_t(ThreadRecord&)> run;

  pid_t process = 0;      // of a started program, until it has ended
  pid_t group = 0;        // the process group that the program leads, kept after its end
  int pendingSignal = 0;  // sent to the program while it was Starting
};

using ThreadPointer = std::shared_ptr<ThreadRecord>;
using ThreadLock = std::unique_lock<std::mutex>;

struct ThreadTable {
  std::mutex mutex;
  std::condition_variable changed;

  // Never destroyed, since other threads may run on while the process exits.
  static ThreadTable& Instance();

  // The rest needs the lock.

  ThreadPointer Add(std::string name);
  ThreadPointer Find(thread_id id) const;
  thread_id FindLiving(std::string_view name) const;
  void End(ThreadRecord& thread, status_t exitValue);

 private:
  std::map<thread_id, ThreadPointer> threads_;
  std::deque<thread_id> ended_;  // kept for a while, for those who wait late
  thread_id nextId_ = 1;
};
