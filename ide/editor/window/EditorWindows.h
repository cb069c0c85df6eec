// The small windows and views around a text window: the info strip in its bottom left corner
// and the go-to-line window.
#pragma once

#include <cstdint>

#include "platform/interface/View.h"
#include "platform/interface/Window.h"

class KzIDETextView;
class KzTextWindow;
class QoBitmap;
class QoTextView;

// The line number of the caret, and the header, function, file-type and lock pop-ups.
class KzTextInfoView : public QoView {
 public:
  KzTextInfoView(QoRect frame, KzTextWindow* window, KzIDETextView* view);
  ~KzTextInfoView() override;

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void Pulse() override;

  int32_t LineNumber() const { return lineNumber; }

 private:
  enum Icon : int32_t { kHeader, kFunctions, kFileType, kLock };

  static QoRect IconFrame(int32_t icon);
  // The bitmap of an icon, pressed or not; the lock's by the window's lock state.
  const QoBitmap* IconBitmap(int32_t icon, bool pressed) const;
  void DrawIcon(int32_t icon, bool pressed);
  void RunPopup(int32_t icon);

  int32_t lineNumber = 1;
  KzIDETextView* textView;
  KzTextWindow* textWindow;
};

class KzGoToLineWindow : public QoWindow {
 public:
  KzGoToLineWindow(KzTextWindow* window, QoPoint where);
  ~KzGoToLineWindow() override;

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void WindowActivated(bool active) override;

 private:
  KzTextWindow* textWindow;
  QoTextView* numberField;
};
