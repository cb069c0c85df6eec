/*
 * Feeds a list of lines to compile jobs from a thread of its own, with a counting semaphore that
 * bounds how many run at once. Start fills the shared state and leaves the thread suspended,
 * Resume sets it going, and RunGenerator then takes one semaphore count and one slot per line. A
 * job gives both back through ReleaseSlot, so once the thread has collected the full count again
 * no job is left, and it can free the areas and the file cache. Stop only flags the run and kills
 * its jobs; the cleanup stays with the thread.
 */
#include "ide/build/jobs/CompileGenerator.h"

#include <atomic>
#include <utility>

#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/filecache/FileCache.h"
#include "platform/app/List.h"
#include "platform/app/Locker.h"
#include "platform/app/Looper.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/Thread.h"

namespace {

constexpr int32_t kFileCacheSize = 0x100000;

struct Slot {
  std::atomic<int32_t> useCount{0};
  std::atomic<KzCompile*> job{nullptr};
  area_id area = -1;
};

// The generator's state, guarded by the lock "compilegenerator"; the slots' use counts and jobs
// change by atomic operations, since jobs free their slots without the lock.
struct Generator {
  QoLocker lock{"compilegenerator"};
  Slot slots[kMaxConcurrentCompiles];
  int32_t slotCount = 0;
  sem_id semaphore = -1;
  // At least 0 from the end of Start until RunGenerator has cleaned up, which is what makes Start
  // answer QO_BUSY.
  std::atomic<thread_id> thread{-1};
  QoList* lines = nullptr;
  QoLooper* looper = nullptr;
  int32_t kind = 0;
  KzFileCache* fileCache = nullptr;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> failed{false};
};

Generator& TheGenerator() {
  // Allocated once and not deleted, so no static destructor takes it from threads that still run
  // at exit.
  static auto* generator = new Generator;
  return *generator;
}

// Starts the job of one line in a free slot; a line without a job is booked as a failed compile.
void StartLine(Generator& generator, KzSourceFileLine* line) {
  // The semaphore keeps a slot free for each line that it lets through.
  Slot* slot = &generator.slots[KzCompileGenerator::TakeSlot()];
  KzCompile* job = line->StartCompile(generator.kind);
  status_t result = QO_ERROR;
  if (job) {
    // The slot must know the job before it starts, or a job that ends at once would not be found
    // by ReleaseSlot.
    slot->job = job;
    job->SetArea(slot->area);
    job->SetFileCache(generator.fileCache);
    result = job->Start();
  }
  if (result == QO_OK) return;
  generator.failed = true;
  // The slot lets go of the job before the delete, and the use count drops before the semaphore is
  // released, so whoever acquires the count finds a free slot.
  slot->job = nullptr;
  line->CompileDone(result, 0, 0, nullptr);
  delete job;
  slot->useCount.fetch_add(-1);
  release_sem(generator.semaphore);
}

int32_t RunGenerator(void*) {
  Generator& generator = TheGenerator();
  int32_t jobCount = generator.lines->CountItems();
  for (int32_t i = 0; i < generator.slotCount; i++) {
    void* address;
    generator.slots[i].area =
        create_area("compilearea", &address, kCompileAreaSize, AreaAccess::Read);
    generator.slots[i].useCount = 0;
    generator.slots[i].job = nullptr;
  }

  for (int32_t i = 0; i < jobCount && !generator.cancelled; i++) {
    if (acquire_sem(generator.semaphore) != QO_OK) break;
    QoAutolock hold(generator.lock);
    // Stop sets the flag under the same lock, so checking it again here means that no job starts
    // after Stop has gone through the slots. The count goes back because the drain below waits for
    // all of them.
    if (generator.cancelled) {
      release_sem(generator.semaphore);
      break;
    }
    StartLine(generator, static_cast<KzSourceFileLine*>(generator.lines->ItemAt(i)));
  }

  // Every running job frees its slot when it ends, cancelled or not.
  for (int32_t i = 0; i < generator.slotCount; i++) acquire_sem(generator.semaphore);
  for (int32_t i = 0; i < generator.slotCount; i++) {
    delete_area(generator.slots[i].area);
    generator.slots[i].area = -1;
  }

  QoAutolock hold(generator.lock);
  // Jobs were handed this pointer, so it can go only after the drain.
  delete std::exchange(generator.fileCache, nullptr);
  delete_sem(generator.semaphore);
  generator.semaphore = -1;
  generator.slotCount = 0;
  QoLooper* looper = generator.looper;
  generator.looper = nullptr;
  bool post = !generator.cancelled;
  // Cleared once the rest of the state is reset and before the message is posted, so a receiver of
  // 'CoDn' already finds the generator idle.
  generator.thread = -1;
  if (post && looper) looper->PostMessage(kCompileRunDone);
  return 0;
}

}  // namespace

status_t KzCompileGenerator::Start(int32_t concurrency, QoList* lines, QoLooper* looper,
                                   int32_t kind, KzFileGetter* fileGetter) {
  Generator& generator = TheGenerator();
  QoAutolock hold(generator.lock);
  if (generator.thread >= 0) return QO_BUSY;
  if (concurrency < 1) concurrency = 1;
  if (concurrency > kMaxConcurrentCompiles) concurrency = kMaxConcurrentCompiles;
  int32_t count = lines ? lines->CountItems() : 0;
  // There are no more slots than lines: a concurrency of 9 with 3 lines is first cut to 4, then to
  // 3. An empty list gives no slots, and the run ends as soon as it is resumed.
  generator.slotCount = count < concurrency ? count : concurrency;

  generator.semaphore = create_sem(generator.slotCount, "concurrent");
  if (generator.semaphore < 0) {
    status_t error = generator.semaphore;
    generator.slotCount = 0;
    return error;
  }
  thread_id thread = spawn_thread(RunGenerator, "Compile Thread", QO_NORMAL_PRIORITY, nullptr);
  if (thread < 0) {
    delete_sem(generator.semaphore);
    generator.semaphore = -1;
    generator.slotCount = 0;
    return thread;
  }
  // The spawned thread is still suspended, so it sees these fields complete when it first runs.
  generator.lines = lines;
  generator.looper = looper;
  generator.kind = kind;
  // One megabyte of headers for the run's tools, when they read through the IDE.
  generator.fileCache = fileGetter ? new KzFileCache(kFileCacheSize, fileGetter) : nullptr;
  generator.cancelled = false;
  generator.failed = false;
  generator.thread = thread;
  return QO_OK;
}

void KzCompileGenerator::Resume() {
  Generator& generator = TheGenerator();
  thread_id thread = generator.thread;
  if (thread >= 0) resume_thread(thread);
}

void KzCompileGenerator::Stop() {
  Generator& generator = TheGenerator();
  QoAutolock hold(generator.lock);
  if (generator.thread < 0) return;
  // Set before the kills, with the lock held throughout. The killed jobs can still free their
  // slots, since ReleaseSlot does not take the lock.
  generator.cancelled = true;
  for (int32_t i = 0; i < generator.slotCount; i++) {
    if (KzCompile* job = generator.slots[i].job) KzCompile::KillJob(job);
  }
  // A run that was prepared but never resumed ends at once.
  resume_thread(generator.thread);
}

int32_t KzCompileGenerator::TakeSlot() {
  Generator& generator = TheGenerator();
  for (int32_t i = 0; i < generator.slotCount; i++) {
    Slot& slot = generator.slots[i];
    // Only the caller that raises the count from 0 owns the slot. On a busy slot the count goes
    // from 1 to 2 and back to 1.
    if (slot.useCount.fetch_add(1) == 0) return i;
    slot.useCount.fetch_add(-1);
  }
  return -1;
}

void KzCompileGenerator::ReleaseSlot(KzCompile* job) {
  Generator& generator = TheGenerator();
  for (int32_t i = 0; i < kMaxConcurrentCompiles; i++) {
    Slot& slot = generator.slots[i];
    KzCompile* expected = job;
    // The exchange succeeds for one caller per job, so a second call for the same job releases
    // nothing. A failed exchange overwrites `expected`, which is why it is set anew for each slot.
    if (job && slot.job.compare_exchange_strong(expected, nullptr)) {
      // Recorded before the semaphore is released, so the result is in place before the run can
      // end.
      if (job->Status() != QO_OK) generator.failed = true;
      slot.useCount.fetch_add(-1);
      release_sem(generator.semaphore);
      return;
    }
  }
}

bool KzCompileGenerator::Idle() { return TheGenerator().thread < 0; }
bool KzCompileGenerator::LastRunFailed() { return TheGenerator().failed; }

int32_t KzCompileGenerator::SlotCount() {
  Generator& generator = TheGenerator();
  QoAutolock hold(generator.lock);
  return generator.slotCount;
}
