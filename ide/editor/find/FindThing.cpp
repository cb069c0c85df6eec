// The engine as the find window drives it: a search in one view, the batch listing of a text, and
// the start, end and stop of multi-file runs.
#include <algorithm>

#include "ide/app/project/SourceFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextEngine.h"
#include "ide/app/services/TextWindow.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/find/MultiFileListView.h"
#include "platform/interface/Screen.h"

// The result is null both without a window and when its view named "text" is of another class, so
// callers need only one test.
KzIDETextView* SourceViewOf(QoWindow* window) {
  return window ? dynamic_cast<KzIDETextView*>(window->FindView("text")) : nullptr;
}

KzFindThing::KzFindThing() = default;

KzFindThing::~KzFindThing() {
  std::unique_ptr<KzMultiFindThread> run;
  {
    // The run is taken out under runLock_ but killed after the lock is released, because code such
    // as EndRun takes the same lock.
    std::lock_guard held(runLock_);
    run = std::move(run_);
    thread = nullptr;
  }
  if (run) run->Kill();
  ReapRuns();
}

// Idle means that no run is registered in thread; running_ can still be true for a moment while
// StopMultiFind finishes its work.
bool KzFindThing::IsIdle() {
  std::lock_guard held(runLock_);
  return thread == nullptr;
}

bool KzFindThing::Find(const char* text, int32_t length, int32_t start, int32_t* matchStart,
                       int32_t* matchLength, bool wrap) {
  return search_.Find(text, length, start, matchStart, matchLength, wrap);
}

bool KzFindThing::FindInView(STEngine* view, bool beepOnFail) {
  return search_.FindInView(view, beepOnFail);
}

bool KzFindThing::SelectionMatches(STEngine* view) { return search_.SelectionMatches(view); }

bool KzFindThing::ReplaceSelection(KzIDETextView* view) { return search_.ReplaceSelection(view); }

void KzFindThing::ReplaceAndFind(KzIDETextView* view) {
  // A refused replacement ends the command here, so the selection stays where it is and no search
  // moves it.
  if (!ReplaceSelection(view)) return;
  if (search_.settings.multiFile) {
    StartMultiFind();
  } else {
    FindInView(view, false);
  }
}

void KzFindThing::ReplaceAllInView(KzIDETextView* view, bool beepOnFail) {
  if (!search_.ReplaceAllInView(view) && beepOnFail) beep();
}

void KzFindThing::BatchFindInWindow(KzTextWindow* window) {
  KzIDETextView* view = SourceViewOf(window);
  if (!view) return;
  KzMessageWindow::ClearMessages(kMessageKindInfo, false);
  KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, true);
  entry_ref ref;
  // A text that has no file is listed too; its records then carry a null ref.
  const bool hasFile = window->GetRef(&ref) == QO_OK;
  if (BatchFind(view->Text(), view->TextLength(), hasFile ? &ref : nullptr,
                window->Title().c_str())) {
    if (KzMessageWindow* messages = KzMessageWindow::Instance()) {
      messages->PostMessage(kShowAndActivate);
    }
  } else {
    beep();
  }
}

bool KzFindThing::BatchFind(const char* text, int32_t length, const entry_ref* ref,
                            const char* name) {
  return search_.Batch(text, length, ref, name);
}

// Multi-file runs

void KzFindThing::ReapRuns() {
  std::vector<std::unique_ptr<KzMultiFindThread>> ended;
  {
    std::lock_guard held(runLock_);
    // Ended runs are swapped out under the lock and killed outside it, which keeps runLock_ free
    // during Kill.
    ended.swap(ended_);
  }
  for (auto& run : ended) run->Kill();
}

void KzFindThing::StartMultiFind() {
  if (!IsIdle()) return;
  ReapRuns();
  FindSettings& settings = search_.settings;
  if (settings.batch) {
    KzMessageWindow::ClearMessages(kMessageKindInfo, false);
    KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, false);
  }
  // For example, Stop at EOF without batch, restart or continuing gives a single-file run; a
  // changed option sets restart and so searches the whole list.
  settings.singleFile = settings.stopAtEOF && !settings.batch && !settings.restart && !continuing;
  startIndex = currentIndex;

  // The run takes the files as they are now; the window may change its list while it runs.
  std::vector<MultiFindFile> copies;
  const int32_t count = files ? files->CountItems() : 0;
  copies.reserve(count);
  for (int32_t i = 0; i < count; i++) {
    KzSourceFile* file = files->ItemAt(i);
    MultiFindFile copy;
    copy.name = file->name.data;
    // A file that can't be located still gets an entry, so that currentIndex means the same file
    // in copies as in files.
    copy.located = file->GetRef(&copy.ref) == QO_OK;
    if (copy.located) copy.path = file->path.Path();
    copies.push_back(std::move(copy));
  }
  auto run = std::make_unique<KzMultiFindThread>(this, settings, std::move(copies), currentIndex,
                                                 continuing);
  // The lock spans the start, so nobody who takes it sees thread set without run_. If Run fails,
  // thread is cleared again and the run is deleted on return.
  std::lock_guard held(runLock_);
  thread = run.get();
  if (run->Run() < QO_OK) {
    thread = nullptr;
    return;
  }
  run_ = std::move(run);
  running_ = true;
}

void KzFindThing::FindInNextFile() {
  AdvanceFileIndex();
  // Set before the start, which reads it for singleFile and passes it to the run; MultiFindDone
  // clears it.
  continuing = true;
  StartMultiFind();
}

void KzFindThing::StopMultiFind() {
  std::unique_ptr<KzMultiFindThread> run;
  {
    std::lock_guard held(runLock_);
    // Whoever clears thread first owns the run, so a second stop returns here.
    if (!thread) return;
    run = std::move(run_);
    thread = nullptr;
  }
  run->Kill();
  // Find again goes on where the run was stopped. The caller holds the find window, whose arrow
  // then shows the file that was searched last.
  currentIndex = run->currentIndex_;
  // The list is touched only if its window is locked already; waiting for that lock here could
  // block.
  if (listView && run->lastVisited_ != run->lastMarked_ && run->lastVisited_ >= 0 &&
      listView->Looper() && listView->Looper()->IsLocked()) {
    listView->MarkRow(run->lastVisited_);
  }
  // Passing true avoids the beep and, outside a batch, keeps the index just taken from the run.
  MultiFindDone(true);
  // Comes last, so that a thread in AwaitIdle wakes only after the results are in place.
  EndRun();
}

void KzFindThing::EndRun() {
  {
    std::lock_guard held(runLock_);
    running_ = false;
  }
  runEnded_.notify_all();
}

void KzFindThing::MultiFindDone(bool found) {
  const FindSettings& settings = search_.settings;
  // A fruitless search of the list starts over at file 0 next time, but one continued without wrap
  // keeps its place.
  if ((settings.batch || !found) && !settings.singleFile && (!continuing || settings.wrap)) {
    currentIndex = startIndex = 0;
  }
  continuing = false;
  if (window_) window_->SearchDone(found);
  if (found && settings.batch) {
    if (KzMessageWindow* messages = KzMessageWindow::Instance()) {
      messages->PostMessage(kShowAndActivate);
    }
  } else if (!found) {
    beep();
  }
}

void KzFindThing::AwaitIdle() {
  std::unique_lock held(runLock_);
  // Waits on running_ rather than thread, which StopMultiFind clears before it is done.
  runEnded_.wait(held, [this] { return !running_; });
}

void KzFindThing::AdvanceFileIndex() {
  const int32_t count = files ? files->CountItems() : 0;
  const bool wrap = search_.settings.wrap;
  if (search_.settings.forward) {
    // With three files and wrap, 2 goes to 0 forwards and 0 goes to 2 backwards. Without wrap the
    // index may become 3 or -1.
    if (++currentIndex >= count && wrap) currentIndex = 0;
  } else {
    if (--currentIndex < 0 && wrap) currentIndex = count - 1;
  }
}

void KzFindThing::ResetFileIndex() {
  // No marked row, reported as a negative number, counts as the first file.
  currentIndex = startIndex = listView ? std::max(listView->MarkedRow(), 0) : 0;
}
