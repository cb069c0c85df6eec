// A list of pointers.
#include "platform/app/List.h"

#include <algorithm>

// Keeps the pointers in a vector and checks indexes before using them, so that a bad index changes
// nothing.
QoList::QoList(int32_t blockSize) { items_.reserve(size_t(std::max(blockSize, 0))); }

bool QoList::AddItem(void* item, int32_t index) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > CountItems()) return false;
  items_.insert(items_.begin() + index, item);
  return true;
}

void* QoList::RemoveItem(int32_t index) {
  void* item = ItemAt(index);
  RemoveItems(index, 1);
  return item;
}

bool QoList::RemoveItems(int32_t index, int32_t count) {
  if (!Holds(index) || count < 0) return false;
  auto first = items_.begin() + index;
  // The count is cut to what is left: from index 3 of 5 items, a count of 10 removes 2.
  items_.erase(first, first + std::min(count, CountItems() - index));
  return true;
}

int32_t QoList::IndexOf(const void* item) const {
  auto found = std::ranges::find(items_, item);
  return found == items_.end() ? -1 : int32_t(found - items_.begin());
}

void QoList::SortItems(int (*compare)(const void*, const void*)) {
  // The comparison gets the addresses of the pointers, so it must dereference twice to reach an
  // item.
  std::ranges::stable_sort(items_, [compare](void* a, void* b) { return compare(&a, &b) < 0; });
}

void QoList::DoForEach(bool (*visit)(void* item)) const {
  // The bound is checked anew each time, so `visit` may shorten the list.
  for (int32_t index = 0; Holds(index); ++index) {
    if (visit(items_[index])) return;
  }
}

void QoList::DoForEach(bool (*visit)(void* item, void* data), void* data) const {
  for (int32_t index = 0; Holds(index); ++index) {
    if (visit(items_[index], data)) return;
  }
}
