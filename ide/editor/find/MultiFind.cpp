// The multi-file run, on the thread "multifind": file after file of its copy of the list, the text
// of an open window or of the file on disk, until a match is found, the list has been gone through
// once, or the run is cancelled. It holds at most one window lock at a time, and waits for a lock
// only in steps, looking at its cancel flag between them, so that whoever stops it may hold any
// window's lock while it waits for the thread.
#include <cstring>

#include "ide/app/commands/WindowList.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/PositionToken.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/find/MultiFileListView.h"
#include "ide/editor/regex/Regex.h"
#include "platform/app/Application.h"
#include "platform/app/Messenger.h"
#include "platform/storage/File.h"
#include "platform/storage/FolderCache.h"

namespace {

constexpr uint32_t kOpenFile = FourCC("OpFi");
constexpr bigtime_t kLockStep = 100000;
constexpr int32_t kMinimumBuffer = 16383;
constexpr int32_t kTokenExcerpt = 31;
// The longest that found rows wait for more to fill their message.
constexpr bigtime_t kLongestRowWait = 50000;
// How often the list's arrow follows the files as the run goes through them.
constexpr bigtime_t kMarkInterval = 40000;

// Locks the looper, in steps, until the task is cancelled.
bool LockUnlessCancelled(QoLooper* looper, KzThread* task) {
  while (looper->LockWithTimeout(kLockStep) != QO_OK) {
    if (task->Cancelled()) return false;
  }
  return true;
}

// The text window of the window list that shows the file, locked; null when there is none or the
// run was cancelled. Each window is locked in steps, so that a stop never waits on a window.
KzTextWindow* LockWindowFor(const entry_ref& ref, KzThread* task) {
  for (QoWindow* listed : WindowListWindows()) {
    auto* window = dynamic_cast<KzTextWindow*>(listed);
    if (!window || !LockUnlessCancelled(window, task)) continue;
    entry_ref shown;
    if (window->GetRef(&shown) == QO_OK && shown == ref) return window;
    window->Unlock();
  }
  return nullptr;
}

void SendOpenFile(const entry_ref& ref, const PositionToken* token, sem_id semaphore) {
  QoMessage open(kOpenFile);
  open.AddRef("refs", &ref);
  if (token) open.AddData("Token", kPositionTokenType, token, sizeof *token);
  if (semaphore >= 0) open.AddInt32("SemID", semaphore);
  QoMessenger(qo_app).SendMessage(&open);
}

}  // namespace

KzMultiFindThread::KzMultiFindThread(KzFindThing* owner, const FindSettings& settings,
                                     std::vector<MultiFindFile> files, int32_t currentIndex,
                                     bool continuing)
    : KzThread("multifind", QO_NORMAL_PRIORITY),
      owner_(owner),
      search_(settings),
      files_(std::move(files)),
      startIndex_(currentIndex),
      currentIndex_(currentIndex),
      continuing_(continuing) {}

KzMultiFindThread::~KzMultiFindThread() { Kill(); }

int32_t KzMultiFindThread::Execute() {
  const bool found = MultiFind();
  if (!Cancelled()) Finish(found);
  return 0;
}

bool KzMultiFindThread::MultiFind() {
  const FindSettings& settings = search_.settings;
  const int32_t count = int32_t(files_.size());
  const bool findMode = !settings.batch && !settings.replaceAll;
  bool firstInFile = settings.restart || continuing_;
  bool foundAny = false;
  RegexLastError = 0;
  // The files of a run lie in few folders, whose paths the kit then resolves once each.
  const QoFolderCache folders;
  // However the indexes stand, no file is visited twice.
  for (int32_t visits = 0; visits < count && !Cancelled(); visits++) {
    bool stop = false;
    const bool found = SearchFile(firstInFile, &stop);
    foundAny |= found;
    if (!records_.IsEmpty() && system_time() - records_.FirstWaiting() >= kLongestRowWait) {
      records_.Post();
    }
    if (!settings.singleFile) {
      if (settings.batch || !found) {
        AdvanceFileIndex();
        firstInFile = true;
      } else {
        firstInFile = false;
      }
    }
    if (stop || (found && findMode) || settings.singleFile || currentIndex_ == startIndex_ ||
        (settings.forward && currentIndex_ >= count) || (!settings.forward && currentIndex_ < 0) ||
        RegexLastError != 0) {
      break;
    }
  }
  // What was found reaches the window before the run ends, also when it was stopped. The arrow
  // ends at the file that was searched last, as if it had followed every file; after a stop, the
  // stopper moves it there.
  records_.Post();
  if (lastVisited_ != lastMarked_ && !Cancelled()) MarkRow(lastVisited_);
  buffer_ = {};
  if (openSemaphore_ >= 0) delete_sem(openSemaphore_);
  openSemaphore_ = -1;
  return foundAny;
}

void KzMultiFindThread::AdvanceFileIndex() {
  const int32_t count = int32_t(files_.size());
  if (search_.settings.forward) {
    if (++currentIndex_ >= count && search_.settings.wrap) currentIndex_ = 0;
  } else {
    if (--currentIndex_ < 0 && search_.settings.wrap) currentIndex_ = count - 1;
  }
}

bool KzMultiFindThread::SearchFile(bool firstInFile, bool* stop) {
  if (currentIndex_ < 0 || currentIndex_ >= int32_t(files_.size())) return false;
  const MultiFindFile& file = files_[currentIndex_];
  if (!file.located) return false;
  lastVisited_ = currentIndex_;
  if (system_time() - lastMarkTime_ >= kMarkInterval) MarkRow(currentIndex_);
  if (Cancelled()) return false;

  // An open window's text is searched as the user sees it, unsaved edits and all.
  if (KzTextWindow* window = LockWindowFor(file.ref, this)) {
    const bool found = SearchView(window, firstInFile, file);
    window->Unlock();
    return found;
  }
  if (Cancelled()) return false;

  // A file that is gone or can't be read is passed over. It is opened by the path that its
  // reference came with, which spares recalling its folder by number.
  QoFile disk(file.path.c_str(), QO_READ_ONLY);
  off_t size;
  if (disk.InitCheck() != QO_OK || disk.GetSize(&size) != QO_OK || size >= INT32_MAX) {
    return false;
  }
  if (buffer_.size() < size_t(size) + 1) {
    buffer_.resize(std::max<size_t>(size_t(size), kMinimumBuffer) + 1);
  }
  if (disk.ReadAt(0, buffer_.data(), size_t(size)) != ssize_t(size)) return false;
  buffer_[size] = '\0';
  int64_t length = size;
  if (const int32_t ends = DetectLineEndings(buffer_.data()); ends != kNewlineEnds) {
    ConvertToNewlines(buffer_.data(), &length, ends);
  }
  return SearchText(buffer_.data(), int32_t(length), file, stop);
}

bool KzMultiFindThread::SearchText(char* text, int32_t length, const MultiFindFile& file,
                                   bool* stop) {
  const FindSettings& settings = search_.settings;
  if (settings.batch) return search_.Batch(text, length, &file.ref, file.name.c_str(), &records_);
  int32_t matchStart, matchLength;
  if (settings.replaceAll) {
    if (search_.Find(text, length, 0, &matchStart, &matchLength, false)) {
      *stop = !OpenFileAndWait(file.ref);
    }
    return false;
  }
  if (!search_.Find(text, length, settings.forward ? 0 : length, &matchStart, &matchLength,
                    false)) {
    return false;
  }
  PositionToken token;
  int32_t lineStart = 0;
  token.line = CountLinesBefore(text, matchStart, 0, &lineStart);
  token.selectionStart = matchStart;
  token.selectionLength = matchLength;
  token.prefixLength = std::min(matchLength, kTokenExcerpt);
  memcpy(token.prefix, text + matchStart, token.prefixLength);
  SendOpenFile(file.ref, &token, -1);
  return true;
}

bool KzMultiFindThread::OpenFileAndWait(const entry_ref& ref) {
  if (openSemaphore_ < 0) {
    openSemaphore_ = create_sem(0, "OpenFile");
    if (openSemaphore_ < 0) return false;
  }
  SendOpenFile(ref, nullptr, openSemaphore_);
  // The application releases the semaphore once the window exists; a cancel wakes the wait.
  if (acquire_sem(openSemaphore_) != QO_OK) return false;
  if (KzTextWindow* window = LockWindowFor(ref, this)) {
    if (KzIDETextView* view = SourceViewOf(window)) search_.ReplaceAllInView(view);
    window->Unlock();
  }
  return true;
}

bool KzMultiFindThread::SearchView(KzTextWindow* window, bool firstInFile,
                                   const MultiFindFile& file) {
  KzIDETextView* view = SourceViewOf(window);
  if (!view) return false;
  const FindSettings& settings = search_.settings;
  if (settings.batch)
    return search_.Batch(view->Text(), view->TextLength(), &file.ref, file.name.c_str(), &records_);
  if (settings.replaceAll) {
    search_.ReplaceAllInView(view);
    return false;
  }
  int32_t start;
  if (firstInFile) {
    start = settings.forward ? 0 : view->TextLength();
  } else {
    int32_t selectionStart, selectionEnd;
    view->GetSelection(&selectionStart, &selectionEnd);
    start = settings.forward ? selectionEnd : selectionStart;
  }
  int32_t matchStart, matchLength;
  if (!search_.Find(view->Text(), view->TextLength(), start, &matchStart, &matchLength, false)) {
    return false;
  }
  view->Select(matchStart, matchStart + matchLength);
  view->ScrollToOffset(matchStart);
  window->Activate();
  return true;
}

void KzMultiFindThread::MarkRow(int32_t row) {
  KzMultiFileListView* list = owner_->listView;
  if (!list || !list->Looper() || !LockUnlessCancelled(list->Looper(), this)) return;
  list->MarkRow(row);
  list->Looper()->Unlock();
  lastMarked_ = row;
  lastMarkTime_ = system_time();
}

bool KzMultiFindThread::LockFindWindow() {
  return !owner_->window_ || LockUnlessCancelled(owner_->window_, this);
}

void KzMultiFindThread::Finish(bool found) {
  if (!LockFindWindow()) return;
  bool current;
  {
    std::lock_guard held(owner_->runLock_);
    current = owner_->thread == this && !Cancelled();
    if (current) {
      owner_->thread = nullptr;
      owner_->ended_.push_back(std::move(owner_->run_));
    }
  }
  if (current) {
    owner_->currentIndex = currentIndex_;
    owner_->MultiFindDone(found);
  }
  if (owner_->window_) owner_->window_->Unlock();
  if (current) owner_->EndRun();
}
