// The owner-drawn, vertically scrolling list that every list of the IDE derives from. It keeps the
// items (pointers whose meaning belongs to the subclass) and one row record per item beside them,
// and turns clicks, drags and keys into selections and invocations. Subclasses give the rows their
// meaning through the hooks.
//
// A list is used only from its window's thread, with the window locked.
#pragma once

#include <memory>

#include "platform/app/List.h"
#include "platform/interface/View.h"

// The colour with which every list fills its selected rows. The application sets it from its
// editor settings; 216, 216, 216 until then. Safe from any thread.
rgb_color HiliteColor();
void SetHiliteColor(rgb_color color);

struct ListViewRow {
  float bottom;  // the row's last pixel line
  uint8_t selected;
};

class KzListView : public QoView {
 public:
  KzListView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
  // A subclass that overrides DeleteItem calls DeleteAllItems in its own destructor, since this
  // one no longer reaches the override.
  ~KzListView() override;

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void Pulse() override;
  void FrameResized(float width, float height) override;
  void SetFont(const QoFont* font, uint32_t mask = QO_FONT_ALL) override;

  // Takes a list of items (a different one deletes the present items first) and makes the rows
  // match it.
  virtual void SetList(QoList* items, bool owns);
  // A height below 1 is the default row height; a row beyond the end appends.
  virtual void InsertRows(int32_t row, void* item, float height);
  // Takes rows out without deleting their items.
  virtual void RemoveRows(int32_t row, int32_t count);
  virtual void InvalidateRow(int32_t row);
  // Unless extending a list with multiple selection, every other row is deselected first.
  virtual void SelectRow(int32_t row, bool extend, bool select);
  // Nothing unless 0 <= from <= to < the row count.
  virtual void SelectRange(int32_t from, int32_t to, bool extend, bool select);
  virtual void SelectAll(bool select);
  // Opens or activates a row; nothing here.
  virtual void InvokeRow(int32_t row);
  // An inactive list ignores clicks, and is navigable only while active.
  virtual void SetActive(bool active);
  virtual void DrawSelection();
  // Draws the item as a NUL-terminated string.
  virtual void DrawItem(int32_t row, void* item, QoRect frame, QoRect update);
  // A click on something inside a row (a triangle, a box); true handles it.
  virtual bool ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons);
  virtual void StartDrag(QoPoint where, int32_t row);
  // Scrolls while the primary button is held near the edges, as a drag goes on.
  virtual void StartAutoScroll();
  virtual bool IsAutoScrolling();
  virtual void DrawSelectedRow(int32_t row, QoRect update);
  virtual void DrawUnselectedRow(int32_t row, QoRect update);
  virtual void FillHilite(QoRect rect);
  virtual void UpdateScrollBar();
  // Items of this class are strings from malloc, which it frees.
  virtual void DeleteItem(void* item);
  virtual void DeleteRows(int32_t row, int32_t count, bool deleteItems);

  void BuildRows();
  void CacheFontHeight();
  // Below 1: the font's line height. Existing rows keep theirs.
  void SetRowHeight(float height);
  void SetRowHeightAt(int32_t row, float height);

  float TotalHeight() const;
  float RowTop(int32_t row) const;
  float RowBottom(int32_t row) const;
  float RowHeight(int32_t row) const;
  // The first row whose bottom is at y or below it; the last row for a y below all of them.
  int32_t RowAt(float y) const;
  // The empty rectangle (0, 0, -1, -1) for a row out of range.
  void RowFrame(int32_t row, QoRect* frame) const;
  QoRect RowFrame(int32_t row) const;

  bool IsRowSelected(int32_t row) const;
  // The number of selected rows; with one or more, the first of them goes to `row`.
  int32_t FirstSelected(int32_t* row) const;
  // -1 when none is.
  int32_t LastSelected() const;
  // The next selected row after `row`, or before it; start from -1, or the row count, to walk.
  bool NextSelected(int32_t* row) const;
  bool PreviousSelected(int32_t* row) const;
  // The row must exist. Draws it at once when the flag changes.
  void SetRowSelected(int32_t row, bool selected);
  void InvokeSelection();

  void SelectPrevious(bool extend);
  void SelectNext(bool extend);
  void PageUp();
  void PageDown();
  // Scrolls vertically, only as far as the content goes; true when it moved.
  bool ScrollByClamped(float dx, float dy);
  void ScrollToRow(int32_t row);
  void ShiftRows(int32_t row, float delta, bool redraw);
  // After a click on a draggable list: true once the mouse has moved more than 3 pixels with the
  // button held, false when the button goes up first.
  bool WaitForDrag(QoPoint where);
  void DeleteAllItems();

  int32_t CountRows() const { return rows_.CountItems(); }
  // Null without an item at that row.
  void* ItemAtRow(int32_t row) const { return items_ ? items_->ItemAt(row) : nullptr; }
  QoList* Items() const { return items_; }
  float DefaultRowHeight() const { return defaultRowHeight_; }
  const font_height& FontHeight() const { return fontHeight_; }

 protected:
  bool multipleSelection_ = true;
  bool trackMouse_ = true;
  bool draggableRows_ = false;

 private:
  ListViewRow* Row(int32_t row) const { return static_cast<ListViewRow*>(rows_.ItemAtFast(row)); }
  // The bounds' height plus one: what shows of the content.
  float Visible() const;
  void TrackMouse(int32_t row, int32_t anchor, bool range, bool extend, bool select);

  font_height fontHeight_ = {10, 3, 3};
  float defaultRowHeight_ = 16;
  QoList rows_{20};
  QoList* items_;
  std::unique_ptr<QoList> madeList_;  // the list that the view began with, while it lasts
  int32_t clickCount_ = 0;
  bigtime_t lastClickTime_ = 0;
  bool ownsItems_ = true;
  bool attached_ = false;
  bool autoScrolling_ = false;
  bool active_ = true;
};
