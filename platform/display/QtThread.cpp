// Starting and stopping Qt. Its event loop gets a thread of its own, since a program's main thread
// runs the application's message loop.
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <semaphore>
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

// Halts the display thread when the main thread exits, before Qt's static objects are destroyed.
struct ExitGuard {
  ~ExitGuard() {
    if (!gRunning || getpid() != process) return;
    static std::binary_semaphore halted(0);
    QtThread_Post([] {
      halted.release();
      for (;;) pause();
    });
    halted.acquire();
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

void QtThread_Post(std::function<void()> task) {
  QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

void QtThread_Call(const std::function<void()>& task) {
  QMetaObject::invokeMethod(qApp, task, Qt::BlockingQueuedConnection);
}
