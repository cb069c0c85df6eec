/*
 * Carries input to the thread that takes it, and a window's pixels to the display. Drawing goes to
 * the canvas, while the display shares a second copy, guarded by its own mutex, that Flush brings
 * up to date area by area. The setup has a lock of its own, as both the program and the user can
 * change the frame.
 */
#include <utility>

#include "platform/interface/Desktop.h"
#include "platform/interface/Window.h"

namespace {

std::atomic<WindowId> gLastWindowId;

}  // namespace

bool InputQueue::Add(const Input& input) {
  std::lock_guard lock(mutex_);
  added_.notify_one();
  auto isMove = [](const Input& any) { return any.kind == DisplayEvent::Kind::MouseMoved; };
  if (inputs_.empty() || !isMove(input) || !isMove(inputs_.back())) {
    inputs_.push_back(input);
    return true;
  }
  // Successive moves become one with the latest position. It keeps the first one's serial, so a
  // TakeUpTo that was meant to reach that move still does. The result tells whether the queue
  // grew.
  const int64_t serial = inputs_.back().serial;
  inputs_.back() = input;
  inputs_.back().serial = serial;
  return false;
}

std::optional<Input> InputQueue::TakeUpTo(int64_t serial) {
  std::lock_guard lock(mutex_);
  if (inputs_.empty() || inputs_.front().serial > serial) return std::nullopt;
  Input input = std::move(inputs_.front());
  inputs_.pop_front();
  return input;
}

std::optional<Input> InputQueue::Take(bigtime_t timeout) {
  std::unique_lock lock(mutex_);
  awaited_ = true;
  added_.wait_for(lock, std::chrono::microseconds(timeout), [this] { return !inputs_.empty(); });
  awaited_ = false;
  // TakeUpTo locks the same mutex, so it must be free by then. After a timeout the queue is empty
  // and the result is null.
  lock.unlock();
  return TakeUpTo(INT64_MAX);
}

bool InputQueue::IsAwaited() const {
  std::lock_guard lock(mutex_);
  // The flag stays set until the waiting thread wakes, so an input that is already there has to be
  // ruled out.
  return awaited_ && inputs_.empty();
}

Surface::Surface(QoWindow* window, const WindowSetup& setup, rgb_color background)
    : id_(++gLastWindowId),
      window_(window),
      owner_(window),
      background_(background),
      setup_(setup) {
  Display_Get().OpenWindow(id_, shown_);
  FitPixels();
  // Comes last, so that the desktop gets a surface that already has its pixels.
  Desktop_Add(this);
}

Surface::~Surface() {
  SetRoot(nullptr);
  Desktop_Remove(this);
  Display_Get().CloseWindow(id_);
}

WindowSetup Surface::Setup() const {
  std::lock_guard lock(setupMutex_);
  return setup_;
}

void Surface::Change(const std::function<void(WindowSetup&)>& change) {
  const WindowSetup before = Setup();
  WindowSetup setup = before;
  // Runs on a copy and without the lock, so the function may itself call Setup().
  change(setup);
  if (setup.frame != before.frame) setup.frameSerial++;
  {
    std::lock_guard lock(setupMutex_);
    setup_ = setup;
  }
  FitPixels();
  if (setup.visible && !before.visible) Desktop_BringToFront(this);
  Display_Get().SetUpWindow(id_, setup);
}

void Surface::FrameChangedByUser(QoRect frame, int32_t serial) {
  {
    std::lock_guard lock(setupMutex_);
    // A report made before the program's latest change of frame is dropped: if Change has raised
    // the serial from 4 to 5, a report with 4 no longer counts.
    if (serial == setup_.frameSerial) setup_.frame = frame;
  }
  FitPixels();
}

void Surface::FitPixels() {
  const QoRect bounds = Setup().frame.OffsetToCopy(0, 0);
  // Compares sizes with the position taken out, so a mere move keeps the pixels.
  if (bounds == canvas.Contents()->Bounds()) return;
  canvas.Resize(bounds, Display_Get().Scale(), background_);
  {
    std::lock_guard lock(shown_->mutex);
    shown_->pixels = *canvas.Contents();
  }
  if (Root()) Root()->ResizeTo(bounds.Width(), bounds.Height());
}

// An update is shown whole, so that its erasing doesn't flicker.
void Surface::PixelsChanged(QoRect area) {
  unshown_ = unshown_ | area;
  if (!UpdateRegion()) Flush();
}

void Surface::Flush() {
  const QoRect area = std::exchange(unshown_, {});
  if (!area.IsValid()) return;
  {
    std::lock_guard lock(shown_->mutex);
    shown_->pixels.Copy(*canvas.Contents(), area, area.LeftTop());
  }
  Display_Get().Present(id_, area);
}

rgb_color Surface::ShownColorAt(QoPoint where) const {
  std::lock_guard lock(shown_->mutex);
  return shown_->pixels.ColorAt(where);
}
