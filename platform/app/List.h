// A list of pointers, which owns nothing that they point to.
#pragma once

#include <cstdint>
#include <vector>

class QoList {
 public:
  // `blockSize` is the room to begin with.
  explicit QoList(int32_t blockSize = 0);

  // What takes an index or an item returns false, or null, when the list has no such one.
  bool AddItem(void* item) { return AddItem(item, CountItems()); }
  bool AddItem(void* item, int32_t index);
  bool RemoveItem(void* item) { return RemoveItems(IndexOf(item), 1); }
  void* RemoveItem(int32_t index);
  // Removes as many of the `count` as there are.
  bool RemoveItems(int32_t index, int32_t count);
  void MakeEmpty() { items_.clear(); }

  void* ItemAt(int32_t index) const { return Holds(index) ? items_[index] : nullptr; }
  void* ItemAtFast(int32_t index) const { return items_[index]; }
  void* FirstItem() const { return ItemAt(0); }
  void* LastItem() const { return ItemAt(CountItems() - 1); }
  void** Items() { return items_.data(); }
  void* const* Items() const { return items_.data(); }

  bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
  // -1 when it isn't there.
  int32_t IndexOf(const void* item) const;
  int32_t CountItems() const { return int32_t(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // `compare` gets pointers to two items, as from qsort. Equal items keep their order.
  void SortItems(int (*compare)(const void*, const void*));

  // Calls `visit` with each item until it returns true.
  void DoForEach(bool (*visit)(void* item)) const;
  void DoForEach(bool (*visit)(void* item, void* data), void* data) const;

 private:
  bool Holds(int32_t index) const { return index >= 0 && index < CountItems(); }

  std::vector<void*> items_;
};
