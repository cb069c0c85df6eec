/*
 * Runs the makefile work on its own thread and shows each line of progress on stderr and in a
 * window that the first line creates. ReadyToRun starts MakeFunc, which stores the result, sets
 * done and posts kWorkEnded. A quit request that comes before done is refused but remembered in
 * quitWanted, and kWorkEnded then repeats it. progressLock guards windowMade and progressView.
 */
#include "apps/fabmake/MakeApp.h"

#include <cstdio>
#include <filesystem>

#include "apps/fabmake/Fabmake.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/kernel/Thread.h"

namespace {

constexpr uint32_t kWorkEnded = FourCC("MkDn");
constexpr char kIDESignature[] = "application/x-kz-Vorrel";
constexpr int32_t kWorkerPriority = 10;

}  // namespace

// Closing it ends the application as soon as the work allows.
class ProgressWindow : public QoWindow {
 public:
  explicit ProgressWindow(MakeApp* app)
      : QoWindow(QoRect(200, 100, 500, 200), "Make makefile progress", QO_TITLED_WINDOW,
                 QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
        app(app) {
    view = new QoStringView(Bounds().InsetByCopy(10, 0), "progress", "", QO_FOLLOW_ALL);
    AddChild(view);
  }

  bool QuitRequested() override {
    app->ProgressWindowClosed();
    QoApplication::Messenger().SendMessage(QO_QUIT_REQUESTED);
    return true;
  }

  QoStringView* view;

 private:
  MakeApp* app;
};

MakeApp::MakeApp() : QoApplication(FourCC("MAKE")) {}

MakeApp::~MakeApp() {
  // The worker uses this object through its data pointer, so it must end first.
  if (worker >= 0) wait_for_thread(worker, nullptr);
}

void MakeApp::ReadyToRun() {
  QoApplication::ReadyToRun();
  worker = spawn_thread(MakeFunc, "make_func", kWorkerPriority, this);
  if (worker < 0 || resume_thread(worker) != QO_OK) {
    ShowProgress("Can't start the work");
    // No worker will post kWorkEnded, and without done every quit request would be refused.
    done = true;
  }
}

int32_t MakeApp::MakeFunc(void* data) {
  auto* app = static_cast<MakeApp*>(data);
  std::string folder = std::filesystem::current_path().string();
  // Fabmake_Run needs the closing slash, which current_path gives only for a root folder.
  if (!folder.ends_with('/')) folder += '/';
  app->succeeded = Fabmake_Run(QoMessenger(kIDESignature), folder,
                               [app](const std::string& text) { app->ShowProgress(text); });
  // Set before the message is posted, so that the quit it may lead to isn't refused again.
  app->done = true;
  app->PostMessage(kWorkEnded);
  return 0;
}

bool MakeApp::QuitRequested() {
  if (!done) {
    quitWanted = true;
    return false;
  }
  return QoApplication::QuitRequested();
}

void MakeApp::MessageReceived(QoMessage* message) {
  if (message->what != kWorkEnded) return QoApplication::MessageReceived(message);
  if (quitWanted) PostMessage(QO_QUIT_REQUESTED);
}

void MakeApp::ShowProgress(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::lock_guard hold(progressLock);
  if (!windowMade) {
    windowMade = true;
    auto* window = new ProgressWindow(this);
    // Read before Show, since a window on show can be closed and take its view with it.
    progressView = QoMessenger(window->view);
    window->Show();
  }
  // Locked, the window can't go while its text changes.
  QoLooper* looper = progressView.LockTarget();
  // Once the window is closed, lines go to stderr alone; windowMade stays true, so no second
  // window opens.
  if (!looper) return;
  static_cast<QoStringView*>(progressView.Target())->SetText(text.c_str());
  looper->Unlock();
}

void MakeApp::ProgressWindowClosed() {
  std::lock_guard hold(progressLock);
  progressView = QoMessenger();
}
