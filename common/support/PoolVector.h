// Vectors whose elements lie in an arena pool. A pass makes thousands of short lists for each
// function, and taking them from the heap would cost more than filling them.
#pragma once

#include <vector>

#include "common/support/MemPool.h"

template <class T, MemPool& pool>
struct PoolAllocator {
  using value_type = T;
  template <class Other>
  struct rebind {
    using other = PoolAllocator<Other, pool>;
  };

  PoolAllocator() = default;
  template <class Other>
  PoolAllocator(PoolAllocator<Other, pool>) {}

  T* allocate(size_t count) { return static_cast<T*>(pool.Alloc(count * sizeof(T))); }
  void deallocate(T*, size_t) {}
  bool operator==(const PoolAllocator&) const = default;
};

// Once the pool has been reset, such a vector may only be destroyed or have another moved into it.
template <class T, MemPool& pool>
using PoolVector = std::vector<T, PoolAllocator<T, pool>>;
