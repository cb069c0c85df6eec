// An area of any shape, kept as rectangles of whole pixels that don't overlap.
#pragma once

#include <span>
#include <vector>

#include "platform/app/Geometry.h"

class QoRegion {
 public:
  QoRegion() = default;
  explicit QoRegion(QoRect rect) { Include(rect); }

  void Include(QoRect rect);
  void Include(const QoRegion& other);
  void Exclude(QoRect rect);
  void Exclude(const QoRegion& other);
  void IntersectWith(const QoRegion& other);
  void OffsetBy(QoPoint delta);
  void MakeEmpty() { rects_.clear(); }

  bool IsEmpty() const { return rects_.empty(); }
  // The smallest rectangle around it.
  QoRect Frame() const;
  bool Contains(QoPoint point) const { return Intersects({point, point}); }
  bool Intersects(QoRect rect) const;
  std::span<const QoRect> Rects() const { return rects_; }

 private:
  std::vector<QoRect> rects_;
};

// The nearest rectangle of whole pixels.
QoRect round_rect(QoRect rect);
