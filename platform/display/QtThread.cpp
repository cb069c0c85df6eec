// Starting and stopping Qt. Its event loop gets a thread of its own, since a program's main thread
// runs the application's message loop.
#include <pthread.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <semaphore>
#include <shared_mutex>
#include <thread>

#include "platform/display/QtSupport.h"

namespace {

std::atomic<DisplayServer*> gReplacement;
std::atomic<void (*)(const DisplayEvent&)> gListener;
std::atomic<bool> gRunning;

[[noreturn]] void ExitWithoutDisplay() {
  std::fprintf(stderr, "%s: cannot open a display\n", program_invocation_short_name);
  std::_Exit(1);
}

// Qt explains a failed connection at length and then aborts.
void HandleStartupMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) ExitWithoutDisplay();
}

void HandleMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg || type == QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

void StartQt(bool offscreen) {
  static char platformOption[] = "-platform", offscreenName[] = "offscreen";
  static char* arguments[] = {program_invocation_short_name, platformOption, offscreenName,
                              nullptr};
  static int count = offscreen ? 3 : 1;

  qInstallMessageHandler(HandleStartupMessage);
  // The kit draws on whole pixels.
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  new QApplication(count, arguments);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_ALL, "C");  // Qt took the user's, which changes how numbers are read
  qInstallMessageHandler(HandleMessage);
}

DisplayServer* Start() {
  static DisplayServer* display = gReplacement;
  static std::binary_semaphore started(0);
  std::thread([] {
    StartQt(display != nullptr);
    if (!display) display = QtDisplay_Create().release();
    started.release();
    QApplication::exec();
  }).detach();
  started.acquire();
  gRunning = true;
  return display;
}

// Qt cleans up after each thread that has used it, which crashes once the process has begun to
// destroy Qt's static objects. A thread shares this lock while it ends, and the exit takes it for
// good.
std::shared_mutex gThreadEndings;

// Qt's cleaning up is among the first round of the destructors of thread keys; this waits for the
// second.
struct ThreadEndingGuard {
  ~ThreadEndingGuard() {
    if (gettid() == getpid()) return;
    gThreadEndings.lock_shared();
    pthread_setspecific(Key(), kFirstRound);
  }

  static void EndRound(void* round) {
    if (round == kFirstRound) {
      pthread_setspecific(Key(), kSecondRound);
    } else {
      gThreadEndings.unlock_shared();
    }
  }

  static pthread_key_t Key() {
    static const pthread_key_t key = [] {
      pthread_key_t made;
      pthread_key_create(&made, EndRound);
      return made;
    }();
    return key;
  }

  static constexpr const char* kFirstRound = "first";
  static constexpr const char* kSecondRound = "second";
};

// Halts Qt's work in other threads when the main thread exits.
struct ExitGuard {
  ~ExitGuard() {
    if (!gRunning || getpid() != process) return;
    static std::binary_semaphore halted(0);
    QtThread_Post([] {
      halted.release();
      for (;;) pause();
    });
    halted.acquire();
    gThreadEndings.lock();
  }

  pid_t process = getpid();
};

[[gnu::constructor]] void GuardMainThread() { thread_local ExitGuard guard; }

}  // namespace

DisplayServer& Display_Get() {
  static DisplayServer& display = *Start();
  return display;
}

void Display_Replace(DisplayServer& display) { gReplacement = &display; }

void Display_SetListener(void (*listener)(const DisplayEvent&)) { gListener = listener; }

void Display_Report(const DisplayEvent& event) {
  if (auto listener = gListener.load()) listener(event);
}

void QtThread_NoteUse() { thread_local ThreadEndingGuard guard; }

void QtThread_Post(std::function<void()> task) {
  QtThread_NoteUse();
  QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

void QtThread_Call(const std::function<void()>& task) {
  QtThread_NoteUse();
  QMetaObject::invokeMethod(qApp, task, Qt::BlockingQueuedConnection);
}
