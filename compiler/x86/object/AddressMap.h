// A map from the addresses of records to small numbers, in open addressing with linear probing. A
// look reads one slot, where a map of nodes reads a bucket and then a node, each a miss of its own
// in a table of thousands, after a division. Nothing may depend on the order of its slots.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "compiler/frontend/diagnostics/CError.h"

template <typename Key, typename Value, Value kNone>
class AddressMap {
 public:
  // The key's value, or kNone.
  Value Find(const Key* key) const { return slots_.empty() ? kNone : slots_[SlotOf(key)].value; }

  // The key's value, which a new entry holds as kNone. It stays in place until the next entry.
  Value& operator[](const Key* key) {
    CError_Assert(key);
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[SlotOf(key)];
    if (!slot.key) {
      slot.key = key;
      ++count_;
    }
    return slot.value;
  }

  // Removes the key, which the map holds, and returns its value.
  Value Take(const Key* key) {
    CError_Assert(!slots_.empty());
    size_t hole = SlotOf(key);
    CError_Assert(slots_[hole].key);
    const Value value = slots_[hole].value;
    // An entry after the hole moves into it when its search would otherwise stop there.
    const size_t mask = slots_.size() - 1;
    for (size_t next = (hole + 1) & mask; slots_[next].key; next = (next + 1) & mask) {
      const size_t home = HomeOf(slots_[next].key);
      if (((next - home) & mask) < ((next - hole) & mask)) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = {};
    --count_;
    return value;
  }

 private:
  struct Slot {
    const Key* key = nullptr;
    Value value = kNone;
  };

  static constexpr size_t kFirstSize = 1024;

  size_t HomeOf(const Key* key) const {
    return (uint64_t(uintptr_t(key)) * 0x9E3779B97F4A7C15u) >> shift_;
  }

  // The slot that holds the key, or the free one where it would go.
  size_t SlotOf(const Key* key) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = HomeOf(key);
    while (slots_[slot].key && slots_[slot].key != key) slot = (slot + 1) & mask;
    return slot;
  }

  void Grow() {
    std::vector<Slot> old(std::max(2 * slots_.size(), kFirstSize));
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (const Slot& slot : old)
      if (slot.key) slots_[SlotOf(slot.key)] = slot;
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  int shift_ = 0;
};
