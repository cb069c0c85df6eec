// A display that shows nothing, and notes what a desktop would do. Like a window manager, it
// activates a window that appears, and the one before when that goes.
#pragma once

#include <deque>
#include <map>

#include "platform/display/Display.h"

class OffscreenDisplay : public DisplayServer {
 public:
  struct Notes {
    std::optional<std::string> clipboard;
    std::map<DialogId, FileDialogRequest> fileDialogs;
    std::optional<std::string> printFile;
    CursorShape cursor = CursorShape::Arrow;
    int32_t beeps = 0;
  };

  // The one display of a test program, which the first call installs.
  static OffscreenDisplay& Installed();

  template <class Function>
  auto WithNotes(Function function) {
    std::lock_guard lock(mutex_);
    return function(notes_);
  }
  WindowId ActiveWindow();

  QoRect ScreenFrame() override { return {0, 0, 1279, 799}; }
  int32_t Scale() override { return 1; }
  void OpenWindow(WindowId, std::shared_ptr<FrameBuffer>) override {}
  void SetUpWindow(WindowId window, const WindowSetup& setup) override;
  void ActivateWindow(WindowId window) override { Restack(window, Move::ToFront); }
  void Present(WindowId, QoRect) override {}
  void CloseWindow(WindowId window) override { Restack(window, Move::Away); }
  void SetCursor(CursorShape shape) override;
  void SetDragOutline(QoRect) override {}
  std::optional<uint32_t> QueryModifiers() override { return std::nullopt; }
  void Beep() override;
  std::optional<std::string> ClipboardText() override;
  void SetClipboardText(const std::optional<std::string>& text) override;
  void ShowFileDialog(DialogId dialog, const FileDialogRequest& request) override;
  void CloseFileDialog(DialogId dialog) override;
  bool RunPrintDialog(PrintDialog kind, PrintSettings& settings) override;

 private:
  enum class Move { Appear, ToFront, Away };

  void Restack(WindowId window, Move move);

  std::mutex mutex_;
  Notes notes_;
  std::vector<WindowId> shown_;  // the active one last
  std::deque<DisplayEvent> unreported_;
  bool reporting_ = false;
};
