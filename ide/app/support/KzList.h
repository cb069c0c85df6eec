// KzList<T>: the kit's list of pointers, typed. It adds no storage and owns nothing: emptying or
// destroying a list leaves its items alive, and each owner deletes its items itself. T is a pointer
// type, or an integer type that is kept in the pointer slots.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/app/List.h"

template <class T>
class KzList : public QoList {
  static_assert(std::is_pointer_v<T> || std::is_integral_v<T>);

 public:
  // The IDE grows most lists by 20 items at a time.
  explicit KzList(int32_t blockSize = 20) : QoList(blockSize) {}

  bool AddItem(T item) { return QoList::AddItem(ToSlot(item)); }
  bool AddItem(T item, int32_t index) { return QoList::AddItem(ToSlot(item), index); }
  bool RemoveItem(T item) { return QoList::RemoveItem(ToSlot(item)); }
  T RemoveItem(int32_t index) { return FromSlot(QoList::RemoveItem(index)); }
  using QoList::RemoveItems;

  // Null (or 0) when the index is out of range.
  T ItemAt(int32_t index) const { return FromSlot(QoList::ItemAt(index)); }
  T ItemAtFast(int32_t index) const { return FromSlot(QoList::ItemAtFast(index)); }
  T FirstItem() const { return FromSlot(QoList::FirstItem()); }
  T LastItem() const { return FromSlot(QoList::LastItem()); }
  T* Items() { return reinterpret_cast<T*>(QoList::Items()); }
  const T* Items() const { return reinterpret_cast<const T*>(QoList::Items()); }

  bool HasItem(T item) const { return QoList::HasItem(ToSlot(item)); }
  int32_t IndexOf(T item) const { return QoList::IndexOf(ToSlot(item)); }

  // The comparison gets pointers to two items, as from qsort.
  using QoList::SortItems;
  // Calls `visit` with each item until it returns true.
  void DoForEach(bool (*visit)(T item)) const {
    QoList::DoForEach(
        [](void* item, void* visit) { return (*static_cast<bool (**)(T)>(visit))(FromSlot(item)); },
        &visit);
  }

  // The IDE's loops: false for an index outside the list, which leaves `item` alone.
  bool GetNthItem(T& item, int32_t index) const {
    if (index < 0 || index >= CountItems()) return false;
    item = ItemAtFast(index);
    return true;
  }

 private:
  static_assert(sizeof(T) <= sizeof(void*));

  static void* ToSlot(T item) {
    if constexpr (std::is_pointer_v<T>) {
      return const_cast<void*>(static_cast<const volatile void*>(item));
    } else {
      return reinterpret_cast<void*>(static_cast<intptr_t>(item));
    }
  }

  static T FromSlot(void* slot) {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(slot);
    } else {
      return static_cast<T>(reinterpret_cast<intptr_t>(slot));
    }
  }
};

// Frees each item that isn't null with free(), then empties the list: for lists of strings that
// the C library made.
void FreeListItems(QoList* list);
