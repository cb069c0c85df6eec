// A view's place in its tree and on the screen, and its input. ViewDrawing.cpp has the rest.
#include "platform/interface/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/interface/Desktop.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"

// Keeps the tree of views, works out where each lies in its host and how much of it shows, and
// passes input on to the window. Changes of frame, visibility or parent go through LayoutChanged,
// which tells the host and invalidates the area in the parent. Origin and ExposedRegion climb to
// the root on each call, while VisibleRegion keeps its result until the host's layout number
// changes. SetHost hands host_ down a whole subtree; a view without one can still be arranged, but
// Invalidate does nothing for it.
QoView::QoView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : QoHandler(name), frame_(round_rect(frame)), resizingMode_(resizingMode), flags_(flags) {}

// Each child takes itself out of children_ through RemoveSelf in its own destructor, which is what
// ends the loop. A view with a host but no parent is the root, so the host has to forget it.
QoView::~QoView() {
  while (!children_.empty()) delete children_.back();
  for (QoScrollBar* bar : scrollBars_) {
    if (bar) bar->SetTarget(nullptr);
  }
  if (!RemoveSelf() && host_) host_->SetRoot(nullptr);
}

// Null also when the host has no window, so having a host isn't enough to call the window.
QoWindow* QoView::Window() const { return host_ ? host_->Window() : nullptr; }

QoView* QoView::Parent() const { return host_ && parent_ == host_->Root() ? nullptr : parent_; }

QoView* QoView::ChildAt(int32_t index) const {
  // The cast turns a negative index into a huge one, so it gives null as well.
  return size_t(index) < children_.size() ? children_[index] : nullptr;
}

QoView* QoView::FindView(const char* name) {
  if (std::strcmp(Name(), name) == 0) return this;
  for (QoView* child : children_) {
    if (QoView* found = child->FindView(name)) return found;
  }
  return nullptr;
}

// The child leaves its old parent first, so it is never in two lists. The hook comes last, when
// parent, host and window can already be used from it.
void QoView::AddChild(QoView* child) {
  child->RemoveSelf();
  children_.push_back(child);
  child->parent_ = this;
  child->SetHost(host_);
  child->LayoutChanged();
  if (Window()) child->AnnounceAttachment();
}

bool QoView::RemoveChild(QoView* child) {
  if (!child || child->parent_ != this) return false;
  // This has to come before the links are cut, since it needs the host and the parent to
  // invalidate the place the child leaves. The child isn't deleted; it now belongs to the caller.
  child->LayoutChanged();
  child->SetHost(nullptr);
  child->parent_ = nullptr;
  std::erase(children_, child);
  return true;
}

void QoView::SetHost(ViewHost* host) {
  // The old window is told while host_ still leads to it. Clearing announced_ below lets
  // AttachedToWindow run again in the next window.
  if (QoWindow* window = Window()) window->ViewLeaves(this);
  host_ = host;
  announced_ = false;
  if (QoWindow* window = Window()) window->AddHandler(this);
  for (QoView* child : children_) child->SetHost(host);
}

// Children that the hook adds are told at once, and must not be told again.
void QoView::AnnounceAttachment() {
  if (announced_) return;
  announced_ = true;
  AttachedToWindow();
  // Counts by index because a hook may add to children_, which would invalidate iterators.
  for (size_t i = 0; i < children_.size(); i++) children_[i]->AnnounceAttachment();
}

void QoView::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  LayoutChanged();
  QoView* focus = Window() ? Window()->CurrentFocus() : nullptr;
  // The focus may be this view or one far below it; IsHidden looks up through the parents, so both
  // cases are caught.
  if (focus && focus->IsHidden()) focus->MakeFocus(false);
}

// Has all that the frame covers drawn again.
void QoView::LayoutChanged() {
  if (!host_) return;
  host_->LayoutChanged();
  if (parent_) {
    // The parent is asked because a view that has just been hidden has no exposed region of its
    // own to invalidate.
    parent_->Invalidate(frame_);
  } else {
    Invalidate();
  }
}

void QoView::ResizeTo(float width, float height) {
  SetFrame({frame_.LeftTop(), frame_.LeftTop() + QoPoint(width, height)});
}

void QoView::SetFrame(QoRect frame) {
  frame = round_rect(frame);
  if (frame == frame_) return;
  const QoPoint growth(frame.Width() - frame_.Width(), frame.Height() - frame_.Height());
  // Called on both sides of the change, to redraw the place that is left and the place that is
  // taken.
  LayoutChanged();
  frame_ = frame;
  LayoutChanged();
  // Children's frames are relative to this view, so a mere move leaves them as they are.
  if (growth == QoPoint()) return;

  for (QoView* child : children_) child->FollowParent(growth);
  LayOut();
  if (QoWindow* window = Window(); window && (flags_ & QO_FRAME_EVENTS)) {
    window->PostMessage(QO_VIEW_RESIZED, this);
  }
}

void QoView::FollowParent(QoPoint growth) {
  constexpr uint32_t kBottom = 3, kRight = 4;
  auto follows = [this](int digit, uint32_t edge) {
    // Digit 3 is the top edge and digit 0 the right. With QO_FOLLOW_LEFT_RIGHT, 0x0204, only the
    // right digit is 4, so a parent that grows by 50 widens the view by 50; with 0x0404 both edges
    // move and the width stays.
    return (resizingMode_ >> 4 * digit & 0xF) == edge;
  };
  QoRect frame = frame_;
  if (follows(3, kBottom)) frame.top += growth.y;
  if (follows(2, kRight)) frame.left += growth.x;
  if (follows(1, kBottom)) frame.bottom += growth.y;
  if (follows(0, kRight)) frame.right += growth.x;
  SetFrame(frame);
}

void QoView::ScrollTo(QoPoint where) {
  where = {std::round(where.x), std::round(where.y)};
  // Also ends the exchange if a scroll bar, told below, scrolls the view to the same point again.
  if (where == scroll_) return;
  scroll_ = where;
  if (host_) host_->LayoutChanged();
  Invalidate();
  if (QoScrollBar* bar = scrollBars_[QO_HORIZONTAL]) bar->TargetScrolled(where.x);
  if (QoScrollBar* bar = scrollBars_[QO_VERTICAL]) bar->TargetScrolled(where.y);
}

// The parent's origin plus the frame's corner less the scroll. A view at (10, 20) in a root at 0,
// scrolled to (0, 30), has its origin at (10, -10), so its point (0, 30) shows at (10, 20).
QoPoint QoView::Origin() const { return ConvertToParent(parent_ ? parent_->Origin() : QoPoint()); }

QoPoint QoView::ScreenOrigin() const {
  return Origin() + (host_ ? host_->ScreenOrigin() : QoPoint());
}

// What the view and its children show: the frame, less what the parent hides and later siblings
// cover.
QoRegion QoView::ExposedRegion() const {
  if (hidden_) return {};
  QoRegion region(Bounds().OffsetByCopy(Origin()));
  if (!parent_) return region;
  region.IntersectWith(parent_->ExposedRegion());
  const QoPoint parentOrigin = parent_->Origin();
  const auto& siblings = parent_->children_;
  // Later children lie on top, so the walk goes from the last one back to this view. It relies on
  // the view being in its parent's list.
  for (auto later = siblings.rbegin(); *later != this; ++later) {
    if (!(*later)->hidden_) region.Exclude((*later)->frame_.OffsetByCopy(parentOrigin));
  }
  return region;
}

// The exposed region less the visible children. It needs a host, and the reference holds its value
// only until the layout changes.
const QoRegion& QoView::VisibleRegion() const {
  if (visibleLayout_ == host_->Layout()) return visible_;
  visibleLayout_ = host_->Layout();
  visible_ = ExposedRegion();
  const QoPoint origin = Origin();
  for (const QoView* child : children_) {
    if (!child->hidden_) visible_.Exclude(child->frame_.OffsetByCopy(origin));
  }
  return visible_;
}

void QoView::Invalidate(QoRect rect) {
  if (!host_) return;
  QoRegion area(rect.OffsetByCopy(Origin()));
  // Uses the exposed region, not the visible one, so that children in the area are redrawn too.
  area.IntersectWith(ExposedRegion());
  host_->Invalidate(area);
}

void QoView::MakeFocus(bool focus) {
  if (QoWindow* window = Window()) window->SetFocus(this, focus);
}

bool QoView::IsFocus() const { return Window() && Window()->CurrentFocus() == this; }

void QoView::KeyDown(const char* bytes, int32_t /*numBytes*/) {
  QoWindow* window = Window();
  if (!window) return;
  QoMessage* message = window->CurrentMessage();
  if (bytes[0] == QO_TAB) {
    window->MoveFocus(!(window->CurrentModifiers() & QO_SHIFT_KEY));
  } else if (message && message->what == QO_KEY_DOWN) {
    window->MessageReceived(message);
  }
}

bool QoView::MouseWheel(QoPoint notches) {
  QoScrollBar* across = scrollBars_[QO_HORIZONTAL];
  QoScrollBar* down = scrollBars_[QO_VERTICAL];
  if (across) across->TurnBy(notches.x);
  if (down) down->TurnBy(notches.y);
  // True if there is a bar at all, even one that can't turn further.
  return across || down;
}

void QoView::GetMouse(QoPoint* where, uint32_t* buttons) {
  QoWindow* window = Window();
  const MouseState mouse = window ? window->PollMouse() : Desktop_Mouse();
  if (where) *where = ConvertFromScreen(mouse.where);
  if (buttons) *buttons = mouse.buttons;
}

void QoView::CaptureMouse() {
  if (QoWindow* window = Window()) window->capture_ = this;
}

void QoView::DragMessage(const QoMessage* message, QoRect outline) {
  QoMessage dragged = *message;
  // A message that already names a source would otherwise carry two.
  dragged.RemoveName("drag_source");
  dragged.AddPointer("drag_source", this);
  Desktop_BeginDrag(dragged, ConvertToScreen(outline));
}
