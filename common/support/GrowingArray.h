// An array of plain records that may grow to megabytes, such as an object's symbols. A vector that
// doubles copies its records into fresh pages at each step and leaves the old block to the heap;
// this one grows as CLMemory_GrowArray says, moving its pages rather than its records.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "common/support/MemHandle.h"
#include "common/support/OutOfMemory.h"

template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(GrowingArray&& other) noexcept { *this = std::move(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(room_, other.room_);
    return *this;
  }
  ~GrowingArray() { CLMemory_Free(data_); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void push_back(const T& record) {
    if (size_ == room_) [[unlikely]]
      return GrowAndAppend(record);
    new (data_ + size_++) T(record);
  }

 private:
  // The record is a copy, as the one passed may lie in the array.
  [[gnu::noinline]] void GrowAndAppend(const T record) {
    size_t room = room_ * sizeof(T);
    void* grown = CLMemory_GrowArray(data_, size_ * sizeof(T), room, sizeof(T));
    if (!grown) OutOfMemory_Raise();
    data_ = static_cast<T*>(grown);
    room_ = room / sizeof(T);
    new (data_ + size_++) T(record);
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;  // the records that fit before it grows again
};
