// An array of entries with a gap at the place of the last change, as the text keeps its bytes:
// entries are added and removed there without moving the others. The entries after the gap are
// kept less `shift_`, the sum of every shift that they have taken since they crossed it, so that
// moving all entries after an edit is one addition however many there are. A change costs the
// distance of the gap from the last one, and an edit where the last one was costs nothing more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// `Entry + Shift` and `Entry - Shift` move an entry by a shift and back; `Shift + Shift` sums two.
template <class Entry, class Shift>
class GapArray {
 public:
  // `count` zeroed entries, and room for blockSize more.
  GapArray(int32_t count, int32_t blockSize)
      : slots_(count + blockSize), gapStart_(count), gapLength_(blockSize), blockSize_(blockSize) {}

  int32_t Count() const { return int32_t(slots_.size()) - gapLength_; }
  Entry operator[](int32_t index) const {
    return index < gapStart_ ? slots_[index] : slots_[index + gapLength_] + shift_;
  }
  void Set(int32_t index, const Entry& entry) {
    if (index < gapStart_) {
      slots_[index] = entry;
    } else {
      slots_[index + gapLength_] = entry - shift_;
    }
  }

  // The index is clamped to 0..Count().
  void Insert(int32_t index, const Entry* entries, int32_t n) {
    if (n <= 0) return;
    MoveGapTo(index);
    if (Count() + n >= int32_t(slots_.size())) {
      Reallocate(std::max(2 * int32_t(slots_.size()), Count() + n + blockSize_));
    }
    std::copy(entries, entries + n, slots_.begin() + gapStart_);
    gapStart_ += n;
    gapLength_ -= n;
  }

  // Both lie in the array.
  void Remove(int32_t index, int32_t n) {
    if (n <= 0) return;
    MoveGapTo(index);
    gapLength_ += n;
    // Shrinks to half again as much as the entries: an edit back and forth at that size never
    // reallocates each time.
    const int32_t capacity = Count() + Count() / 2 + blockSize_;
    if (Count() < int32_t(slots_.size()) / 2 && capacity < int32_t(slots_.size())) {
      Reallocate(capacity);
    }
  }

  // Moves the entries from `index` on by `by`.
  void ShiftFrom(int32_t index, const Shift& by) {
    MoveGapTo(index);
    shift_ = shift_ + by;
  }

 private:
  // The entries that cross the gap take their true values or give them up.
  void MoveGapTo(int32_t index) {
    index = std::clamp(index, 0, Count());
    if (index < gapStart_) {
      for (int32_t i = gapStart_ - 1; i >= index; i--) slots_[i + gapLength_] = slots_[i] - shift_;
    } else {
      for (int32_t i = gapStart_; i < index; i++) slots_[i] = slots_[i + gapLength_] + shift_;
    }
    gapStart_ = index;
    if (gapStart_ == Count()) shift_ = Shift{};
  }

  void Reallocate(int32_t capacity) {
    const int32_t after = Count() - gapStart_;
    std::vector<Entry> slots(capacity);
    std::copy(slots_.begin(), slots_.begin() + gapStart_, slots.begin());
    std::copy(slots_.end() - after, slots_.end(), slots.end() - after);
    gapLength_ = capacity - gapStart_ - after;
    slots_.swap(slots);
  }

  std::vector<Entry> slots_;
  int32_t gapStart_;
  int32_t gapLength_;
  int32_t blockSize_;
  Shift shift_{};
};
