// The application is a program's first looper. It runs in the thread that calls Run, keeps the list
// of windows, and is what other processes reach by the program's signature. Unlike other loopers it
// may live on the stack: Quit only makes Run return.
#pragma once

#include "platform/app/Looper.h"

class MessageServer;
class QoWindow;

class QoApplication : public QoLooper {
 public:
  explicit QoApplication(const char* signature);
  // The signature is then "application/x-" and the four characters.
  explicit QoApplication(uint32_t code);
  // Quits the windows that are left.
  ~QoApplication() override;

  // Handles messages until Quit. The command line's arguments, if it has any, arrive first, then
  // what was posted before, then ReadyToRun.
  thread_id Run() override;
  void Quit() override;

  // Asks each window in turn and quits it, until one refuses.
  bool QuitRequested() override;
  virtual void ReadyToRun() {}
  // The current message has the working directory as "cwd".
  virtual void ArgvReceived(int32_t /*count*/, char** /*arguments*/) {}
  virtual void RefsReceived(QoMessage*) {}
  virtual void AppActivated(bool /*active*/) {}
  virtual void AboutRequested() {}

  void DispatchMessage(QoMessage* message, QoHandler* handler) override;

  // Reaches the application from any thread; invalid while there is none.
  static QoMessenger Messenger();
  const char* Signature() const { return signature_.c_str(); }
  // The running program's own file.
  status_t GetAppRef(entry_ref* ref) const;

  // The windows, hidden ones too, oldest first. These need no lock.
  int32_t CountWindows() const;
  QoWindow* WindowAt(int32_t index) const;

  // A window enters itself, as both of the things that it is, and leaves when it is deleted.
  static void AddWindow(QoWindow* window, QoLooper* looper);
  static void RemoveWindow(QoWindow* window);

 private:
  std::string signature_;
  std::unique_ptr<MessageServer> server_;
};

// The program's application, or null.
extern QoApplication* qo_app;
