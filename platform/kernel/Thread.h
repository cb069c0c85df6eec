// Threads, semaphores and the clock.
//
// A thread is killed cooperatively: from then on it can't be found by name, thread_is_canceled() is
// true in it, and its waits for a port, semaphore, thread or time fail with QO_CANCELED. It is
// expected to return soon after.
#pragma once

#include "platform/kernel/Status.h"

using thread_id = int32_t;
using sem_id = int32_t;
using bigtime_t = int64_t;  // microseconds
using thread_func = int32_t (*)(void* data);

// This host leaves priorities to its scheduler.
constexpr int32_t QO_NORMAL_PRIORITY = 10;
constexpr int32_t QO_DISPLAY_PRIORITY = 15;

// A thread that starts when it is resumed: its id, or an error.
thread_id spawn_thread(thread_func function, const char* name, int32_t priority, void* data);
status_t resume_thread(thread_id thread);

// Waits for a thread's end, resuming it if need be. `exitValue` may be null.
status_t wait_for_thread(thread_id thread, status_t* exitValue);

// Cancels a thread, without waiting for it. One that hasn't started never will.
status_t kill_thread(thread_id thread);
bool thread_is_canceled();

// The oldest living thread of that name, or QO_NAME_NOT_FOUND; for null, the calling thread.
thread_id find_thread(const char* name);

// A semaphore: its id, or an error. Deleting it fails those that wait for it with QO_BAD_SEM_ID.
sem_id create_sem(int32_t count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t release_sem(sem_id sem);

// The time since some fixed moment.
bigtime_t system_time();
// Sleeps.
status_t snooze(bigtime_t duration);

// Adds to a value that threads share, and returns what it was before.
inline int32_t atomic_add(int32_t* value, int32_t amount) {
  return __atomic_fetch_add(value, amount, __ATOMIC_SEQ_CST);
}
