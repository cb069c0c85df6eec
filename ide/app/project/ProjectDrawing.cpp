// Drawing the project list without flicker: rows are drawn into an offscreen bitmap, through a
// second, invisible project view, and the visible view only copies from it. The name part is
// copied as it lies; the size columns are copied from the bitmap's right edge to the view's, so
// they keep their distance from the right edge at any width.
//
// The bitmap is a band of the list some three views high, placed around what the view shows, so
// that opening a project of thousands of files draws only the rows in sight. It keeps one run of
// drawn rows, from drawnTop_ to drawnEnd_ in the list's coordinates: a row in that run is drawn
// again whenever it changes, and rows outside it are drawn when they come into sight. A small
// scroll copies what the band holds; a long one moves the band, keeping what it still covers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Window.h"

namespace {

constexpr float kOffscreenWidth = 500;
// The part of the bitmap that the size columns lie in.
constexpr float kSizeBand = 100;
// The band is this many times as high as what it must show at once, and never lower than this.
constexpr float kBandViews = 3;
constexpr float kLeastBand = 512;
constexpr rgb_color kDropLineColor = {190, 190, 190, 255};

}  // namespace

void KzProjectView::ResizeOffscreen(float height) {
  height = std::ceil(std::max(height, kLeastBand));
  auto* bitmap = new QoBitmap(QoRect(0, 0, kOffscreenWidth, height - 1), QO_COLOR_8_BIT, true);
  if (QoBitmap* old = offscreen_) {
    old->Lock();
    old->RemoveChild(offscreenTwin_);
    old->Unlock();
    delete old;
  }
  bitmap->Lock();
  bitmap->AddChild(offscreenTwin_);
  offscreenTwin_->ResizeTo(kOffscreenWidth, bitmap->Bounds().bottom);
  bitmap->Unlock();
  offscreen_ = bitmap;
  drawnTop_ = drawnEnd_ = bandTop_;
}

float KzProjectView::BandEnd() const { return bandTop_ + offscreen_->Bounds().bottom + 1; }

void KzProjectView::RenderRowsFrom(int32_t row) {
  // Rows are shown only in a window; until then there is nothing to draw them for.
  if (!Window() || !offscreenTwin_) return;
  if (!offscreen_) ResizeOffscreen(kBandViews * (Bounds().Height() + 1));
  // The rows from here on are drawn again when they show.
  const float start = row <= 0 ? 0 : RowTop(row);
  drawnEnd_ = std::max(drawnTop_, std::min(drawnEnd_, start));
}

void KzProjectView::PlaceBand(float top, float bottom) {
  // A view that grew past a third of the band gets a new one.
  const float needed = bottom - top + 1;
  if (kBandViews * needed > offscreen_->Bounds().bottom + 1 + needed) {
    bandTop_ = top;
    ResizeOffscreen(kBandViews * needed);
  }
  if (top >= bandTop_ && bottom < BandEnd()) return;

  // What the band holds and the moved band still covers is kept.
  const float height = offscreen_->Bounds().bottom + 1;
  const float newTop = std::max(0.0f, std::floor(top - (height - needed) / 2));
  const float keptTop = std::max(drawnTop_, newTop);
  const float keptEnd = std::min(drawnEnd_, newTop + height);
  if (keptTop < keptEnd) {
    offscreen_->Lock();
    const QoRect kept(0, keptTop - bandTop_, kOffscreenWidth, keptEnd - 1 - bandTop_);
    offscreenTwin_->CopyBits(kept, kept.OffsetByCopy(0, bandTop_ - newTop));
    offscreenTwin_->Sync();
    offscreen_->Unlock();
    drawnTop_ = keptTop;
    drawnEnd_ = keptEnd;
  } else {
    drawnTop_ = drawnEnd_ = newTop;
  }
  bandTop_ = newTop;
}

void KzProjectView::RenderRowsIn(float top, float bottom) {
  PlaceBand(top, bottom);
  // A run that this doesn't touch is given up for a new one.
  if (bottom + 1 < drawnTop_ || top > drawnEnd_ || drawnEnd_ <= drawnTop_) {
    drawnTop_ = drawnEnd_ = top;
  }
  if (top < drawnTop_) {
    RenderRowsBetween(top, drawnTop_ - 1);
    drawnTop_ = top;
  }
  if (bottom >= drawnEnd_) {
    RenderRowsBetween(drawnEnd_, bottom);
    drawnEnd_ = bottom + 1;
  }
}

void KzProjectView::RenderRowsBetween(float top, float bottom) {
  top = std::max(top, bandTop_);
  bottom = std::min(bottom, BandEnd() - 1);
  if (bottom < top) return;
  offscreen_->Lock();
  offscreenTwin_->FillRect(QoRect(0, top - bandTop_, kOffscreenWidth, bottom - bandTop_),
                           QO_SOLID_LOW);
  SetProjectColumns(kOffscreenWidth);
  const int32_t last = std::min(RowAt(bottom), CountRows() - 1);
  for (int32_t row = RowAt(top); row <= last; ++row) DrawRowOffscreen(row, IsRowSelected(row));
  FinishOffscreen();
}

void KzProjectView::DrawRowOffscreen(int32_t row, bool selected) {
  QoRect frame = RowFrame(row).OffsetByCopy(0, -bandTop_);
  frame.left = 0;
  frame.right = kOffscreenWidth;
  const rgb_color viewColor = offscreenTwin_->ViewColor();
  if (selected) offscreenTwin_->SetLowColor(HiliteColor());
  offscreenTwin_->FillRect(frame, QO_SOLID_LOW);
  static_cast<KzProjectLine*>(ItemAtRow(row))->Draw(frame, frame, offscreenTwin_);
  offscreenTwin_->SetLowColor(viewColor);
}

void KzProjectView::FinishOffscreen() {
  SetProjectColumns(float(width_));
  offscreenTwin_->Sync();
  offscreen_->Unlock();
}

void KzProjectView::RenderRow(int32_t row) { RenderRowState(row, IsRowSelected(row)); }

void KzProjectView::RenderRowState(int32_t row, bool selected) {
  if (!offscreen_ || row < 0 || row >= CountRows()) return;
  // A row outside the drawn run is drawn when it shows.
  const QoRect frame = RowFrame(row);
  if (frame.bottom < drawnTop_ || frame.top >= drawnEnd_) return;
  offscreen_->Lock();
  SetProjectColumns(kOffscreenWidth);
  DrawRowOffscreen(row, selected);
  FinishOffscreen();
}

void KzProjectView::RenderInsertedRows(int32_t row, int32_t count, bool inserted) {
  if (!offscreen_ || count <= 0 || row < 0 || row + count > CountRows()) return;
  const float top = RowTop(row);
  const float gap = RowBottom(row + count - 1) - top + 1;
  // Nothing is drawn, or only rows above the change.
  if (drawnEnd_ <= drawnTop_ || drawnEnd_ <= top) return;

  // What is drawn below the rows moves with them; what is drawn above them stays.
  float newTop;
  float newEnd;
  float moved;
  if (inserted) {
    moved = std::max(drawnTop_, top);
    newTop = drawnTop_ < top ? drawnTop_ : drawnTop_ + gap;
    newEnd = drawnEnd_ + gap;
  } else {
    moved = std::max(drawnTop_, top + gap);
    newTop = drawnTop_ < top ? drawnTop_ : moved - gap;
    newEnd = drawnEnd_ > top + gap ? drawnEnd_ - gap : std::min(drawnEnd_, top);
  }
  const float shift = inserted ? gap : -gap;
  if (moved < drawnEnd_) {
    offscreen_->Lock();
    const QoRect source(0, moved - bandTop_, kOffscreenWidth, drawnEnd_ - 1 - bandTop_);
    offscreenTwin_->CopyBits(source, source.OffsetByCopy(0, shift));
    offscreenTwin_->Sync();
    offscreen_->Unlock();
  }
  drawnTop_ = std::max(newTop, bandTop_);
  drawnEnd_ = std::min(newEnd, BandEnd());
  if (drawnEnd_ <= drawnTop_) {
    drawnTop_ = drawnEnd_ = bandTop_;
    return;
  }
  // Inserted rows inside the run are drawn now, so that it stays whole.
  if (inserted && drawnTop_ < top) RenderRowsBetween(top, std::min(top + gap, drawnEnd_) - 1);
}

void KzProjectView::CopyRowToScreen(int32_t row) {
  if (row < 0 || row >= CountRows()) return;
  Draw(RowFrame(row));
}

void KzProjectView::Draw(QoRect update) {
  if (!offscreen_) {
    KzListView::Draw(update);
    return;
  }
  const QoRect bounds = Bounds();
  // Only what can be seen is drawn; below the rows the view shows its own colour.
  update = update & bounds;
  update.bottom = std::min(update.bottom, TotalHeight() - 1);
  if (!update.IsValid()) return;
  RenderRowsIn(update.top, update.bottom);

  const float codeLeft = ProjectLine_Layout().nameRight;
  const float shift = kOffscreenWidth - bounds.right;
  if (update.left < codeLeft) {
    QoRect part = update;
    part.right = std::min(update.right, codeLeft - 1);
    DrawBitmap(offscreen_, part.OffsetByCopy(0, -bandTop_), part);
  }
  if (update.right >= codeLeft) {
    QoRect part = update;
    part.left = std::max(update.left, codeLeft);
    DrawBitmap(offscreen_, part.OffsetByCopy(shift, -bandTop_), part);
  }
  Flush();
}
void KzProjectView::FrameResized(float width, float height) {
  if (QoWindow* window = Window()) {
    if (window->HasQueuedMessage(QO_VIEW_RESIZED)) return;
  }
  KzListView::FrameResized(width, height);
  const QoRect bounds = Bounds();
  const int32_t newWidth = int32_t(bounds.right - bounds.left);
  SetProjectColumns(float(newWidth));
  if (offscreen_) {
    // The name part where the columns stood is drawn from the bitmap again, and so are the size
    // columns at their new place.
    if (newWidth > width_) {
      Draw(QoRect(float(width_) - kSizeBand, bounds.top, ProjectLine_Layout().nameRight - 1,
                  bounds.bottom));
    }
    Draw(QoRect(bounds.right - kSizeBand, bounds.top, bounds.right, bounds.bottom));
    Flush();
  }
  width_ = newWidth;
}

void KzProjectView::DrawSelectedRow(int32_t row, QoRect update) {
  if (!offscreen_) {
    KzListView::DrawSelectedRow(row, update);
    return;
  }
  RenderRowState(row, true);
  CopyRowToScreen(row);
}

void KzProjectView::DrawUnselectedRow(int32_t row, QoRect update) {
  if (!offscreen_) {
    KzListView::DrawUnselectedRow(row, update);
    return;
  }
  RenderRowState(row, false);
  CopyRowToScreen(row);
}

void KzProjectView::DrawSelection() {
  for (int32_t row = -1; NextSelected(&row);) {
    RenderRowState(row, true);
    CopyRowToScreen(row);
  }
}

void KzProjectView::InvalidateRow(int32_t row) {
  KzListView::InvalidateRow(row);
  RenderRow(row);
}

void KzProjectView::SelectRow(int32_t row, bool extend, bool select) {
  const int32_t rows = CountRows();
  std::vector<bool> before(rows);
  for (int32_t i = 0; i < rows; ++i) before[i] = IsRowSelected(i);
  KzListView::SelectRow(row, extend, select);
  RenderChangedSelection(before);
}

void KzProjectView::SelectRange(int32_t from, int32_t to, bool extend, bool select) {
  const int32_t rows = CountRows();
  std::vector<bool> before(rows);
  for (int32_t i = 0; i < rows; ++i) before[i] = IsRowSelected(i);
  KzListView::SelectRange(from, to, extend, select);
  RenderChangedSelection(before);
}

void KzProjectView::RenderChangedSelection(const std::vector<bool>& before) {
  if (!offscreen_) return;
  for (int32_t i = 0; i < int32_t(before.size()); ++i) {
    if (IsRowSelected(i) != before[i]) RenderRow(i);
  }
}

void KzProjectView::RemoveRows(int32_t row, int32_t count) {
  RenderInsertedRows(row, count, false);
  DeleteRows(row, count, false);
}

void KzProjectView::DrawItem(int32_t /*row*/, void* item, QoRect frame, QoRect update) {
  if (item) static_cast<KzProjectLine*>(item)->Draw(frame, update, this);
}

void KzProjectView::ShowDropLine(int32_t row) {
  if (row == dropRow_) return;
  HideDropLine();
  const QoRect frame = RowFrame(row);
  const rgb_color high = HighColor();
  SetPenSize(2);
  SetHighColor(kDropLineColor);
  StrokeLine(QoPoint(frame.left, frame.bottom), QoPoint(frame.right, frame.bottom));
  SetHighColor(high);
  SetPenSize(1);
  dropRow_ = row;
}

void KzProjectView::HideDropLine() {
  if (dropRow_ < 0) return;
  const QoRect frame = RowFrame(dropRow_);
  const QoRect bounds = Bounds();
  dropRow_ = -1;
  // The band that the two-pixel line covers is copied from the bitmap again.
  Invalidate(QoRect(bounds.left, frame.bottom - 1, bounds.right, frame.bottom + 2));
}
