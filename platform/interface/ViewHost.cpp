/*
 * Gathers the area of a view tree that has to be drawn again, and draws it on request. The first
 * Invalidate after a clean state calls UpdateNeeded; Update then takes the whole area and walks
 * the tree, parents before children, while UpdateRegion confines what the Draw hooks do. Their
 * strokes come back through the host's Draw, which PixelHost carries out on its canvas before
 * reporting the touched area to PixelsChanged.
 */
#include "platform/interface/ViewHost.h"

#include <atomic>
#include <ranges>
#include <utility>

namespace {

// Past this many pieces, drawing the rectangle around them is quicker.
constexpr size_t kMostInvalidRects = 16;

QoView* ViewWithin(QoView& view, QoPoint inParent) {
  // The point is in the parent's coordinates. A hidden view hides its children too, and a child
  // can't be hit outside its parent's frame.
  if (view.IsHidden() || !view.Frame().Contains(inParent)) return nullptr;
  // Later children are drawn over earlier ones, so the search starts with the last.
  for (QoView* child : view.Children() | std::views::reverse) {
    if (QoView* found = ViewWithin(*child, view.ConvertFromParent(inParent))) return found;
  }
  return &view;
}

}  // namespace

void ViewHost::SetRoot(QoView* root) {
  // The old root lets go of this host before another takes its place.
  if (root_) root_->SetHost(nullptr);
  root_ = root;
  if (!root) return;
  root->SetHost(this);
  root->LayoutChanged();
}

QoView* ViewHost::ViewAt(QoPoint where) const {
  return root_ ? ViewWithin(*root_, where) : nullptr;
}

void ViewHost::LayoutChanged() {
  // All hosts share one counter, so a view that changes hosts can't meet the same number again. It
  // is atomic because windows run in threads of their own.
  static std::atomic<uint64_t> layouts;
  layout_ = ++layouts;
}

void ViewHost::Invalidate(const QoRegion& area) {
  if (area.IsEmpty()) return;
  // The test must come before Include, or the change from empty to not empty would go unnoticed.
  if (invalid_.IsEmpty()) UpdateNeeded();
  invalid_.Include(area);
  if (invalid_.Rects().size() > kMostInvalidRects) invalid_ = QoRegion(invalid_.Frame());
}

void ViewHost::Update() {
  // A Draw hook that calls Update ends here, as updating_ is set by then.
  if (updating_ || invalid_.IsEmpty() || !root_) return;
  // Emptied before any hook runs, so what a hook invalidates is kept for the next Update and calls
  // UpdateNeeded again.
  const QoRegion area = std::exchange(invalid_, {});
  updating_ = &area;
  UpdateView(*root_);
  updating_ = nullptr;
  Flush();
}

void ViewHost::UpdateView(QoView& view) {
  if (view.hidden_) return;
  QoRegion area = view.VisibleRegion();
  area.IntersectWith(*updating_);
  if (!area.IsEmpty()) {
    if (view.viewColor_ != QO_TRANSPARENT_COLOR) {
      // The area is already in the host's coordinates, hence the zero origin.
      Draw({RectShape{area.Frame()}, view.viewColor_}, {}, area);
    }
    if (view.flags_ & QO_WILL_DRAW) view.Draw(area.Frame().OffsetByCopy(-view.Origin()));
  }
  // Goes by index and reads the size each time, because a Draw hook may add or remove children.
  for (size_t i = 0; i < view.children_.size(); i++) UpdateView(*view.children_[i]);
}

void ViewHost::DrawBorrowed(QoView& view, QoRect rect, QoPoint where) {
  // For the length of one Draw, the view poses as a root on this host, scrolled to the rectangle.
  // With rect starting at x = 100 and where at 0, its x = 120 lands on 20. The new layout number
  // tells that its place has changed.
  ViewHost* const host = std::exchange(view.host_, this);
  QoView* const parent = std::exchange(view.parent_, nullptr);
  const QoRect frame = std::exchange(view.frame_, rect.OffsetToCopy(where));
  const QoPoint scroll = std::exchange(view.scroll_, rect.LeftTop());
  LayoutChanged();
  view.Draw(rect);
  view.host_ = host;
  view.parent_ = parent;
  view.frame_ = frame;
  view.scroll_ = scroll;
}

void PixelHost::Draw(const Stroke& stroke, QoPoint origin, const QoRegion& clip) {
  // A stroke that misses the clip touches no pixel and reports no change.
  const QoRect extent = round_rect(stroke.Extent().OffsetByCopy(origin));
  if (!clip.Intersects(extent)) return;
  canvas.Draw(stroke, origin, clip.Rects());
  PixelsChanged(extent & clip.Frame());
}

void PixelHost::MovePixels(const QoRegion& destination, QoPoint delta) {
  Pixels& pixels = *canvas.Contents();
  // One rectangle's destination may be another's source.
  std::optional<Pixels> before;
  // One rectangle is copied within the same pixels, where its source and destination may overlap;
  // the costly copy of everything is made only for several.
  if (destination.Rects().size() > 1) before = pixels;
  for (QoRect rect : destination.Rects()) {
    pixels.Copy(before ? *before : pixels, rect.OffsetByCopy(-delta), rect.LeftTop());
  }
  PixelsChanged(destination.Frame());
}
