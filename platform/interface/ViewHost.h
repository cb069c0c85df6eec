// What a tree of views draws on: a window, an open menu, a bitmap or a page. Private to the kit.
#pragma once

#include "platform/interface/View.h"

class ViewHost {
 public:
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;
  virtual ~ViewHost() = default;

  virtual QoWindow* Window() const { return nullptr; }
  virtual QoPoint ScreenOrigin() const { return {}; }
  virtual bool IsPrinting() const { return false; }

  // All coordinates are those of the root's frame.
  virtual void Draw(const Stroke& stroke, QoPoint origin, const QoRegion& clip) = 0;
  // Moves the pixels that end up in `destination` by `delta`.
  virtual void MovePixels(const QoRegion& /*destination*/, QoPoint /*delta*/) {}
  virtual void Flush() {}

  // The host doesn't own its root. Null detaches it.
  void SetRoot(QoView* root);
  QoView* Root() const { return root_; }
  // The innermost view that shows at a point.
  QoView* ViewAt(QoPoint where) const;

  virtual void Invalidate(const QoRegion& area);
  const QoRegion& Invalid() const { return invalid_; }
  // Erases and draws what is invalid.
  void Update();
  // Null outside Update.
  const QoRegion* UpdateRegion() const { return updating_; }

  // A number that changes whenever a view comes, goes, moves or hides.
  uint64_t Layout() const { return layout_; }
  void LayoutChanged();

 protected:
  ViewHost() { LayoutChanged(); }

  // Called when something becomes invalid and nothing was.
  virtual void UpdateNeeded() {}
  // Calls a view's Draw for a rectangle of its own coordinates, which needn't be in sight, and has
  // it land on this host with its corner at `where`.
  void DrawBorrowed(QoView& view, QoRect rect, QoPoint where);

 private:
  void UpdateView(QoView& view);

  QoView* root_ = nullptr;
  QoRegion invalid_;
  const QoRegion* updating_ = nullptr;
  uint64_t layout_ = 0;
};

// A host that keeps its pixels.
class PixelHost : public ViewHost {
 public:
  void Draw(const Stroke& stroke, QoPoint origin, const QoRegion& clip) override;
  void MovePixels(const QoRegion& destination, QoPoint delta) override;

  PixelCanvas canvas;

 protected:
  virtual void PixelsChanged(QoRect area) = 0;
};
