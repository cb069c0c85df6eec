// A dialog list whose items form a two-level outline: parents carry an open or closed triangle,
// and their children show below them only while they are open. It keeps a record of every item,
// shown or hidden, beside the base list's rows, which hold the shown ones. The client keeps its
// items: the list never deletes them.
//
// Indexes count the records, rows count what shows.
#pragma once

#include "ide/app/support/KzList.h"
#include "ide/app/widgets/KzDLOGListView.h"

struct ItemRec {
  int32_t row;  // -1 while hidden
  void* item;
  uint8_t isParent;
  uint8_t open;
};

class KzTriangleListView : public KzDLOGListView {
 public:
  KzTriangleListView(QoRect frame, const char* name);
  ~KzTriangleListView() override;

  // Adds a parent before the record that shows at a row, or at the end for the row count.
  void AddItem(int32_t row, void* item, float height);
  // Adds a child the same way.
  void InsertRows(int32_t row, void* item, float height) override;
  // Adds a child at a position of the records; it gets a row when its parent is open.
  void AddChild(int32_t index, void* item, float height);
  // Removes the records of the shown rows from `row` on.
  void RemoveRows(int32_t row, int32_t count) override;
  // Removes records from a position on, with the rows of those that show.
  void RemoveItem(int32_t index, int32_t count);
  // Open or close the parent at a row; nothing when it already is.
  void Expand(int32_t row);
  void Collapse(int32_t row);

  // -1 when no record shows at the row.
  int32_t RowToIndex(int32_t row) const;
  // -1 when the record is hidden or there is none.
  int32_t IndexToRow(int32_t index) const;
  void* ItemAt(int32_t index) const;
  int32_t IndexOf(void* item) const;
  int32_t CountAll() const;

  // Draws a parent's triangle, and leaves the pen where the item's text begins.
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  // A click on a parent's triangle opens or closes it.
  bool ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons) override;

 private:
  ItemRec* Record(int32_t index) const { return records_.ItemAt(index); }
  int32_t InsertRecord(int32_t index, void* item, bool isParent);
  int32_t RecordBeforeRow(int32_t row) const;
  // Moves the rows of the shown records from an index on.
  void RenumberFrom(int32_t index, int32_t delta);
  // The nearest parent before an index, or -1.
  int32_t ParentAbove(int32_t index) const;
  // The number of records of the children that follow a parent.
  int32_t CountChildren(int32_t parent) const;
  void ShowOrphans(int32_t index);
  void AnimateTriangle(int32_t row, bool opening);

  KzList<ItemRec*> records_{20};
};
