/*
 * Keeps the whole outline in items_ and derives from it rows_, the items that no folded parent
 * hides. Adding, folding and unfolding rebuild the rows through ListRows, which also refits the
 * scroll bar and asks for a redraw. The selection is kept as an item, not an index, so it survives
 * a rebuild that shifts the rows; CurrentSelection searches for its present index. Mouse and keys
 * lead to Select, SetExpanded or InvokeSelection, and the first and last of these send the
 * messages.
 */
#include "platform/interface/ListView.h"

#include <algorithm>
#include <cmath>

#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"

namespace {

constexpr float kIndent = 14;
constexpr float kLatchWidth = 18;
constexpr float kRowPadding = 4;

// The strip at the left of a row that holds the chevron, moved in by 14 pixels for each level: at
// level 2 it spans x 28 to 45.
QoRect LatchFrame(QoRect row, const QoListItem& item) {
  const float left = item.OutlineLevel() * kIndent;
  return {left, row.top, left + kLatchWidth - 1, row.bottom};
}

}  // namespace

void QoStringItem::DrawItem(QoView* owner, QoRect frame) {
  Look::DrawLabel(*owner, text_, frame, owner->HighColor());
}

// The invoker starts without a message, and InvokeSelection sends nothing until one is set.
QoOutlineListView::QoOutlineListView(QoRect frame, const char* name, uint32_t resizingMode,
                                     uint32_t flags)
    : QoView(frame, name, resizingMode, flags), QoInvoker(nullptr) {}

// An item added below a folded parent joins items_ but gets no row until the parent is expanded.
void QoOutlineListView::AddItem(QoListItem* item) {
  items_.push_back(item);
  ListRows();
}

QoListItem* QoOutlineListView::ItemAt(int32_t index) const {
  // The cast turns a negative index into a huge one, so a single comparison covers both ends.
  return size_t(index) < rows_.size() ? rows_[index].item : nullptr;
}

QoListItem* QoOutlineListView::FullListItemAt(int32_t index) const {
  return size_t(index) < items_.size() ? items_[index] : nullptr;
}

float QoOutlineListView::RowHeight() const { return Font().Height().Line() + kRowPadding; }

QoRect QoOutlineListView::ItemFrame(int32_t index) const {
  // The bottom is one less than the next row's top, since edges are included: with a height of 20,
  // row 1 runs from 20 to 39.
  return {0, index * RowHeight(), Bounds().right, (index + 1) * RowHeight() - 1};
}

void QoOutlineListView::ListRows() {
  rows_.clear();
  // The level of the last folded item, or INT32_MAX after an open one. Deeper items are skipped
  // until one at that level or above comes: of the levels 0, 1 (folded), 2, 1, only the 2 gets no
  // row.
  int32_t deepestShown = INT32_MAX;
  for (size_t i = 0; i < items_.size(); i++) {
    QoListItem* item = items_[i];
    if (item->level_ > deepestShown) continue;
    deepestShown = item->expanded_ ? INT32_MAX : item->level_;
    // Looks at the next item in the full list, not the next row, so a folded item still counts as
    // a parent.
    rows_.push_back({item, i + 1 < items_.size() && items_[i + 1]->level_ > item->level_});
  }
  LayOut();
  Invalidate();
}

void QoOutlineListView::LayOut() {
  if (QoScrollBar* bar = ScrollBar(QO_VERTICAL)) {
    bar->FitTo(CountItems() * RowHeight(), Bounds().Height() + 1, RowHeight());
  }
}

// A selection that is folded away passes to the item that hides it.
void QoOutlineListView::SetExpanded(QoListItem* item, bool expanded) {
  item->expanded_ = expanded;
  ListRows();
  // If the item has no row itself, the search yields an index past the last row, and Select then
  // clears the selection.
  if (selected_ && CurrentSelection() < 0) {
    Select(std::ranges::find(rows_, item, &Row::item) - rows_.begin());
  }
}

int32_t QoOutlineListView::CurrentSelection() const {
  const auto found = std::ranges::find(rows_, selected_, &Row::item);
  return found == rows_.end() ? -1 : found - rows_.begin();
}

// An index without a row, such as -1, clears the selection. Selecting what is already selected
// does nothing and sends no message.
void QoOutlineListView::Select(int32_t index) {
  QoListItem* item = ItemAt(index);
  if (item == selected_) return;
  if (selected_) selected_->selected_ = false;
  selected_ = item;
  if (item) {
    item->selected_ = true;
    const QoRect row = ItemFrame(index), bounds = Bounds();
    // Scrolls no further than needed. With bounds from 0 to 99 and a row from 120 to 139, the view
    // moves to 40, which shows the row's bottom. The outer min keeps the row's top in view even if
    // the row is taller than the view.
    ScrollTo({0, std::min(std::max(bounds.top, row.bottom - bounds.Height()), row.top)});
  }
  Invalidate();
  Send(selectionMessage_.get(), Window(), this, CurrentSelection());
}

void QoOutlineListView::InvokeSelection() {
  if (selected_) Send(Message(), Window(), this, CurrentSelection());
}

void QoOutlineListView::Draw(QoRect update) {
  // Only rows that the update touches are drawn: with rows of 20, an update from 25 to 61 draws
  // rows 1 to 3.
  const int32_t last = std::min<int32_t>(update.bottom / RowHeight(), CountItems() - 1);
  for (int32_t index = std::max(update.top, 0.f) / RowHeight(); index <= last; index++) {
    DrawRow(index);
  }
}

void QoOutlineListView::DrawRow(int32_t index) {
  const auto [item, hasChildren] = rows_[index];
  QoRect frame = ItemFrame(index);
  // Set anew for each row, as DrawItem may have changed the view's colours.
  SetLowColor(!item->selected_          ? ViewColor()
              : Look::ShowsFocus(*this) ? Look::kSelection
                                        : Look::kInactiveSelection);
  SetHighColor(Look::kText);
  FillRect(frame, QO_SOLID_LOW);

  const QoRect latch = LatchFrame(frame, *item);
  if (hasChildren) {
    Look::DrawChevron(*this, latch.Center(),
                      item->expanded_ ? Look::Direction::Down : Look::Direction::Right,
                      Look::Shade(ViewColor(), 0.65f));
  }
  // Items without a chevron leave its space free too, so texts of one level line up.
  frame.left = latch.right + 1;
  item->DrawItem(this, frame);
}

void QoOutlineListView::MouseDown(QoPoint where) {
  MakeFocus(true);
  // A plain cast would turn -0.2 into row 0; floor gives -1, which has no item.
  const auto index = int32_t(std::floor(where.y / RowHeight()));
  QoListItem* item = ItemAt(index);
  // A click on the chevron folds or unfolds without selecting the row.
  if (item && rows_[index].hasChildren && LatchFrame(ItemFrame(index), *item).Contains(where)) {
    return SetExpanded(item, !item->expanded_);
  }
  const QoMessage* click = Window()->CurrentMessage();
  // The first click of a pair has normally selected the item, so the second finds it selected and
  // invokes it.
  if (item == selected_ && click && click->GetInt32("clicks") == 2) return InvokeSelection();
  Select(index);
}

void QoOutlineListView::SelectParent() {
  // Goes up to the nearest row of a lower level. At the top level there is none, the index runs
  // down to -1 and the selection stays.
  int32_t index = CurrentSelection();
  while (index >= 0 && ItemAt(index)->level_ >= selected_->level_) index--;
  if (index >= 0) Select(index);
}

void QoOutlineListView::KeyDown(const char* bytes, int32_t numBytes) {
  const int32_t current = CurrentSelection(), page = Bounds().Height() / RowHeight();
  // SetExpanded never leaves the selection on a hidden item, so `current` is a row's index
  // whenever selected_ is set.
  const bool isParent = selected_ && rows_[current].hasChildren;
  auto moveBy = [&](int32_t rows) {
    // Without a selection `current` is -1, so Down selects row 0. In an empty list the result is
    // -1, no selection.
    Select(std::min(std::max(current + rows, 0), CountItems() - 1));
  };
  switch (bytes[0]) {
    case QO_UP_ARROW: return moveBy(-1);
    case QO_DOWN_ARROW: return moveBy(1);
    case QO_PAGE_UP: return moveBy(-page);
    case QO_PAGE_DOWN: return moveBy(page);
    // Moving by the full count overshoots, and the clamp in moveBy stops at the first row, or for
    // End at the last.
    case QO_HOME: return moveBy(-CountItems());
    case QO_END: return moveBy(CountItems());
    case QO_ENTER: return InvokeSelection();
    case QO_LEFT_ARROW:
      return isParent && selected_->expanded_ ? SetExpanded(selected_, false) : SelectParent();
    case QO_RIGHT_ARROW:
      if (isParent) SetExpanded(selected_, true);
      return;
    default: return QoView::KeyDown(bytes, numBytes);
  }
}

void QoOutlineListView::MakeFocus(bool focus) {
  QoView::MakeFocus(focus);
  FocusChanged();
}

void QoOutlineListView::FocusChanged() {
  // The colour of the selected row depends on the focus and on the window being active.
  Invalidate();
  QoScrollView::ShowFocusOf(*this);
}
