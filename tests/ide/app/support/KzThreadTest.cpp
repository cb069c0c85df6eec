// Worker threads end where they choose to: a cancelled worker is woken from its waits and joined,
// one that never ran never runs, and one that ends by itself deletes itself.
#include "ide/app/support/KzThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/app/Looper.h"

namespace {

// A semaphore for the test to wait on, deleted at the end.
struct Signal {
  sem_id sem = create_sem(0, "signal");
  ~Signal() { delete_sem(sem); }
  void Give() const { release_sem(sem); }
  status_t Take() const { return acquire_sem(sem); }
};

// A task whose work is a function, and which its owner deletes.
class KeptTask : public KzThread {
 public:
  explicit KeptTask(std::function<int32_t(KeptTask&)> work)
      : KzThread("kepttask", QO_NORMAL_PRIORITY), work_(std::move(work)) {}
  // The worker may still use this object's members: stop it first.
  ~KeptTask() override { Kill(); }

  int32_t Execute() override {
    executed = true;
    return work_(*this);
  }
  void LastCall() override {
    onLastCall();
    lastCalled = true;
  }

  thread_id Thread() {
    QoAutolock held(lock);
    return thread;
  }
  QoLocker& OwnLock() { return lock; }

  std::atomic<bool> executed = false;
  std::atomic<bool> lastCalled = false;
  std::function<void()> onLastCall = [] {};

 private:
  std::function<int32_t(KeptTask&)> work_;
};

TEST(KzThread, ATaskThatNeverRanEndsWithoutRunning) {
  std::atomic<bool> ran = false;
  thread_id worker;
  {
    KeptTask task([&](KeptTask&) {
      ran = true;
      return 0;
    });
    worker = task.Thread();
    ASSERT_GE(worker, 0);
    EXPECT_EQ(find_thread("kepttask"), worker);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(find_thread("kepttask"), QO_NAME_NOT_FOUND);
}

TEST(KzThread, ATaskThatEndsDeletesItself) {
  // Deleted on its own thread, which then ends with the task's result.
  struct SelfDeleting : KzThread {
    explicit SelfDeleting(const Signal& deleted)
        : KzThread("selfdeleting", QO_NORMAL_PRIORITY), deleted(deleted) {}
    ~SelfDeleting() override { deleted.Give(); }
    int32_t Execute() override { return 17; }
    const Signal& deleted;
  };
  Signal deleted;
  auto* task = new SelfDeleting(deleted);
  thread_id worker = find_thread("selfdeleting");
  ASSERT_EQ(task->Run(), QO_OK);
  EXPECT_EQ(deleted.Take(), QO_OK);
  status_t exitValue = 0;
  EXPECT_EQ(wait_for_thread(worker, &exitValue), QO_OK);
  EXPECT_EQ(exitValue, 17);
}

TEST(KzThread, ACancelBeforeRunIsSeenFromTheStart) {
  std::atomic<bool> sawCancel = false;
  Signal done;
  KeptTask task([&](KeptTask& self) {
    sawCancel = self.Cancelled();
    done.Give();
    return 0;
  });
  task.Cancel();
  ASSERT_EQ(task.Run(), QO_OK);
  EXPECT_EQ(done.Take(), QO_OK);
  EXPECT_TRUE(sawCancel);
}

// The owner cancels a worker that waits on a semaphore, and on a window's lock that the owner
// itself holds while the worker holds its own task's lock, and joins it: both waits give up, the
// worker winds down through Cancelled, and LastCall doesn't run on a task that its owner deletes.
TEST(KzThread, KillWakesAWorkerFromItsWaitsAndJoinsIt) {
  Signal started;
  Signal never;
  std::atomic<status_t> semaphoreWait = QO_OK;
  auto* semaphoreTask = new KeptTask([&](KeptTask& self) {
    started.Give();
    semaphoreWait = never.Take();
    while (!self.Cancelled()) snooze(1000);
    return 0;
  });
  ASSERT_EQ(semaphoreTask->Run(), QO_OK);
  ASSERT_EQ(started.Take(), QO_OK);
  delete semaphoreTask;
  EXPECT_EQ(semaphoreWait, QO_CANCELED);

  auto* window = new QoLooper("window");
  ASSERT_TRUE(window->Lock());
  std::atomic<bool> gotLock = true;
  auto* lockTask = new KeptTask([&](KeptTask& self) {
    QoAutolock own(self.OwnLock());
    started.Give();
    gotLock = window->Lock();
    if (gotLock) window->Unlock();
    return 0;
  });
  ASSERT_EQ(lockTask->Run(), QO_OK);
  ASSERT_EQ(started.Take(), QO_OK);
  EXPECT_TRUE(lockTask->executed);
  delete lockTask;
  EXPECT_FALSE(gotLock);
  window->Quit();
}

TEST(KzThread, AKeptTaskIsDeletedByItsOwnerAfterItsEnd) {
  Signal done;
  auto* task = new KeptTask([&](KeptTask&) { return 3; });
  thread_id worker = task->Thread();
  ASSERT_EQ(task->Run(), QO_OK);
  status_t exitValue = 0;
  EXPECT_EQ(wait_for_thread(worker, &exitValue), QO_OK);
  EXPECT_EQ(exitValue, 3);
  EXPECT_TRUE(task->lastCalled);
  EXPECT_LT(task->Thread(), 0);
  delete task;
}

// The owner of a task that keeps its object may delete it while its worker is still in LastCall.
TEST(KzThread, AnOwnerWaitsForTheEndOfLastCall) {
  Signal inLastCall;
  std::atomic<bool> finished = false;
  auto* task = new KeptTask([](KeptTask&) { return 0; });
  task->onLastCall = [&] {
    inLastCall.Give();
    // Past the kernel's cancel: the worker still uses the task when it goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished = true;
  };
  ASSERT_EQ(task->Run(), QO_OK);
  ASSERT_EQ(inLastCall.Take(), QO_OK);
  delete task;
  EXPECT_TRUE(finished);
}

// Counts the messages that reach it.
struct Receiver : QoLooper {
  explicit Receiver(const Signal& received) : received(received) {}
  void MessageReceived(QoMessage* message) override {
    if (message->what == 'tgt!') received.Give();
  }
  const Signal& received;
};

TEST(KzTargeter, PostsItsMessageOnceTheTargetHasALooper) {
  Signal received;
  auto* looper = new Receiver(received);
  looper->Run();

  KzTargeter silent(0);
  EXPECT_EQ(silent.SetTarget(looper), QO_OK);
  EXPECT_EQ(silent.Invoke(), QO_OK);  // nothing to post

  QoHandler handler;
  KzTargeter targeter('tgt!');
  EXPECT_EQ(targeter.SetTarget(&handler), QO_ERROR);
  EXPECT_EQ(targeter.Invoke(), QO_ERROR);

  // The handler joins the looper, and a later Invoke finds it there.
  struct Forwarder : QoHandler {
    void MessageReceived(QoMessage* message) override { Looper()->MessageReceived(message); }
  } forwarder;
  EXPECT_EQ(targeter.SetTarget(&forwarder), QO_ERROR);
  ASSERT_TRUE(looper->Lock());
  looper->AddHandler(&forwarder);
  looper->Unlock();
  EXPECT_EQ(targeter.Invoke(), QO_OK);
  EXPECT_EQ(targeter.Invoke(), QO_OK);  // the targeter keeps its message
  EXPECT_EQ(received.Take(), QO_OK);
  EXPECT_EQ(received.Take(), QO_OK);

  silent.SetMessage(new QoMessage('tgt!'));
  EXPECT_EQ(silent.Invoke(), QO_OK);
  EXPECT_EQ(received.Take(), QO_OK);

  ASSERT_TRUE(looper->Lock());
  looper->RemoveHandler(&forwarder);
  looper->Quit();
}

}  // namespace
