// The message window's list: every row received, in arrival order, of which the list shows those
// that the filters let through.
#pragma once

#include "ide/app/support/KzList.h"
#include "ide/app/widgets/KzListView.h"
#include "ide/build/messages/MessageItems.h"

class KzString;

class KzMessageView : public KzListView {
 public:
  KzMessageView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
  ~KzMessageView() override;

  // 'AddM', 'AddE', 'AddI' and 'AddD'.
  void AddErrorRecord(QoMessage* message);
  void AddToolMessages(QoMessage* message);
  void AddInfoRecords(QoMessage* message);
  // Appends the row after the last shown one, whatever the filter, and keeps it. The scroll bar
  // is left as it was until UpdateStaleScrollBar, so that rows that come in a stream move it once.
  void AddRow(KzMessageItem* row);
  void UpdateStaleScrollBar();
  // Shows the rows of a kind (1 to 4) and no others; rows that were shown stay where they are.
  void ShowKind(int32_t kind);
  // Deletes the rows of a kind: 0, 1 or 4; others delete nothing.
  void ClearKind(int32_t kind);
  // Takes the rows of a kind out of the list, keeping them.
  void HideKind(int32_t kind);
  // The texts of the shown rows, one line apart.
  void CopyText(KzString* out) const;
  void RecomputeRowHeights();

  void InvokeRow(int32_t row) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  void UpdateScrollBar() override;
  // The rows belong to the master list.
  void DeleteItem(void* item) override;

  int32_t errorCount = 0;
  int32_t warningCount = 0;
  int32_t infoCount = 0;

  KzMessageItem* ShownRow(int32_t row) const { return static_cast<KzMessageItem*>(ItemAtRow(row)); }
  int32_t CountAll() const { return master_.CountItems(); }

 private:
  float HeightOf(const KzMessageItem& row) const;
  int32_t ShownIndexOf(const KzMessageItem* row) const;
  void Count(const KzMessageItem& row);

  KzList<KzMessageItem*> master_{20};
  bool holdScrollBar_ = false;   // while a row is appended
  bool scrollBarStale_ = false;  // rows were appended since the scroll bar was last set
};
