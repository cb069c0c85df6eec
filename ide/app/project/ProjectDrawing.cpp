// Drawing the project list without flicker: the rows are drawn once into an offscreen bitmap,
// through a second, invisible project view, and the visible view only copies from it. The name
// part is copied as it lies; the size columns are copied from the bitmap's right edge to the
// view's, so they keep their distance from the right edge at any width.
#include <algorithm>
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
constexpr rgb_color kDropLineColor = {190, 190, 190, 255};

}  // namespace

void KzProjectView::ResizeOffscreen(float height, int32_t row, float keepAbove) {
  // A bitmap that grows does so by half at least, so that rows added one at a time make it anew
  // only now and then.
  if (offscreen_) height = std::max(height, offscreen_->Bounds().bottom * 1.5f);
  auto* bitmap = new QoBitmap(QoRect(0, 0, kOffscreenWidth, height), QO_COLOR_8_BIT, true);
  QoBitmap* old = offscreen_;
  if (old) {
    old->Lock();
    old->RemoveChild(offscreenTwin_);
    old->Unlock();
  }
  bitmap->Lock();
  bitmap->AddChild(offscreenTwin_);
  offscreenTwin_->ResizeTo(kOffscreenWidth, height);
  if (row > 0 && old && keepAbove > 0) {
    const QoRect kept(0, 0, kOffscreenWidth, keepAbove - 1);
    offscreenTwin_->DrawBitmap(old, kept, kept);
    offscreenTwin_->Sync();
  }
  bitmap->Unlock();
  delete old;
  offscreen_ = bitmap;
}

void KzProjectView::RenderRowsFrom(int32_t row) {
  // Rows are shown only in a window; until then there is nothing to draw them for.
  if (!Window() || !offscreenTwin_) return;
  row = std::max(row, 0);
  const float height = TotalHeight();
  const float start = row == 0 ? 0 : RowTop(row);
  if (!offscreen_ || offscreen_->Bounds().bottom < height) ResizeOffscreen(height, row, start);

  offscreen_->Lock();
  offscreenTwin_->FillRect(QoRect(0, start, kOffscreenWidth, offscreen_->Bounds().bottom),
                           QO_SOLID_LOW);
  SetProjectColumns(kOffscreenWidth);
  for (int32_t i = row; i < CountRows(); ++i) DrawRowOffscreen(i, IsRowSelected(i));
  FinishOffscreen();
}

void KzProjectView::DrawRowOffscreen(int32_t row, bool selected) {
  QoRect frame = RowFrame(row);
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
  if (RowBottom(row) > offscreen_->Bounds().bottom) {
    RenderRowsFrom(row);
    return;
  }
  offscreen_->Lock();
  SetProjectColumns(kOffscreenWidth);
  DrawRowOffscreen(row, selected);
  FinishOffscreen();
}

void KzProjectView::RenderInsertedRows(int32_t row, int32_t count, bool inserted) {
  if (!offscreen_ || count <= 0) return;
  if (inserted) {
    const float height = TotalHeight();
    if (offscreen_->Bounds().bottom < height) {
      // A new bitmap keeps the rows above and draws the rest.
      ResizeOffscreen(height, row, row == 0 ? 0 : RowTop(row));
      RenderRowsFrom(row);
      return;
    }
    // The rows below move down; the bitmap below the rows is blank and stays so.
    const float top = RowTop(row);
    const float gap = RowBottom(row + count - 1) - top + 1;
    offscreen_->Lock();
    const float bottom = std::min(height - 1, offscreen_->Bounds().bottom);
    if (top + gap <= bottom) {
      offscreenTwin_->CopyBits(QoRect(0, top, kOffscreenWidth, bottom - gap),
                               QoRect(0, top + gap, kOffscreenWidth, bottom));
    }
    SetProjectColumns(kOffscreenWidth);
    for (int32_t i = row; i < row + count && i < CountRows(); ++i) {
      DrawRowOffscreen(i, IsRowSelected(i));
    }
    FinishOffscreen();
    return;
  }

  // The rows are about to go: what lies below them moves up over them.
  if (row < 0 || row + count > CountRows()) return;
  const float top = RowTop(row);
  const float gap = RowBottom(row + count - 1) - top + 1;
  const float end = TotalHeight();
  offscreen_->Lock();
  if (row + count < CountRows()) {
    offscreenTwin_->CopyBits(QoRect(0, top + gap, kOffscreenWidth, end - 1),
                             QoRect(0, top, kOffscreenWidth, end - 1 - gap));
  }
  offscreenTwin_->FillRect(QoRect(0, end - gap, kOffscreenWidth, offscreen_->Bounds().bottom),
                           QO_SOLID_LOW);
  offscreenTwin_->Sync();
  offscreen_->Unlock();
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
  const float codeLeft = ProjectLine_Layout().nameRight;
  const float shift = kOffscreenWidth - bounds.right;
  // The bitmap is as high as the rows or higher; below it the view shows its own colour.
  update.bottom = std::min(update.bottom, offscreen_->Bounds().bottom);
  if (update.bottom < update.top) return;
  if (update.left < codeLeft) {
    QoRect part = update;
    part.right = std::min(update.right, codeLeft - 1);
    DrawBitmap(offscreen_, part, part);
  }
  if (update.right >= codeLeft) {
    QoRect part = update;
    part.left = std::max(update.left, codeLeft);
    QoRect source = part;
    source.OffsetBy(shift, 0);
    DrawBitmap(offscreen_, source, part);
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
