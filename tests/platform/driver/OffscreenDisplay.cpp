/*
 * Keeps a stack of shown windows and a set of notes under one mutex, in place of a real desktop.
 * Window calls end in Restack, which turns a change of the top window into events for
 * Display_Report. The other calls read or write the notes, which a test reaches through WithNotes.
 */
#include "tests/platform/driver/OffscreenDisplay.h"

#include <algorithm>
#include <utility>

OffscreenDisplay& OffscreenDisplay::Installed() {
  static OffscreenDisplay& display = *new OffscreenDisplay;
  Display_Replace(display);
  return display;
}

WindowId OffscreenDisplay::ActiveWindow() {
  std::lock_guard lock(mutex_);
  return shown_.empty() ? 0 : shown_.back();
}

// A popup stays out of the stack, so opening a menu leaves its window active.
void OffscreenDisplay::SetUpWindow(WindowId window, const WindowSetup& setup) {
  if (setup.role != WindowRole::Popup) Restack(window, setup.visible ? Move::Appear : Move::Away);
}

void OffscreenDisplay::Restack(WindowId window, Move move) {
  std::unique_lock lock(mutex_);
  // A window set up again while it shows keeps its place; only ToFront raises it.
  if (move == Move::Appear && std::ranges::count(shown_, window)) return;
  const WindowId before = shown_.empty() ? 0 : shown_.back();
  std::erase(shown_, window);
  if (move != Move::Away) shown_.push_back(window);
  const WindowId after = shown_.empty() ? 0 : shown_.back();
  // With 1 and 2 shown, closing 2 queues Deactivated 2, then Activated 1; closing 1 instead queues
  // nothing. Id 0 means no window.
  if (before == after) return;
  unreported_.push_back({DisplayEvent::Kind::Deactivated, before});
  unreported_.push_back({DisplayEvent::Kind::Activated, after});

  // The listener calls back, so events go out unlocked; one thread at a time keeps their order.
  if (std::exchange(reporting_, true)) return;
  for (; !unreported_.empty(); lock.lock()) {
    const DisplayEvent event = unreported_.front();
    unreported_.pop_front();
    lock.unlock();
    Display_Report(event);
  }
  // The lock is held from the last empty check to here, so no event is left behind.
  reporting_ = false;
}

void OffscreenDisplay::SetCursor(CursorShape shape) {
  WithNotes([=](Notes& notes) { notes.cursor = shape; });
}

void OffscreenDisplay::Beep() {
  WithNotes([](Notes& notes) { notes.beeps++; });
}

std::optional<std::string> OffscreenDisplay::ClipboardText() {
  return WithNotes([](Notes& notes) { return notes.clipboard; });
}

void OffscreenDisplay::SetClipboardText(const std::optional<std::string>& text) {
  WithNotes([&](Notes& notes) { notes.clipboard = text; });
}

void OffscreenDisplay::ShowFileDialog(DialogId dialog, const FileDialogRequest& request) {
  WithNotes([&](Notes& notes) { notes.fileDialogs[dialog] = request; });
}

void OffscreenDisplay::CloseFileDialog(DialogId dialog) {
  WithNotes([=](Notes& notes) { notes.fileDialogs.erase(dialog); });
}

bool OffscreenDisplay::RunPrintDialog(PrintDialog, PrintSettings& settings) {
  const auto file = WithNotes([](Notes& notes) { return notes.printFile; });
  if (file) settings.outputFile = *file;
  return file.has_value();
}
