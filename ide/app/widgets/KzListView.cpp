#include "ide/app/widgets/KzListView.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"

namespace {

std::atomic<uint32_t> hiliteColor = std::bit_cast<uint32_t>(rgb_color{216, 216, 216, 255});

// The band beside the bounds in which a held mouse scrolls the list during a drag.
constexpr float kAutoScrollBand = 14;
constexpr bigtime_t kAutoScrollRate = 100000;
// Between readings of the mouse in the modal loops.
constexpr bigtime_t kMousePollDelay = 30000;

}  // namespace

rgb_color HiliteColor() { return std::bit_cast<rgb_color>(hiliteColor.load()); }

void SetHiliteColor(rgb_color color) { hiliteColor = std::bit_cast<uint32_t>(color); }

KzListView::KzListView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags), items_(new QoList(20)), madeList_(items_) {}

KzListView::~KzListView() {
  DeleteAllItems();
  for (int32_t row = 0; row < CountRows(); ++row) delete Row(row);
}

void KzListView::AttachedToWindow() {
  QoView::AttachedToWindow();
  attached_ = true;
  CacheFontHeight();
  SetRowHeight(0);
  UpdateScrollBar();
}

void KzListView::Draw(QoRect update) {
  if (!items_) return;
  const int32_t first = RowAt(update.top);
  const int32_t last = RowAt(update.bottom);
  if (first >= CountRows()) return;
  QoRect frame(0, RowTop(first), Bounds().right, 0);
  for (int32_t row = first; row <= last; ++row) {
    frame.bottom = Row(row)->bottom;
    if (Row(row)->selected) {
      DrawSelectedRow(row, frame);
    } else {
      DrawItem(row, ItemAtRow(row), frame, frame & update);
    }
    frame.top = frame.bottom + 1;
  }
}

void KzListView::MouseDown(QoPoint where) {
  if (!active_) return;
  MakeFocus(true);
  const int32_t row = RowAt(where.y);
  const QoMessage* message = Window()->CurrentMessage();

  // Clicks are timed by when they happened, not by when the window got to them.
  const bigtime_t now = message ? message->GetInt64("when", system_time()) : system_time();
  if (now - lastClickTime_ < click_speed() && IsRowSelected(row)) {
    if (clickCount_ > 1) {
      clickCount_ = 0;
      lastClickTime_ = 0;
    } else {
      clickCount_ = 2;
      lastClickTime_ = now;
    }
  } else {
    clickCount_ = 1;
    lastClickTime_ = now;
  }

  if (where.y < 0 || where.y >= TotalHeight()) {
    if (CountRows() > 0) SelectRow(0, false, false);
    return;
  }
  if (clickCount_ == 2 && IsRowSelected(row)) {
    InvokeSelection();
    return;
  }

  const int32_t modifiers = message ? message->GetInt32("modifiers") : 0;
  const int32_t buttons = message ? message->GetInt32("buttons") : 0;
  if (ClickItem(where, row, modifiers, buttons)) return;

  bool select = true;
  bool extend = multipleSelection_ && IsRowSelected(row);
  bool range = false;
  if (multipleSelection_) {
    if (modifiers & QO_COMMAND_KEY) {
      select = !IsRowSelected(row);
      extend = true;
    } else if (modifiers & QO_SHIFT_KEY) {
      range = true;
    } else {
      range = !draggableRows_;
    }
  }

  int32_t anchor = row;
  if (range) {
    int32_t end = row;
    int32_t firstSelected = row;
    if (FirstSelected(&firstSelected) > 0) {
      if (firstSelected > row) {
        end = LastSelected();
      } else {
        anchor = firstSelected;
      }
    }
    SelectRange(std::min(anchor, end), std::max(anchor, end), extend, select);
  } else {
    SelectRow(row, extend, select);
  }

  if (draggableRows_) {
    if (WaitForDrag(where)) {
      StartDrag(where, row);
      StartAutoScroll();
    }
    return;
  }
  if (trackMouse_) TrackMouse(row, anchor, range, extend, select);
}

// Follows the held button, selecting the rows that the mouse passes and scrolling at the edges.
void KzListView::TrackMouse(int32_t row, int32_t anchor, bool range, bool extend, bool select) {
  for (;;) {
    Flush();
    snooze(kMousePollDelay);
    QoPoint point;
    uint32_t buttons;
    GetMouse(&point, &buttons);
    if (!buttons) return;

    const QoRect bounds = Bounds();
    bool scrolled = false;
    if (point.y > bounds.bottom) {
      scrolled = ScrollByClamped(0, defaultRowHeight_);
    } else if (point.y < bounds.top) {
      scrolled = ScrollByClamped(0, -defaultRowHeight_);
    }
    if (scrolled) {
      UpdateScrollBar();
      Window()->UpdateIfNeeded();
    }

    const int32_t under = RowAt(point.y);
    if (under == row) continue;
    if (range) {
      SelectRange(std::min(anchor, under), std::max(anchor, under), false, select);
    } else {
      if (!extend) SelectRow(row, true, false);
      SelectRow(under, true, select);
    }
    row = under;
  }
}

void KzListView::KeyDown(const char* bytes, int32_t numBytes) {
  const bool extend =
      multipleSelection_ && Window() && (Window()->CurrentModifiers() & QO_SHIFT_KEY);
  switch (bytes[0]) {
    case QO_ENTER:
    case QO_RETURN: InvokeSelection(); break;
    case QO_UP_ARROW: SelectPrevious(extend); break;
    case QO_DOWN_ARROW: SelectNext(extend); break;
    case QO_PAGE_UP: PageUp(); break;
    case QO_PAGE_DOWN: PageDown(); break;
    case QO_HOME:
      ScrollTo({0, 0});
      UpdateScrollBar();
      break;
    case QO_END:
      if (ScrollByClamped(0, TotalHeight() - Visible())) UpdateScrollBar();
      break;
    default: QoView::KeyDown(bytes, numBytes);
  }
}

void KzListView::Pulse() {
  if (!autoScrolling_) return;
  QoPoint point;
  uint32_t buttons;
  GetMouse(&point, &buttons);
  if (!(buttons & QO_PRIMARY_MOUSE_BUTTON)) {
    autoScrolling_ = false;
    SetFlags(Flags() & ~QO_PULSE_NEEDED);
    return;
  }
  const QoRect bounds = Bounds();
  if (point.y >= bounds.top - kAutoScrollBand && point.y < bounds.top) {
    ScrollByClamped(0, -defaultRowHeight_);
  } else if (point.y > bounds.bottom && point.y <= bounds.bottom + kAutoScrollBand) {
    ScrollByClamped(0, defaultRowHeight_);
  }
}

void KzListView::FrameResized(float width, float height) {
  QoView::FrameResized(width, height);
  UpdateScrollBar();
}

void KzListView::SetFont(const QoFont* font, uint32_t mask) {
  QoView::SetFont(font, mask);
  CacheFontHeight();
}

void KzListView::SetList(QoList* items, bool owns) {
  if (items != items_) DeleteAllItems();
  items_ = items;
  ownsItems_ = owns;
  BuildRows();
}

void KzListView::InsertRows(int32_t row, void* item, float height) {
  if (!items_) return;
  row = std::clamp(row, 0, items_->CountItems());
  if (height < 1) height = defaultRowHeight_;
  rows_.AddItem(new ListViewRow{row == 0 ? -1 : RowBottom(row - 1), false}, row);
  items_->AddItem(item, row);
  ShiftRows(row, height, true);
}

void KzListView::RemoveRows(int32_t row, int32_t count) { DeleteRows(row, count, false); }

void KzListView::InvalidateRow(int32_t row) {
  const QoRect frame = RowFrame(row);
  if (frame.IsValid()) Invalidate(frame);
}

void KzListView::SelectRow(int32_t row, bool extend, bool select) {
  if (row < 0 || row >= CountRows()) return;
  if (!extend || !multipleSelection_) {
    for (int32_t other = CountRows() - 1; other >= 0; --other) {
      if (other != row) SetRowSelected(other, false);
    }
  }
  SetRowSelected(row, select);
}

void KzListView::SelectRange(int32_t from, int32_t to, bool extend, bool select) {
  if (from > to || from < 0 || to >= CountRows()) return;
  if (!extend) {
    for (int32_t row = CountRows() - 1; row >= 0; --row) {
      if (row < from || row > to) SetRowSelected(row, false);
    }
  }
  for (int32_t row = from; row <= to; ++row) SetRowSelected(row, select);
}

void KzListView::SelectAll(bool select) {
  for (int32_t row = CountRows() - 1; row >= 0; --row) SetRowSelected(row, select);
}

void KzListView::InvokeRow(int32_t) {}

void KzListView::SetActive(bool active) {
  active_ = active;
  SetFlags(active ? Flags() | QO_NAVIGABLE : Flags() & ~QO_NAVIGABLE);
}

void KzListView::DrawSelection() {
  for (int32_t row = 0; row < CountRows(); ++row) {
    if (Row(row)->selected) DrawSelectedRow(row, RowFrame(row));
  }
}

void KzListView::DrawItem(int32_t, void* item, QoRect frame, QoRect) {
  if (!item) return;
  MovePenTo(3, frame.bottom - fontHeight_.descent);
  DrawString(static_cast<const char*>(item));
}

bool KzListView::ClickItem(QoPoint, int32_t, int32_t, int32_t) { return false; }

void KzListView::StartDrag(QoPoint, int32_t) {}

void KzListView::StartAutoScroll() {
  SetFlags(Flags() | QO_PULSE_NEEDED);
  autoScrolling_ = true;
  if (QoWindow* window = Window()) window->SetPulseRate(kAutoScrollRate);
}

bool KzListView::IsAutoScrolling() { return autoScrolling_; }

void KzListView::DrawSelectedRow(int32_t row, QoRect update) {
  if (row < 0 || row >= CountRows()) return;
  const QoRect frame = RowFrame(row);
  const QoRect clip = frame & update;
  if (clip.bottom <= clip.top || clip.right <= clip.left) return;
  FillHilite(QoRect(0, frame.top, Bounds().right, frame.bottom));
  SetDrawingMode(QO_OP_OVER);
  DrawItem(row, ItemAtRow(row), frame, clip);
  SetDrawingMode(QO_OP_COPY);
}

void KzListView::DrawUnselectedRow(int32_t row, QoRect) {
  if (row < 0 || row >= CountRows()) return;
  QoRect frame = RowFrame(row);
  frame.left = 0;
  FillRect(frame, QO_SOLID_LOW);
  DrawItem(row, ItemAtRow(row), frame, frame);
}

void KzListView::FillHilite(QoRect rect) {
  const rgb_color viewColor = ViewColor();
  SetLowColor(HiliteColor());
  SetDrawingMode(QO_OP_COPY);
  FillRect(rect, QO_SOLID_LOW);
  SetLowColor(viewColor);
}

void KzListView::UpdateScrollBar() {
  QoScrollBar* bar = ScrollBar(QO_VERTICAL);
  if (!attached_ || !bar) return;
  const float visible = Visible();
  const float total = TotalHeight();
  bar->SetRange(0, std::max(0.0f, total - visible));
  bar->SetSteps(fontHeight_.Line(), visible - defaultRowHeight_);
  bar->SetValue(Bounds().top);
  // An empty list shows all that there is.
  bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1);
}

void KzListView::DeleteItem(void* item) { free(item); }

void KzListView::DeleteRows(int32_t row, int32_t count, bool deleteItems) {
  if (!items_ || count <= 0 || row < 0 || row >= CountRows()) return;
  count = std::min(count, CountRows() - row);
  const float removed = RowTop(row + count) - RowTop(row);
  for (int32_t gone = row + count - 1; gone >= row; --gone) {
    delete Row(gone);
    if (deleteItems) DeleteItem(items_->ItemAt(gone));
  }
  items_->RemoveItems(row, count);
  rows_.RemoveItems(row, count);
  ShiftRows(row, -removed, true);
  if (Bounds().bottom >= TotalHeight() && ScrollByClamped(0, 0)) UpdateScrollBar();
}

void KzListView::BuildRows() {
  if (!items_ || items_->IsEmpty()) {
    for (int32_t row = 0; row < CountRows(); ++row) delete Row(row);
    rows_.MakeEmpty();
  } else {
    while (CountRows() > items_->CountItems())
      delete static_cast<ListViewRow*>(rows_.RemoveItem(CountRows() - 1));
    while (CountRows() < items_->CountItems()) {
      const float above = CountRows() == 0 ? -1 : Row(CountRows() - 1)->bottom;
      rows_.AddItem(new ListViewRow{above + defaultRowHeight_, false});
    }
  }
  if (attached_) Invalidate();
  UpdateScrollBar();
}

void KzListView::CacheFontHeight() {
  const font_height height = Font().Height();
  fontHeight_ = {std::ceil(height.ascent), std::ceil(height.descent), std::ceil(height.leading)};
}

void KzListView::SetRowHeight(float height) {
  defaultRowHeight_ = std::ceil(height < 1 ? fontHeight_.Line() : height);
}

void KzListView::SetRowHeightAt(int32_t row, float height) {
  if (row < 0 || row >= CountRows()) return;
  if (height < 1) height = defaultRowHeight_;
  ShiftRows(row, RowTop(row) + height - 1 - Row(row)->bottom, true);
}

float KzListView::TotalHeight() const {
  return CountRows() == 0 ? 0 : Row(CountRows() - 1)->bottom + 1;
}

float KzListView::RowTop(int32_t row) const {
  if (row <= 0) return 0;
  if (row > CountRows()) return TotalHeight();
  return Row(row - 1)->bottom + 1;
}

float KzListView::RowBottom(int32_t row) const {
  if (row < 0) return 0;
  if (row >= CountRows()) return TotalHeight();
  return Row(row)->bottom;
}

float KzListView::RowHeight(int32_t row) const {
  if (row < 0 || row >= CountRows()) return 0;
  return RowTop(row + 1) - RowTop(row);
}

int32_t KzListView::RowAt(float y) const {
  int32_t low = 0;
  int32_t high = CountRows() - 1;
  while (high > low) {
    const int32_t middle = (low + high) / 2;
    if (y <= Row(middle)->bottom) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return std::max(low, 0);
}

void KzListView::RowFrame(int32_t row, QoRect* frame) const {
  if (row < 0 || row >= CountRows()) {
    *frame = QoRect(0, 0, -1, -1);
    return;
  }
  *frame = Bounds();
  frame->top = RowTop(row);
  frame->bottom = Row(row)->bottom;
}

QoRect KzListView::RowFrame(int32_t row) const {
  QoRect frame;
  RowFrame(row, &frame);
  return frame;
}

bool KzListView::IsRowSelected(int32_t row) const {
  return row >= 0 && row < CountRows() && Row(row)->selected;
}

int32_t KzListView::FirstSelected(int32_t* row) const {
  int32_t count = 0;
  for (int32_t index = CountRows() - 1; index >= 0; --index) {
    if (!Row(index)->selected) continue;
    *row = index;
    ++count;
  }
  return count;
}

int32_t KzListView::LastSelected() const {
  for (int32_t row = CountRows() - 1; row >= 0; --row) {
    if (Row(row)->selected) return row;
  }
  return -1;
}

bool KzListView::NextSelected(int32_t* row) const {
  for (int32_t next = std::max(*row + 1, 0); next < CountRows(); ++next) {
    if (Row(next)->selected) {
      *row = next;
      return true;
    }
  }
  return false;
}

bool KzListView::PreviousSelected(int32_t* row) const {
  for (int32_t previous = std::min(*row, CountRows()) - 1; previous >= 0; --previous) {
    if (Row(previous)->selected) {
      *row = previous;
      return true;
    }
  }
  return false;
}

void KzListView::SetRowSelected(int32_t row, bool selected) {
  ListViewRow* record = Row(row);
  if (bool(record->selected) == selected) return;
  record->selected = selected;
  if (!attached_) return;
  const QoRect frame = RowFrame(row);
  if (selected) {
    DrawSelectedRow(row, frame);
  } else {
    DrawUnselectedRow(row, frame);
  }
}

void KzListView::InvokeSelection() {
  for (int32_t row = -1; NextSelected(&row);) InvokeRow(row);
}

void KzListView::SelectPrevious(bool extend) {
  int32_t first = CountRows();
  FirstSelected(&first);
  if (first <= 0) return;
  SelectRow(first - 1, extend, true);
  ScrollToRow(first - 1);
}

void KzListView::SelectNext(bool extend) {
  const int32_t last = LastSelected();
  if (last >= CountRows() - 1) return;
  SelectRow(last + 1, extend, true);
  ScrollToRow(last + 1);
}

void KzListView::PageUp() {
  if (ScrollByClamped(0, defaultRowHeight_ - Bounds().Height())) UpdateScrollBar();
}

void KzListView::PageDown() {
  if (ScrollByClamped(0, Bounds().Height() - defaultRowHeight_)) UpdateScrollBar();
}

bool KzListView::ScrollByClamped(float, float dy) {
  const QoRect bounds = Bounds();
  const float highest = std::max(0.0f, TotalHeight() - Visible());
  const float top = bounds.top + dy;
  if (top < 0) dy = -bounds.top;
  if (top > highest) dy = highest - bounds.top;
  if (dy == 0) return false;
  ScrollBy(0, dy);
  return true;
}

void KzListView::ScrollToRow(int32_t row) {
  const QoRect frame = RowFrame(row);
  const QoRect bounds = Bounds();
  if (bounds.Contains(frame.LeftTop()) && bounds.Contains(frame.LeftBottom())) return;
  if (frame.top < bounds.top) {
    ScrollByClamped(0, frame.top - bounds.top);
  } else if (frame.bottom > bounds.bottom) {
    ScrollByClamped(0, frame.bottom - bounds.bottom);
  }
  UpdateScrollBar();
}

void KzListView::ShiftRows(int32_t row, float delta, bool redraw) {
  const float oldTop = RowTop(row);
  for (int32_t index = std::max(row, 0); index < CountRows(); ++index) Row(index)->bottom += delta;
  if (redraw && attached_) {
    const QoRect bounds = Bounds();
    if (bounds.bottom >= oldTop) {
      Invalidate(QoRect(bounds.left, std::max(bounds.top, oldTop), bounds.right, bounds.bottom));
    }
  }
  UpdateScrollBar();
}

bool KzListView::WaitForDrag(QoPoint where) {
  for (;;) {
    QoPoint point;
    uint32_t buttons;
    GetMouse(&point, &buttons);
    if (!(buttons & QO_PRIMARY_MOUSE_BUTTON)) return false;
    const float dx = point.x - where.x;
    const float dy = point.y - where.y;
    if (dx * dx + dy * dy > 9) return true;
    snooze(kMousePollDelay);
  }
}

void KzListView::DeleteAllItems() {
  if (!ownsItems_ || !items_) return;
  for (int32_t index = items_->CountItems() - 1; index >= 0; --index) {
    DeleteItem(items_->RemoveItem(index));
  }
  if (items_ == madeList_.get()) {
    madeList_.reset();
  } else {
    delete items_;
  }
  items_ = nullptr;
}

float KzListView::Visible() const { return Bounds().Height() + 1; }
