// The command line comes from the host, since a program doesn't hand its arguments to the kit.
#include "platform/app/Application.h"

#include <fstream>
#include <ranges>

#include "platform/app/PostOffice.h"
#include "platform/app/RemoteMessages.h"
#include "platform/storage/Entry.h"

// Runs the program's main looper and keeps the list of its windows. The constructor queues the
// command line before it creates the message server, and Run queues the ready message behind that,
// then handles messages in the calling thread. Threads share the window list under one mutex, but
// work on copies of it, so no window is locked or quit while that mutex is held.
QoApplication* qo_app = nullptr;

namespace {

// The pointer serves as the entry's identity. To call a window, the code here goes through the
// messenger, whose LockTarget gives null for one that is gone.
struct WindowEntry {
  QoWindow* window;
  QoMessenger looper;
};

struct WindowList {
  std::mutex mutex;
  std::vector<WindowEntry> entries;
};

// Never destroyed, since other threads may run on while the process exits.
WindowList& AllWindows() {
  static auto* list = new WindowList;
  return *list;
}

// The copy is complete before the guard lets go of the mutex. Windows in it may quit at any time
// afterwards.
std::vector<WindowEntry> PresentWindows() {
  std::lock_guard lock(AllWindows().mutex);
  return AllWindows().entries;
}

// Windows that agreed before a refusal stay closed: if the second of three refuses, the first is
// gone and the third was not asked. With no windows the answer is true.
bool AskWindowsToQuit() {
  for (const WindowEntry& entry : PresentWindows()) {
    QoLooper* window = entry.looper.LockTarget();
    if (!window) continue;
    bool agrees = window->QuitRequested();
    // The hook may have quit the window itself.
    if (!entry.looper.IsValid()) continue;
    if (!agrees) {
      window->Unlock();
      return false;
    }
    window->Quit();
  }
  return true;
}

// The newest go first: an older one may be waiting for an alert.
void QuitWindows() {
  std::vector<WindowEntry> windows = PresentWindows();
  for (const WindowEntry& entry : windows | std::views::reverse) {
    QoLooper* window = entry.looper.LockTarget();
    if (!window) continue;
    // The thread's id must be read before Quit, which may delete the window.
    thread_id thread = window->Thread();
    window->Quit();
    wait_for_thread(thread, nullptr);
  }
}

QoMessage CommandLineMessage() {
  QoMessage message(QO_ARGV_RECEIVED);
  std::ifstream line("/proc/self/cmdline");
  for (std::string argument; std::getline(line, argument, '\0');) {
    message.AddString("argv", argument);
  }
  message.AddString("cwd", QoEntry(".").HostPath());
  return message;
}

void PassArguments(QoApplication& application, const QoMessage& message) {
  std::vector<std::string> texts;
  for (const char* text; message.FindString("argv", int32_t(texts.size()), &text) == QO_OK;) {
    texts.push_back(text);
  }
  std::vector<char*> arguments;
  // The pointers are taken once `texts` has stopped growing, since growth would move the strings.
  // The null that follows isn't counted.
  for (std::string& text : texts) arguments.push_back(text.data());
  arguments.push_back(nullptr);
  application.ArgvReceived(int32_t(texts.size()), arguments.data());
}

}  // namespace

QoApplication::QoApplication(const char* signature) : QoLooper(signature), signature_(signature) {
  qo_app = this;
  PostOffice::Instance().SetApplication(this);
  QoMessage commandLine = CommandLineMessage();
  // The first string is the program's own name, so the message is posted only if a second one
  // exists.
  if (commandLine.HasString("argv", 1)) PostMessage(&commandLine);
  server_ = std::make_unique<MessageServer>(signature);
}

QoApplication::QoApplication(uint32_t code)
    : QoApplication((std::string("application/x-") + FourCC_Spell(code).text).c_str()) {}

QoApplication::~QoApplication() {
  // The loop is stopped before the windows are waited for, as that gives up the application's
  // lock, which a window's thread may need in order to finish.
  server_.reset();
  StopLoop();
  QuitWindows();
  qo_app = nullptr;
}

thread_id QoApplication::Run() {
  PostMessage(QO_READY_TO_RUN);
  RunInCallingThread();
  return Thread();
}

void QoApplication::Quit() { StopLoop(); }

bool QoApplication::QuitRequested() {
  // A window may be waiting for this lock while it holds its own.
  int32_t locks = CountLocks();
  // The lock is recursive, so a lock taken twice is released twice, then taken twice again to
  // match the callers' own Unlock calls.
  for (int32_t count = 0; count < locks; ++count) Unlock();
  bool allQuit = AskWindowsToQuit();
  for (int32_t count = 0; count < locks; ++count) Lock();
  return allQuit;
}

void QoApplication::DispatchMessage(QoMessage* message, QoHandler* handler) {
  if (handler != this) return QoLooper::DispatchMessage(message, handler);
  switch (message->what) {
    case QO_READY_TO_RUN: return ReadyToRun();
    case QO_ARGV_RECEIVED: return PassArguments(*this, *message);
    case QO_REFS_RECEIVED: return RefsReceived(message);
    case QO_APP_ACTIVATED: return AppActivated(message->GetBool("active"));
    case QO_ABOUT_REQUESTED: return AboutRequested();
    // A quit request ends up here; the base class asks QuitRequested and then calls Quit, which
    // stops the loop.
    default: return QoLooper::DispatchMessage(message, handler);
  }
}

QoMessenger QoApplication::Messenger() {
  return PostOffice::Instance().Find(kApplicationToken).handler;
}

status_t QoApplication::GetAppRef(entry_ref* ref) const {
  return QoEntry("/proc/self/exe", true).GetRef(ref);
}

int32_t QoApplication::CountWindows() const { return int32_t(PresentWindows().size()); }

QoWindow* QoApplication::WindowAt(int32_t index) const {
  std::vector<WindowEntry> windows = PresentWindows();
  return index >= 0 && size_t(index) < windows.size() ? windows[index].window : nullptr;
}

void QoApplication::AddWindow(QoWindow* window, QoLooper* looper) {
  QoMessenger messenger(looper);
  std::lock_guard lock(AllWindows().mutex);
  AllWindows().entries.push_back({window, messenger});
}

void QoApplication::RemoveWindow(QoWindow* window) {
  std::lock_guard lock(AllWindows().mutex);
  std::erase_if(AllWindows().entries, [window](auto& entry) { return entry.window == window; });
}
