// A view of untrusted bytes in which every access is checked.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/target/loader/Failure.h"

enum class Order { Big, Little };

// The unsigned number that `size` bytes hold.
inline uint64_t LoadNumber(const uint8_t* bytes, unsigned size, Order order) {
  uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    value = value << 8 | bytes[order == Order::Big ? i : size - 1 - i];
  }
  return value;
}

// Writes the low `size` bytes of a number.
inline void StoreNumber(uint8_t* bytes, unsigned size, Order order, uint64_t value) {
  for (unsigned i = 0; i < size; ++i, value >>= 8) {
    bytes[order == Order::Big ? size - 1 - i : i] = static_cast<uint8_t>(value);
  }
}

class Bytes {
 public:
  // `file` names the origin in messages and must outlive the view.
  Bytes(std::span<const uint8_t> data, Order order, const char* file)
      : data_(data), order_(order), file_(file) {}

  const uint8_t* Data() const { return data_.data(); }
  uint64_t Size() const { return data_.size(); }

  Bytes Slice(uint64_t offset, uint64_t size) const {
    Require(offset <= Size() && size <= Size() - offset, "a table lies outside the file");
    return {data_.subspan(offset, size), order_, file_};
  }
  Bytes From(uint64_t offset) const { return Slice(offset, Size() - offset); }

  uint8_t U8(uint64_t offset) const { return *Slice(offset, 1).Data(); }
  uint16_t U16(uint64_t offset) const { return LoadNumber(Slice(offset, 2).Data(), 2, order_); }
  uint32_t U32(uint64_t offset) const { return LoadNumber(Slice(offset, 4).Data(), 4, order_); }

  std::string_view Text(uint64_t offset, uint64_t size) const {
    return {reinterpret_cast<const char*>(Slice(offset, size).Data()), size};
  }
  std::string_view TerminatedText(uint64_t offset) const {
    std::string_view rest = Text(offset, Size() - offset);
    size_t end = rest.find('\0');
    Require(end != rest.npos, "a name has no end");
    return rest.substr(0, end);
  }

  void Require(bool condition, const char* complaint) const {
    if (!condition) Fail("%s is damaged: %s", file_, complaint);
  }

 private:
  std::span<const uint8_t> data_;
  Order order_;
  const char* file_;
};
