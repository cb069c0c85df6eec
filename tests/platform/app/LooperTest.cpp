// Loopers, locks, filters and replies within one process.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "platform/app/Application.h"
#include "platform/app/Locker.h"

namespace {

using Hook = std::function<void(QoMessage&)>;

// Passes its messages to a hook and checks the looper's lock around it. The tests never delete one
// themselves: quitting does that, and the destructor expects the lock to be held at that moment.
struct TestLooper : QoLooper {
  explicit TestLooper(Hook hook = [](QoMessage&) {}) : hook(std::move(hook)) {}
  ~TestLooper() override { EXPECT_TRUE(IsLocked()); }

  void MessageReceived(QoMessage* message) override {
    EXPECT_TRUE(IsLocked());
    hook(*message);
  }
  bool QuitRequested() override { return mayQuit; }

  Hook hook;
  // What the looper answers to a request to quit; false makes it refuse.
  bool mayQuit = true;
  int count = 0;  // guarded by the lock alone
};

// Turns a function into a filter for one message code, by default for messages however they were
// delivered.
struct TestFilter : QoMessageFilter {
  using Body = std::function<filter_result(QoMessage*, QoHandler**)>;

  TestFilter(uint32_t what, Body body, message_delivery delivery = QO_ANY_DELIVERY)
      : QoMessageFilter(delivery, QO_ANY_SOURCE, what), body(std::move(body)) {}
  filter_result Filter(QoMessage* message, QoHandler** target) override {
    return body(message, target);
  }

  Body body;
};

// Lets a looper work through its queue, and end.
void Finish(QoLooper* looper) {
  // The quit request goes to the end of the queue, so messages posted earlier are handled first.
  // Afterwards the looper is gone and its pointer must not be used.
  thread_id thread = looper->Run();
  looper->PostMessage(QO_QUIT_REQUESTED);
  wait_for_thread(thread, nullptr);
}

// The code of the answer, or an error.
int64_t Ask(QoMessenger messenger, uint32_t what) {
  // The wider result holds both a signed status and an unsigned 32-bit code without mixing them
  // up.
  QoMessage request(what), reply;
  status_t error = messenger.SendMessage(&request, &reply);
  return error ? int64_t(error) : reply.what;
}

// The thread gets a pointer to the body, not a copy, so the caller must keep the body alive until
// the thread has ended.
thread_id Spawn(std::function<status_t()>& body) {
  auto run = [](void* data) { return (*static_cast<std::function<status_t()>*>(data))(); };
  thread_id thread = spawn_thread(run, "worker", QO_NORMAL_PRIORITY, &body);
  resume_thread(thread);
  return thread;
}

TEST(Looper, KeepsOrderAndDropsWhatHasNoHandler) {
  std::vector<uint32_t> seen;
  auto* looper = new TestLooper([&](QoMessage& message) { seen.push_back(message.what); });
  QoHandler stays, leaves, stranger;
  auto dies = std::make_unique<QoHandler>();
  for (QoHandler* handler : {&stays, &leaves, dies.get()}) looper->AddHandler(handler);
  // Posted before the looper runs, so all of them are still queued when two of the handlers go
  // away.
  looper->PostMessage(1);
  looper->PostMessage(2, &leaves);
  looper->PostMessage(3, dies.get());
  looper->PostMessage(4, &stays);
  EXPECT_EQ(looper->PostMessage(5, &stranger), QO_BAD_VALUE);
  EXPECT_TRUE(looper->HasQueuedMessage(4));
  looper->RemoveHandler(&leaves);
  dies.reset();
  Finish(looper);
  // 2 and 3 lost their handlers while queued and are dropped. 4 was sent to a plain handler, which
  // passes it on to the looper.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(stays.Looper(), nullptr);
}

TEST(Looper, FiltersRewriteRedirectAndConsume) {
  std::vector<uint32_t> seen;
  auto* looper = new TestLooper([&](QoMessage& message) { seen.push_back(message.what); });
  QoHandler other;
  looper->AddHandler(&other);
  auto rewrite = [](QoMessage* message, QoHandler**) {
    message->what += 10;
    return QO_DISPATCH_MESSAGE;
  };
  auto redirect = [&](QoMessage*, QoHandler** target) {
    *target = &other;
    return QO_DISPATCH_MESSAGE;
  };
  auto consume = [](QoMessage*, QoHandler**) { return QO_SKIP_MESSAGE; };
  // The order matters: the first filter turns 1 into 11, which the second, made for 1, no longer
  // matches.
  looper->AddCommonFilter(new TestFilter(1, rewrite));
  looper->AddCommonFilter(new TestFilter(1, consume));
  looper->AddFilter(new TestFilter(2, redirect));
  // Runs after the redirection, so 2 reaches the hook as 12.
  other.AddFilter(new TestFilter(2, rewrite));
  // Takes only a 3 that was dropped; the posted 3 gets through.
  looper->AddFilter(new TestFilter(3, consume, QO_DROPPED_DELIVERY));

  QoMessage dropped(3);
  dropped.MarkDropped({1, 1}, {});
  looper->PostMessage(&dropped);
  for (uint32_t what : {1, 2, 3}) looper->PostMessage(what);
  Finish(looper);
  EXPECT_EQ(seen, (std::vector<uint32_t>{11, 12, 3}));
}

TEST(Looper, ARequestKeepsItsWayBack) {
  enum : uint32_t { kIgnore = 1, kCopy, kDetach, kPassOn, kAnswer, kAskSelf };
  auto* second = new TestLooper([](QoMessage& message) { message.SendReply(message.what); });
  QoMessage copy;
  std::future<void> lateAnswer;
  auto* first = new TestLooper([&](QoMessage& message) {
    // The copy outlives the request, but must not keep the sender waiting for a reply.
    if (message.what == kCopy) copy = message;
    if (message.what == kAskSelf) {
      // The looper would wait for an answer that only its own thread can give, so the call has to
      // fail at once.
      EXPECT_EQ(Ask(QoLooper::Current(), kIgnore), QO_WOULD_BLOCK);
    }
    if (message.what == kPassOn) {
      message.what = kAnswer;
      // The forwarded message still knows its sender, so the reply from the second looper goes
      // straight to whoever asked the first.
      second->PostMessage(&message);
    }
    if (message.what == kDetach) {
      // The future is kept outside the hook, because the destructor of one from std::async waits
      // for its task and would hold up the looper.
      lateAnswer = std::async([kept = QoLooper::Current()->DetachCurrentMessage()] {
        snooze(10000);
        std::unique_ptr<QoMessage>(kept)->SendReply(kAnswer);
      });
    }
  });
  first->Run();
  second->Run();
  for (uint32_t what : {kIgnore, kCopy, kAskSelf}) EXPECT_EQ(Ask(first, what), QO_NO_REPLY);
  for (uint32_t what : {kDetach, kPassOn}) EXPECT_EQ(Ask(first, what), kAnswer);
  Finish(first);
  Finish(second);
}

TEST(Looper, WaitsCanGiveUp) {
  auto* looper = new TestLooper;
  looper->Run();
  // Locked twice and unlocked once, the looper is still held by this thread.
  ASSERT_TRUE(looper->Lock() && looper->Lock());
  looper->Unlock();
  EXPECT_EQ(std::async([&] { return looper->LockWithTimeout(1000); }).get(), QO_TIMED_OUT);

  std::function<status_t()> waits[] = {
      [&] { return looper->LockWithTimeout(QO_INFINITE_TIMEOUT); },
      [&] { return status_t(Ask(looper, 1)); },
  };
  for (auto& wait : waits) {
    thread_id thread = Spawn(wait);
    // Both waits would otherwise last as long as this thread holds the lock; killing the waiting
    // thread must end them with an error.
    kill_thread(thread);
    status_t result = QO_OK;
    wait_for_thread(thread, &result);
    EXPECT_EQ(result, QO_CANCELED);
  }
  looper->Quit();
}

TEST(Looper, QuitWhileAHookHasGivenUpTheLock) {
  std::promise<void> unlocked, quit;
  auto* looper = new TestLooper;
  looper->hook = [&](QoMessage&) {
    // Lets the test quit the looper in the middle of a hook. Quit has to return while the hook
    // still waits, since the hook is released only after it.
    looper->Unlock();
    unlocked.set_value();
    quit.get_future().wait();
    // The looper's own thread can still lock it and use its members, while the test's thread no
    // longer can.
    EXPECT_TRUE(looper->Lock());
    ++looper->count;
  };
  thread_id thread = looper->Run();
  looper->PostMessage(1);
  unlocked.get_future().wait();
  ASSERT_TRUE(looper->Lock());
  looper->Quit();
  EXPECT_FALSE(looper->Lock());
  quit.set_value();
  wait_for_thread(thread, nullptr);
}

TEST(Looper, QuitsUnderLoad) {
  for (int round = 0; round < 100; ++round) {
    auto* looper = new TestLooper;
    looper->hook = [looper](QoMessage&) { ++looper->count; };
    thread_id thread = looper->Run();
    QoMessenger messenger(looper);
    // Each user repeats until its call fails, which happens once the looper has quit.
    std::function<bool()> users[] = {
        [&] { return looper->PostMessage(1) == QO_OK && snooze(10) == QO_OK; },
        [&] { return Ask(messenger, 1) == QO_NO_REPLY; },
        [&] {
          QoAutolock lock(looper);
          return lock.IsLocked() && ++looper->count;
        },
    };
    std::vector<std::jthread> threads;
    for (auto& use : users) {
      threads.emplace_back([&use] {
        while (use()) {
        }
      });
    }
    // Moves the quit along from round to round, from no delay to 1980, to catch the users at
    // different points.
    snooze(round * 20);
    // Odd rounds quit by a message, even ones directly under the lock.
    if (round % 2) {
      looper->PostMessage(QO_QUIT_REQUESTED);
    } else if (looper->Lock()) {
      looper->Quit();
    }
    // Joins the users, so this hangs if one of them never notices the end.
    threads.clear();
    wait_for_thread(thread, nullptr);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_FALSE(looper->Lock());
  }
}

TEST(Locker, IsRecursiveAndMayBeDeletedByItsHolder) {
  auto locker = std::make_unique<QoLocker>("test");
  int count = 0;
  auto add = [&] {
    for (int turn = 0; turn < 1000; ++turn) {
      // The second lock is taken by the thread that already holds the first.
      QoAutolock outer(*locker), inner(*locker);
      ++count;
    }
  };
  { std::jthread first(add), second(add); }
  // Both threads have been joined by now; 2 * 1000 turns give 2000 if the lock let no addition get
  // lost.
  EXPECT_EQ(count, 2000);
  QoAutolock lock(*locker);
  EXPECT_TRUE(locker->IsLocked());
  // The locker goes while the guard still holds it, and the guard's destructor must cope with
  // that.
  locker.reset();
}

struct TestWindow : TestLooper {
  TestWindow() {
    // Entered in the application's list before its thread starts. It isn't a real window: the cast
    // pointer just stands for it there.
    QoApplication::AddWindow(AsWindow(), this);
    Run();
  }
  ~TestWindow() override { QoApplication::RemoveWindow(AsWindow()); }
  QoWindow* AsWindow() { return reinterpret_cast<QoWindow*>(this); }
};

TEST(Application, QuitsWhenAllWindowsAgree) {
  QoApplication application(FourCC("TEST"));
  QoMessenger first(new TestWindow);
  auto* second = new TestWindow;
  second->mayQuit = false;
  std::jthread user([&] {
    // The first window agrees and closes, the second refuses, and so the application keeps
    // running.
    Ask(qo_app, QO_QUIT_REQUESTED);
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(qo_app->WindowAt(0), second->AsWindow());
    {
      // The looper's thread reads the flag, so it is changed under the lock.
      QoAutolock lock(second);
      second->mayQuit = true;
    }
    QoMessenger("application/x-TEST").SendMessage(QO_QUIT_REQUESTED);
  });
  // Returns only after the second request, sent by signature, finds the remaining window willing.
  application.Run();
  EXPECT_EQ(application.CountWindows(), 0);
}

}  // namespace
