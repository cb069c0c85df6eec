// The compile generator runs the jobs of one build phase: one job per file line, at most N at a
// time, each with a shared area of its own, and tells the project window with 'CoDn' when every
// job has ended. One run at a time for the whole IDE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/Status.h"

class KzCompile;
class KzFileGetter;
class QoList;
class QoLooper;

// Posted to the run's looper when every job of a run has ended.
constexpr uint32_t kCompileRunDone = 'CoDn';
// The size of each slot's area "compilearea".
constexpr size_t kCompileAreaSize = 0xA000;
constexpr int32_t kMaxConcurrentCompiles = 4;

class KzCompileGenerator {
 public:
  // Prepares a run over the lines (owned by the caller) with at most `concurrency` tools at once.
  static status_t Start(int32_t concurrency, QoList* lines, QoLooper* looper, int32_t kind,
                        KzFileGetter* fileGetter);
  // Starts the prepared run.
  static void Resume();
  // Cancels the run: no job starts any more, the running ones are killed, and no 'CoDn' follows.
  // The run's thread then ends by itself once its jobs have.
  static void Stop();
  // Takes a free slot of the run: its index, or -1 when every slot is busy.
  static int32_t TakeSlot();
  // Frees the slot that holds the job; nothing when none does.
  static void ReleaseSlot(KzCompile* job);
  // No run is prepared or running.
  static bool Idle();
  // A job of the last run failed, or one of its lines gave no job.
  static bool LastRunFailed();
  // The number of slots of the current run; 0 when idle.
  static int32_t SlotCount();
};
