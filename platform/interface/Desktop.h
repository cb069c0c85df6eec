// Between the display and the windows: what shows on the screen, and where input goes. Private to
// the kit and its test driver.
//
// Input is noted and routed in the display's thread, so the mouse and the keyboard can be read, and
// a drag goes on, while a window is busy. Each window then takes its input from a queue of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>

#include "platform/display/Display.h"
#include "platform/interface/ViewHost.h"

// The messages by which the desktop reaches a window.
constexpr uint32_t kInputWaiting = FourCC("_INP");  // int64 "serial"
constexpr uint32_t kUpdateNeeded = FourCC("_UPD");
constexpr uint32_t kFrameChanged = FourCC("_WFR");     // rect "frame", int32 "serial"
constexpr uint32_t kWindowActivated = FourCC("_ACT");  // bool "active"
constexpr uint32_t kScreenChanged = FourCC("_SCH");

struct MouseState {
  QoPoint where;  // on the screen
  uint32_t buttons = 0;
  int64_t press = 0;  // counts the times that a button went down when none was
};

struct Input : DisplayEvent {
  int64_t serial = 0;
  bigtime_t when = 0;
  int64_t press = 0;
  std::shared_ptr<const QoMessage> dragged;
  QoPoint dragOffset;
};

class InputQueue {
 public:
  // A move of the mouse takes the place of one that is still waiting. False when it has.
  bool Add(const Input& input);
  // The oldest input, if it isn't newer than a serial.
  std::optional<Input> TakeUpTo(int64_t serial);
  // The oldest input, waiting for one no longer than a time.
  std::optional<Input> Take(bigtime_t timeout);

  // Whether a thread waits in Take with nothing to do.
  bool IsAwaited() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::deque<Input> inputs_;
  bool awaited_ = false;
};

// Views on the screen: a window, or an open menu. Views draw on the canvas, and what they finish is
// copied to the buffer that the display shows.
class Surface : public PixelHost {
 public:
  // A menu's surface has no window.
  Surface(QoWindow* window, const WindowSetup& setup, rgb_color background);
  ~Surface() override;

  QoWindow* Window() const override { return window_; }
  QoPoint ScreenOrigin() const override { return Setup().frame.LeftTop(); }
  void Flush() override;

  // Changes the setup and tells the display.
  void Change(const std::function<void(WindowSetup&)>& change);
  // Takes a frame that the user chose, unless the program has set another since.
  void FrameChangedByUser(QoRect frame, int32_t serial);

  // These are for any thread.
  WindowId Id() const { return id_; }
  WindowSetup Setup() const;
  rgb_color ShownColorAt(QoPoint where) const;
  const QoMessenger& Owner() const { return owner_; }
  void Post(const QoMessage& message) const { owner_.SendMessage(&message); }

  InputQueue input;
  // The serial of the newest input when the window last read a mouse that was held down. It tells
  // the test driver that a busy window has caught up.
  std::atomic<int64_t> polledSerial = -1;

 private:
  void UpdateNeeded() override { Post(QoMessage(kUpdateNeeded)); }
  void PixelsChanged(QoRect area) override;
  void FitPixels();

  const WindowId id_;
  QoWindow* const window_;
  const QoMessenger owner_;
  const rgb_color background_;
  const std::shared_ptr<FrameBuffer> shown_ = std::make_shared<FrameBuffer>();
  QoRect unshown_;
  mutable std::mutex setupMutex_;
  WindowSetup setup_;
};

void Desktop_Add(Surface* surface);
void Desktop_Remove(Surface* surface);
// Visits the surfaces, the front one first. None goes away meanwhile.
void Desktop_ForEachSurface(const std::function<void(Surface&)>& visit);
void Desktop_BringToFront(Surface* surface);

// The mouse now. Once the given press is over, the mouse as that press ended, so that a loop that
// follows one press doesn't run on into the next.
MouseState Desktop_Mouse(std::optional<int64_t> press = std::nullopt);
// Where a button last went down.
QoPoint Desktop_LastPress();
// The serial of the newest input.
int64_t Desktop_InputSerial();

// `outline` is on the screen.
void Desktop_BeginDrag(const QoMessage& message, QoRect outline);

// While it exists, all input goes to one queue, with anything else that should close a menu.
class InputGrab {
 public:
  explicit InputGrab(InputQueue& queue);
  ~InputGrab();

 private:
  InputQueue& queue_;
};

// Sends the answers of a file dialog to a function, in the display's thread; null stops that.
void Desktop_ListenToDialog(DialogId dialog, std::function<void(const DisplayEvent&)> listener);
