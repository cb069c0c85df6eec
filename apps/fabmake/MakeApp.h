// fabmake's application: it shows its progress in a small window and on standard error, runs the
// work once on the thread "make_func", and quits only once that has ended.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/Messenger.h"

class QoStringView;

class MakeApp : public QoApplication {
 public:
  MakeApp();
  ~MakeApp() override;

  void ReadyToRun() override;
  bool QuitRequested() override;
  void MessageReceived(QoMessage* message) override;

  // Prints the text and shows it in the progress window, which the first call makes. Once the
  // window is closed, the text goes to standard error alone.
  void ShowProgress(const std::string& text);
  // Whether the makefile was written; false until the work has ended.
  bool Succeeded() const { return succeeded; }

 private:
  static int32_t MakeFunc(void* app);
  void ProgressWindowClosed();

  friend class ProgressWindow;

  std::mutex progressLock;  // the window's messenger and whether it was made
  bool windowMade = false;
  QoMessenger progressView;
  thread_id worker = -1;
  std::atomic<bool> done = false;
  std::atomic<bool> succeeded = false;
  bool quitWanted = false;  // a quit asked while the work ran; on the application's thread
};
