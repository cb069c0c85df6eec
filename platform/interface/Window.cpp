// A window's life on the screen, and its views. WindowInput.cpp has the mouse and the keyboard.
#include "platform/interface/Window.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>

#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Desktop.h"
#include "platform/interface/Look.h"
#include "platform/interface/Menu.h"

namespace {

// Room for a title bar and borders around a zoomed window.
constexpr float kZoomTopMargin = 30;
constexpr float kZoomMargin = 5;

// Lists a view before its children and siblings in their order, which is also the order in which
// MoveFocus goes round.
void ListViews(QoView& view, std::vector<QoView*>& views) {
  views.push_back(&view);
  for (QoView* child : view.Children()) ListViews(*child, views);
}

std::vector<QoView*> AllViews(QoView& top) {
  std::vector<QoView*> views;
  ListViews(top, views);
  return views;
}

}  // namespace

// Posts pulses. The next isn't posted until the window has had the last, so a busy window gets one
// and not a backlog.
class QoWindow::Pulser {
 public:
  // The thread waits on a condition instead of sleeping, so a stop request ends it at once,
  // however long the rate.
  Pulser(QoWindow* window, bigtime_t rate)
      : thread_([this, rate, target = QoMessenger(window)](std::stop_token stop) {
          // The mutex guards nothing; the wait just needs a lock.
          std::mutex mutex;
          std::unique_lock lock(mutex);
          std::condition_variable_any stopped;
          // wait_for returns false when the time is up, which means a pulse is due, and true once
          // a stop is requested.
          while (!stopped.wait_for(lock, stop, std::chrono::microseconds(rate),
                                   [&] { return stop.stop_requested(); })) {
            // A pulse is sent only if the flag was clear. PulseViews clears it when the pulse
            // arrives.
            if (!pending.exchange(true)) target.SendMessage(QO_PULSE);
          }
        }) {}

  // Declared before the thread, so it exists before the thread starts and until it has been
  // joined.
  std::atomic<bool> pending = false;

 private:
  // Its destructor requests the stop and joins, so destroying a Pulser waits for its thread.
  std::jthread thread_;
};

QoWindow::QoWindow(QoRect frame, const char* title, window_type type, uint32_t flags,
                   uint32_t workspaces)
    : QoLooper(title), flags_(flags) {
  SetWorkspaces(workspaces);
  const WindowSetup setup{.role = type == QO_MODAL_WINDOW ? WindowRole::Dialog : WindowRole::Normal,
                          .title = title ? title : "",
                          .frame = round_rect(frame),
                          .zoomable = !(flags & QO_NOT_ZOOMABLE),
                          .minimizable = !(flags & QO_NOT_MINIMIZABLE)};
  surface_ = std::make_unique<Surface>(this, setup, Look::kPanel);
  // An unnamed view fills the window and is parent to all that AddChild brings. FindView by point
  // never gives it away.
  top_ = std::make_unique<QoView>(Bounds(), nullptr, QO_FOLLOW_ALL, 0);
  top_->SetViewColor(Look::kPanel);

  QoAutolock guard(this);
  surface_->SetRoot(top_.get());
  // Sets the frame once more to apply the size limits and the flags against resizing, which the
  // setup above lacks.
  SetFrame(frame);
  QoApplication::AddWindow(this, this);
}

QoWindow::~QoWindow() {
  QoApplication::RemoveWindow(this);
  // Joins the pulse thread while the window can still be addressed.
  pulser_.reset();
  while (QoView* view = ChildAt(0)) delete view;
  // top_ is destroyed before surface_, being declared after it, so the surface must forget its
  // root first.
  surface_->SetRoot(nullptr);
}

void QoWindow::Show() {
  QoAutolock guard(this);
  // A second Show does nothing, nor does one that can't get the lock.
  if (!guard || !IsHidden()) return;
  surface_->Change([](WindowSetup& setup) { setup.visible = true; });
  // UpdateIfNeeded passes over a hidden window, so what became invalid until now has had its
  // notice already and needs another.
  PostMessage(kUpdateNeeded);
  // SetPulseRate ignores a rate equal to the present one. Putting 0 in pulseRate_ first makes the
  // stored rate, such as 500000, count as a change and start the pulser.
  if (!pulser_) SetPulseRate(std::exchange(pulseRate_, 0));
  Run();
}

void QoWindow::Hide() {
  if (QoAutolock guard{this}) surface_->Change([](WindowSetup& setup) { setup.visible = false; });
}

bool QoWindow::IsHidden() const { return !surface_->Setup().visible; }

void QoWindow::Activate() {
  if (QoAutolock guard{this}; guard && !IsHidden()) Display_Get().ActivateWindow(surface_->Id());
}

bool QoWindow::IsActive() const { return active_; }

void QoWindow::SetActive(bool active) {
  // Repeated notices of the same state call no hooks. The flag changes first, so IsActive already
  // gives the new answer inside them.
  if (active_.exchange(active) == active) return;
  WindowActivated(active);
  ForEachView([](QoView& view, bool active) { view.WindowActivated(active); }, active);
}

std::string QoWindow::Title() const { return surface_->Setup().title; }

void QoWindow::SetTitle(const char* title) {
  if (QoAutolock guard{this}) surface_->Change([=](WindowSetup& setup) { setup.title = title; });
}

void QoWindow::SetWorkspaces(uint32_t workspaces) {
  // The current workspace is an index and becomes a mask: index 2 gives 4.
  workspaces_ = workspaces == QO_CURRENT_WORKSPACE ? 1 << current_workspace() : workspaces;
}

QoRect QoWindow::Frame() const { return surface_->Setup().frame; }

void QoWindow::ResizeTo(float width, float height) {
  const QoPoint corner = Frame().LeftTop();
  SetFrame({corner, corner + QoPoint(width, height)});
}

void QoWindow::SetFrame(QoRect frame) {
  QoAutolock guard(this);
  if (!guard) return;
  frame = round_rect(frame);
  // The minimum wins over the maximum: a width of 50 with limits 100 and 80 comes out as 100.
  const QoPoint size(std::max(std::min(frame.Width(), maximumSize_.x), minimumSize_.x),
                     std::max(std::min(frame.Height(), maximumSize_.y), minimumSize_.y));
  surface_->Change([&](WindowSetup& setup) {
    setup.frame = round_rect({frame.LeftTop(), frame.LeftTop() + size});
    setup.minimum = minimumSize_;
    setup.maximum = maximumSize_;
    // Equal limits keep the user from resizing that way. The program still can, since its calls
    // are checked against minimumSize_ and maximumSize_, which stay as they were.
    if (flags_ & QO_NOT_H_RESIZABLE) setup.minimum.x = setup.maximum.x = size.x;
    if (flags_ & QO_NOT_V_RESIZABLE) setup.minimum.y = setup.maximum.y = size.y;
  });
}

void QoWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
  QoAutolock guard(this);
  if (!guard) return;
  minimumSize_ = {minWidth, minHeight};
  maximumSize_ = {std::min(maxWidth, kLargestSize.x), std::min(maxHeight, kLargestSize.y)};
  // Fits the present frame to the new limits and passes them on to the surface.
  SetFrame(Frame());
}

void QoWindow::Zoom() {
  QoRect zoomed = screen_frame().InsetByCopy(kZoomMargin, kZoomMargin);
  // The inset has already taken 5 from the top, so adding 25 makes the margin there 30.
  zoomed.top += kZoomTopMargin - kZoomMargin;
  zoomed.right = zoomed.left + std::min({zoomed.Width(), zoomLimits_.x, maximumSize_.x});
  zoomed.bottom = zoomed.top + std::min({zoomed.Height(), zoomLimits_.y, maximumSize_.y});
  // A window that already fills the zoomed frame goes back to the remembered one; otherwise its
  // present frame is remembered. The first zoom has none to return to, as unzoomedFrame_ isn't
  // valid yet.
  if (Frame() == zoomed && unzoomedFrame_.IsValid()) {
    zoomed = unzoomedFrame_;
  } else {
    unzoomedFrame_ = Frame();
  }
  // Goes through the virtual Zoom, so a window that overrides it decides what happens to the
  // frame.
  Zoom(zoomed.LeftTop(), zoomed.Width(), zoomed.Height());
}

void QoWindow::Zoom(QoPoint where, float width, float height) {
  SetFrame({where, where + QoPoint(width, height)});
}

void QoWindow::AddChild(QoView* view) {
  if (QoAutolock guard{this}) top_->AddChild(view);
}

bool QoWindow::RemoveChild(QoView* view) {
  QoAutolock guard(this);
  return guard && top_->RemoveChild(view);
}

QoView* QoWindow::FindView(const char* name) const { return top_->FindView(name); }

QoView* QoWindow::FindView(QoPoint where) const {
  QoView* view = surface_->ViewAt(where);
  return view == top_.get() ? nullptr : view;
}

// A hook may delete views that are still to come, so they are held by their addresses.
void QoWindow::ForEachView(void (*visit)(QoView&, bool), bool argument) {
  const std::vector<QoView*> views = AllViews(*top_);
  for (const QoMessenger& address : std::vector<QoMessenger>(views.begin(), views.end())) {
    QoLooper* looper = nullptr;
    QoHandler* view = address.Target(&looper);
    // The target is null for a deleted view, and the looper differs for one that has moved to
    // another window; both are skipped.
    if (view && looper == this) visit(*static_cast<QoView*>(view), argument);
  }
}

void QoWindow::ViewLeaves(QoView* view) {
  // Every plain pointer to the view has to go, because the window would otherwise use it after the
  // view's death.
  for (QoView** role : {&focus_, &underMouse_, &capture_}) {
    if (*role == view) *role = nullptr;
  }
  if (defaultButton_ == view) defaultButton_ = nullptr;
  if (keyMenuBar_ == view) keyMenuBar_ = nullptr;
  RemoveHandler(view);
}

void QoWindow::SetFocus(QoView* view, bool focus) {
  // Nothing to do if the view already has the focus it asks for, or lacks the one it gives up.
  if (focus == (focus_ == view)) return;
  // The old view loses the focus through its own MakeFocus, before focus_ names the new one.
  if (focus && focus_) focus_->MakeFocus(false);
  focus_ = focus ? view : nullptr;
}

void QoWindow::MoveFocus(bool forward) {
  std::vector<QoView*> views = AllViews(*top_);
  if (!forward) std::ranges::reverse(views);
  if (auto current = std::ranges::find(views, focus_); current != views.end()) {
    // Puts the views after the focus first and the focus itself last: with A B C D and the focus
    // on B, the search goes C D A B. Backward it goes A D C B. Without a focus it starts at the
    // first or last view.
    std::ranges::rotate(views, current + 1);
  }
  const auto next = std::ranges::find_if(
      views, [](QoView* view) { return (view->Flags() & QO_NAVIGABLE) && !view->IsHidden(); });
  if (next != views.end()) (*next)->MakeFocus(true);
}

void QoWindow::SetDefaultButton(QoButton* button) {
  QoAutolock guard(this);
  if (!guard) return;
  // Both the old and the new default button are drawn again; either may be null.
  for (QoButton* changed : {std::exchange(defaultButton_, button), button}) {
    if (changed) changed->Invalidate();
  }
}

void QoWindow::AddShortcut(char key, uint32_t modifiers, QoMessage* message, QoHandler* target) {
  // The key is stored in lower case because DispatchCommandKey compares it exactly with the key as
  // it is without Shift.
  shortcuts_.push_back({char(std::tolower(key)), modifiers | QO_COMMAND_KEY,
                        std::unique_ptr<QoMessage>(message), target ? target : this});
}

void QoWindow::SetPulseRate(bigtime_t rate) {
  QoAutolock guard(this);
  // The same rate again leaves the running pulser and its rhythm alone.
  if (!guard || std::exchange(pulseRate_, rate) == rate) return;
  pulser_ = rate > 0 ? std::make_unique<Pulser>(this, rate) : nullptr;
}

void QoWindow::PulseViews() {
  // A pulse may still be in the queue after the pulser is gone.
  if (!pulser_) return;
  // Cleared before the views are called, so the next pulse may be posted while they work.
  pulser_->pending = false;
  ForEachView([](QoView& view, bool) {
    if (view.Flags() & QO_PULSE_NEEDED) view.Pulse();
  });
}

void QoWindow::UpdateIfNeeded() {
  // A hidden window keeps its invalid area until Show posts a new notice.
  if (QoAutolock guard{this}; guard && !IsHidden()) surface_->Update();
}

// The desktop's notices are for the kit alone: no filter or DispatchMessage can lose one.
bool QoWindow::HandleNotice(QoMessage& notice) {
  // True means that the notice is used up; any other message goes its usual way.
  switch (notice.what) {
    case kUpdateNeeded: UpdateIfNeeded(); break;
    case kWindowActivated: SetActive(notice.GetBool("active")); break;
    case kScreenChanged: ScreenChanged(screen_frame(), screen_color_space()); break;
    case kFrameChanged:
      surface_->FrameChangedByUser(notice.GetRect("frame"), notice.GetInt32("serial"));
      break;
    case QO_PULSE: PulseViews(); break;
    default: return false;
  }
  return true;
}

QoHandler* QoWindow::ResolveTarget(QoMessage* message, QoHandler* addressee) {
  // Null ends the message's journey here. For waiting input, the message carries just a serial
  // number; the input itself is taken from the surface, and TranslateInput rewrites the message in
  // place and picks its handler.
  if (message->what != kInputWaiting) return HandleNotice(*message) ? nullptr : addressee;
  const std::optional<Input> input = surface_->input.TakeUpTo(message->GetInt64("serial"));
  return input ? TranslateInput(*input, *message) : nullptr;
}

void QoWindow::DispatchMessage(QoMessage* message, QoHandler* handler) {
  auto* view = dynamic_cast<QoView*>(handler);
  if (message->what == QO_ZOOM) {
    Zoom();
  } else if (message->what == QO_VIEW_RESIZED && view) {
    // The size is read from the view now, so after several resizes in a row the hook hears the
    // latest.
    view->FrameResized(view->Frame().Width(), view->Frame().Height());
  } else if (!DispatchInput(*message, view)) {
    QoLooper::DispatchMessage(message, handler);
  }
}
