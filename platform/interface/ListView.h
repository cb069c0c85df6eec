// A list whose items form an outline, with one item selected at most. An item's children are the
// deeper ones that follow it. The list doesn't own its items.
#pragma once

#include "platform/interface/Invoker.h"
#include "platform/interface/View.h"

class QoListItem {
 public:
  explicit QoListItem(int32_t level = 0, bool expanded = true)
      : level_(level), expanded_(expanded) {}
  virtual ~QoListItem() = default;

  // The list has drawn the row's background, which is the low colour, and set the colour for text.
  // The frame begins after the item's indent.
  virtual void DrawItem(QoView* owner, QoRect frame) = 0;

  int32_t OutlineLevel() const { return level_; }
  bool IsExpanded() const { return expanded_; }
  bool IsSelected() const { return selected_; }

 private:
  friend class QoOutlineListView;

  int32_t level_;
  bool expanded_;
  bool selected_ = false;
};

class QoStringItem : public QoListItem {
 public:
  explicit QoStringItem(const char* text, int32_t level = 0, bool expanded = true)
      : QoListItem(level, expanded), text_(text) {}

  const char* Text() const { return text_.c_str(); }
  void DrawItem(QoView* owner, QoRect frame) override;

 private:
  std::string text_;
};

// Indexes count the rows that show, except in the FullList calls. Both messages get int32 "index".
class QoOutlineListView : public QoView, public QoInvoker {
 public:
  QoOutlineListView(QoRect frame, const char* name, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
                    uint32_t flags = QO_WILL_DRAW | QO_NAVIGABLE);

  // Sent when the selection changes.
  void SetSelectionMessage(QoMessage* message) { selectionMessage_.reset(message); }
  // Sent for a double click or Return.
  void SetInvocationMessage(QoMessage* message) { SetMessage(message); }

  void AddItem(QoListItem* item);
  int32_t CountItems() const { return rows_.size(); }
  QoListItem* ItemAt(int32_t index) const;
  int32_t FullListCountItems() const { return items_.size(); }
  QoListItem* FullListItemAt(int32_t index) const;
  QoRect ItemFrame(int32_t index) const;
  void SetExpanded(QoListItem* item, bool expanded);

  // -1 is none.
  int32_t CurrentSelection() const;
  void Select(int32_t index);

  void AttachedToWindow() override { LayOut(); }
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MakeFocus(bool focus = true) override;
  void WindowActivated(bool) override { FocusChanged(); }

 protected:
  void LayOut() override;

 private:
  struct Row {
    QoListItem* item;
    bool hasChildren;
  };

  float RowHeight() const;
  void ListRows();
  void DrawRow(int32_t index);
  void InvokeSelection();
  void FocusChanged();
  void SelectParent();

  std::vector<QoListItem*> items_;
  std::vector<Row> rows_;
  QoListItem* selected_ = nullptr;
  std::unique_ptr<QoMessage> selectionMessage_;
};
