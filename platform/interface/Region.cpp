/*
 * Does set arithmetic on lists of rectangles whose right and bottom edges are part of them.
 * Incoming rectangles are rounded first, and adding is built on cutting out, which is what keeps
 * the list free of overlaps.
 */
#include "platform/interface/Region.h"

#include <algorithm>
#include <cmath>

QoRect round_rect(QoRect rect) {
  // Halves go up, also below zero: 2.5 becomes 3 and -0.5 becomes 0.
  auto nearest = [](float value) { return std::floor(value + 0.5f); };
  return {nearest(rect.left), nearest(rect.top), nearest(rect.right), nearest(rect.bottom)};
}

void QoRegion::Include(QoRect rect) {
  rect = round_rect(rect);
  if (!rect.IsValid()) return;
  // Cutting the area out first means that a rectangle included twice is kept once.
  Exclude(rect);
  rects_.push_back(rect);
}

void QoRegion::Include(const QoRegion& other) {
  for (QoRect rect : other.rects_) Include(rect);
}

void QoRegion::Exclude(QoRect hole) {
  hole = round_rect(hole);
  if (!Intersects(hole)) return;
  std::vector<QoRect> rest;
  for (QoRect rect : rects_) {
    const QoRect cut = rect & hole;
    if (!cut.IsValid()) {
      rest.push_back(rect);
      continue;
    }
    // The parts above and below take the full width, those beside the hole just its height.
    // Cutting (3, 3, 5, 5) from (0, 0, 9, 9) leaves (0, 0, 9, 2), (0, 3, 2, 5), (6, 3, 9, 5) and
    // (0, 6, 9, 9).
    for (QoRect part : {QoRect(rect.left, rect.top, rect.right, cut.top - 1),
                        QoRect(rect.left, cut.top, cut.left - 1, cut.bottom),
                        QoRect(cut.right + 1, cut.top, rect.right, cut.bottom),
                        QoRect(rect.left, cut.bottom + 1, rect.right, rect.bottom)}) {
      if (part.IsValid()) rest.push_back(part);
    }
  }
  rects_ = std::move(rest);
}

void QoRegion::Exclude(const QoRegion& other) {
  for (QoRect rect : other.rects_) Exclude(rect);
}

void QoRegion::IntersectWith(const QoRegion& other) {
  std::vector<QoRect> shared;
  // Neither list overlaps itself, so the shared pieces can't overlap either.
  for (QoRect mine : rects_) {
    for (QoRect theirs : other.rects_) {
      if (mine.Intersects(theirs)) shared.push_back(mine & theirs);
    }
  }
  rects_ = std::move(shared);
}

void QoRegion::OffsetBy(QoPoint delta) {
  for (QoRect& rect : rects_) rect = round_rect(rect.OffsetByCopy(delta));
}

QoRect QoRegion::Frame() const {
  QoRect frame;
  for (QoRect rect : rects_) frame = frame | rect;
  return frame;
}

bool QoRegion::Intersects(QoRect rect) const {
  rect = round_rect(rect);
  return std::ranges::any_of(rects_, [rect](QoRect part) { return part.Intersects(rect); });
}
