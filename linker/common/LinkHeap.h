// The memory of one link. Its records are never freed one by one, but go with the heap.
#pragma once

#include <memory>
#include <span>

#include "common/support/MemPool.h"

class LinkHeap : public MemPool {
 public:
  LinkHeap() : MemPool(kFirstBlockSize) {}

  template <class T>
  std::span<T> NewSpan(size_t count) {
    return {NewArray<T>(count), count};
  }

  template <class T>
  std::span<T> CopySpan(std::span<const T> items) {
    T* copy = static_cast<T*>(Alloc(items.size_bytes()));
    std::uninitialized_copy(items.begin(), items.end(), copy);
    return {copy, items.size()};
  }

 private:
  static constexpr size_t kFirstBlockSize = 0x38000;
};
