#include "ide/app/widgets/KzTriangleListView.h"

#include <algorithm>

#include "ide/app/project/ProjectLines.h"
#include "platform/interface/Bitmap.h"

namespace {

// Where a click opens or closes a parent: the triangle's bounds moved right by a pixel, from the
// row's top.
constexpr QoRect kTriangleHit(1, 0, 8, 11);
constexpr float kParentTextX = 12;
constexpr float kChildTextX = 18;
constexpr bigtime_t kTurnDelay = 100000;

}  // namespace

KzTriangleListView::KzTriangleListView(QoRect frame, const char* name)
    : KzDLOGListView(frame, name, QO_FOLLOW_ALL, QO_WILL_DRAW | QO_PULSE_NEEDED | QO_NAVIGABLE) {
  InitTriangleBitmaps();
  multipleSelection_ = false;
  // The client keeps its items.
  SetList(Items(), false);
}

KzTriangleListView::~KzTriangleListView() {
  for (int32_t index = 0; index < CountAll(); ++index) delete Record(index);
}

void KzTriangleListView::AddItem(int32_t row, void* item, float height) {
  const int32_t shownAt = InsertRecord(RecordBeforeRow(row), item, true);
  KzListView::InsertRows(shownAt, item, height);
}

void KzTriangleListView::InsertRows(int32_t row, void* item, float height) {
  const int32_t shownAt = InsertRecord(RecordBeforeRow(row), item, false);
  if (shownAt >= 0) KzListView::InsertRows(shownAt, item, height);
}

void KzTriangleListView::AddChild(int32_t index, void* item, float height) {
  const int32_t shownAt = InsertRecord(index, item, false);
  if (shownAt >= 0) KzListView::InsertRows(shownAt, item, height);
}

void KzTriangleListView::RemoveRows(int32_t row, int32_t count) {
  const int32_t index = RowToIndex(row);
  if (index >= 0) RemoveItem(index, count);
}

void KzTriangleListView::RemoveItem(int32_t index, int32_t count) {
  if (index < 0 || index >= CountAll() || count <= 0) return;
  count = std::min(count, CountAll() - index);
  int32_t firstRow = -1;
  int32_t shown = 0;
  for (int32_t gone = index; gone < index + count; ++gone) {
    ItemRec* record = Record(gone);
    if (record->row >= 0) {
      if (firstRow < 0) firstRow = record->row;
      ++shown;
    }
    delete record;
  }
  records_.RemoveItems(index, count);
  if (shown > 0) DeleteRows(firstRow, shown, false);
  RenumberFrom(index, -shown);
  ShowOrphans(index);
}

void KzTriangleListView::Expand(int32_t row) {
  const int32_t index = RowToIndex(row);
  ItemRec* parent = Record(index);
  if (!parent || !parent->isParent || parent->open) return;
  parent->open = true;
  const int32_t children = CountChildren(index);
  for (int32_t child = 1; child <= children; ++child) Record(index + child)->row = row + child;
  RenumberFrom(index + children + 1, children);
  for (int32_t child = 1; child <= children; ++child) {
    KzListView::InsertRows(row + child, Record(index + child)->item, 0);
  }
  // The rows below are redrawn as they move; the parent's own row shows the turned triangle.
  InvalidateRow(row);
}

void KzTriangleListView::Collapse(int32_t row) {
  const int32_t index = RowToIndex(row);
  ItemRec* parent = Record(index);
  if (!parent || !parent->isParent || !parent->open) return;
  parent->open = false;
  const int32_t children = CountChildren(index);
  for (int32_t child = 1; child <= children; ++child) Record(index + child)->row = -1;
  RenumberFrom(index + children + 1, -children);
  if (children > 0) DeleteRows(row + 1, children, false);
  InvalidateRow(row);
}

int32_t KzTriangleListView::RowToIndex(int32_t row) const {
  if (row < 0) return -1;
  for (int32_t index = 0; index < CountAll(); ++index) {
    if (Record(index)->row == row) return index;
  }
  return -1;
}

int32_t KzTriangleListView::IndexToRow(int32_t index) const {
  const ItemRec* record = Record(index);
  return record ? record->row : -1;
}

void* KzTriangleListView::ItemAt(int32_t index) const {
  const ItemRec* record = Record(index);
  return record ? record->item : nullptr;
}

int32_t KzTriangleListView::IndexOf(void* item) const {
  for (int32_t index = 0; index < CountAll(); ++index) {
    if (Record(index)->item == item) return index;
  }
  return -1;
}

int32_t KzTriangleListView::CountAll() const { return records_.CountItems(); }

void KzTriangleListView::DrawItem(int32_t row, void*, QoRect frame, QoRect) {
  const ItemRec* record = Record(RowToIndex(row));
  const bool isParent = record && record->isParent;
  if (isParent) {
    const drawing_mode mode = DrawingMode();
    SetDrawingMode(QO_OP_OVER);
    DrawBitmap(
        TriangleBitmapOf(record->open ? TriangleBitmap::Expanded : TriangleBitmap::Collapsed),
        frame.LeftTop());
    SetDrawingMode(mode);
  }
  MovePenTo(isParent ? kParentTextX : kChildTextX, frame.bottom - Font().Height().descent);
}

bool KzTriangleListView::ClickItem(QoPoint where, int32_t row, int32_t, int32_t) {
  const ItemRec* record = Record(RowToIndex(row));
  if (!record || !record->isParent) return false;
  const QoRect triangle = kTriangleHit.OffsetByCopy(0, RowTop(row));
  if (!triangle.Contains(where)) return false;
  const bool opening = !record->open;
  AnimateTriangle(row, opening);
  if (opening) {
    Expand(row);
  } else {
    Collapse(row);
  }
  Invalidate(triangle);
  return true;
}

// Turns the triangle through its halfway frame to where it ends.
void KzTriangleListView::AnimateTriangle(int32_t row, bool opening) {
  const QoRect frame = RowFrame(row);
  const QoRect bitmapFrame = TriangleBitmapOf(TriangleBitmap::Halfway)->Bounds();
  const QoRect area = bitmapFrame.OffsetToCopy(frame.LeftTop());
  auto draw = [&](TriangleBitmap which) {
    const rgb_color low = LowColor();
    if (IsRowSelected(row)) SetLowColor(HiliteColor());
    FillRect(area, QO_SOLID_LOW);
    SetLowColor(low);
    const drawing_mode mode = DrawingMode();
    SetDrawingMode(QO_OP_OVER);
    DrawBitmap(TriangleBitmapOf(which), area.LeftTop());
    SetDrawingMode(mode);
    Sync();
  };
  Sync();
  draw(TriangleBitmap::Halfway);
  snooze(kTurnDelay);
  draw(opening ? TriangleBitmap::Expanded : TriangleBitmap::Collapsed);
}

// Inserts a record and renumbers the rows below it: the row at which it shows, or -1.
int32_t KzTriangleListView::InsertRecord(int32_t index, void* item, bool isParent) {
  index = std::clamp(index, 0, CountAll());
  const int32_t parent = ParentAbove(index);
  const bool shown = isParent || (parent >= 0 && Record(parent)->open);
  int32_t row = -1;
  if (shown) {
    row = 0;
    for (int32_t above = 0; above < index; ++above) row += Record(above)->row >= 0;
  }
  records_.AddItem(new ItemRec{row, item, isParent, true}, index);
  if (shown) RenumberFrom(index + 1, 1);
  return row;
}

// The record that shows at a row, or the end of the records for a row past the last.
int32_t KzTriangleListView::RecordBeforeRow(int32_t row) const {
  const int32_t index = RowToIndex(std::max(row, 0));
  return index >= 0 ? index : CountAll();
}

void KzTriangleListView::RenumberFrom(int32_t index, int32_t delta) {
  for (; index < CountAll(); ++index) {
    if (Record(index)->row >= 0) Record(index)->row += delta;
  }
}

int32_t KzTriangleListView::ParentAbove(int32_t index) const {
  for (int32_t above = std::min(index, CountAll()) - 1; above >= 0; --above) {
    if (Record(above)->isParent) return above;
  }
  return -1;
}

int32_t KzTriangleListView::CountChildren(int32_t parent) const {
  int32_t count = 0;
  while (parent + count + 1 < CountAll() && !Record(parent + count + 1)->isParent) ++count;
  return count;
}

// After a removal, the children that followed it belong to the parent above it now: they show
// when that one is open.
void KzTriangleListView::ShowOrphans(int32_t index) {
  if (index >= CountAll() || Record(index)->isParent) return;
  const int32_t parent = ParentAbove(index);
  const bool shown = parent >= 0 && Record(parent)->open;
  int32_t children = 0;
  while (index + children < CountAll() && !Record(index + children)->isParent) ++children;
  const bool wasShown = Record(index)->row >= 0;
  if (shown == wasShown) return;
  if (wasShown) {
    const int32_t row = Record(index)->row;
    for (int32_t child = 0; child < children; ++child) Record(index + child)->row = -1;
    RenumberFrom(index + children, -children);
    DeleteRows(row, children, false);
  } else {
    const int32_t row =
        parent >= 0 ? Record(parent)->row + CountChildren(parent) - children + 1 : 0;
    for (int32_t child = 0; child < children; ++child) Record(index + child)->row = row + child;
    RenumberFrom(index + children, children);
    for (int32_t child = 0; child < children; ++child) {
      KzListView::InsertRows(row + child, Record(index + child)->item, 0);
    }
  }
}
