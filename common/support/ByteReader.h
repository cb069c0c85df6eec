// The one way to read a file format or a port record. Every access is checked against the bounds
// of the input, and one that falls outside throws MalformedInput, so a parser is written for good
// input and has one `catch` for the rest. Offsets and counts are 64 bits wide: sums and products
// of 32-bit fields can be passed as they are once one operand is widened.
#pragma once

#include "common/support/ByteOrder.h"

// Thrown by a read outside the input. A parser may throw it too, for a value that makes no sense.
struct MalformedInput {};

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(ByteSpan bytes, Endian order) : bytes_(bytes), order_(order) {}

  ByteSpan All() const { return bytes_; }
  Endian Order() const { return order_; }
  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }

  // Whether `count` bytes at `offset` lie inside the input.
  bool Contains(uint64_t offset, uint64_t count) const {
    return offset <= Size() && count <= Size() - offset;
  }

  void Seek(uint64_t offset) {
    Require(offset, 0);
    position_ = size_t(offset);
  }
  void Skip(uint64_t count) { Bytes(count); }
  void Align(size_t alignment) { Seek(AlignUp(position_, alignment)); }

  // A reader of the same input, positioned at `offset`.
  ByteReader At(uint64_t offset) const {
    ByteReader reader = *this;
    reader.Seek(offset);
    return reader;
  }

  // A reader whose whole input is `count` bytes at `offset`.
  ByteReader Slice(uint64_t offset, uint64_t count) const {
    return {At(offset).Bytes(count), order_};
  }

  ByteSpan Bytes(uint64_t count) {
    Require(position_, count);
    ByteSpan bytes = bytes_.subspan(position_, size_t(count));
    position_ += size_t(count);
    return bytes;
  }

  template <class Int>
  Int Read() {
    return ByteOrder_Load<Int>(Bytes(sizeof(Int)).data(), order_);
  }
  uint8_t U8() { return Read<uint8_t>(); }
  uint16_t U16() { return Read<uint16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  uint64_t U64() { return Read<uint64_t>(); }
  int8_t S8() { return Read<int8_t>(); }
  int16_t S16() { return Read<int16_t>(); }
  int32_t S32() { return Read<int32_t>(); }
  int64_t S64() { return Read<int64_t>(); }

  // A text ended by a NUL, which is consumed and still follows the view.
  std::string_view CString() {
    size_t length = AsText(bytes_.subspan(position_)).find('\0');
    std::string_view text = AsText(Bytes(length));
    Skip(1);
    return text;
  }

  // A text in a field of `width` bytes, up to its first NUL if it has one.
  std::string_view FixedString(size_t width) {
    std::string_view field = AsText(Bytes(width));
    return field.substr(0, field.find('\0'));
  }

  // A text preceded by its length in one byte.
  std::string_view PascalString() { return AsText(Bytes(U8())); }

  // A length-prefixed text in a field of `width` bytes.
  std::string_view PascalString(size_t width) {
    return ByteReader(Bytes(width), order_).PascalString();
  }

 private:
  void Require(uint64_t offset, uint64_t count) const {
    if (!Contains(offset, count)) throw MalformedInput();
  }

  ByteSpan bytes_;
  size_t position_ = 0;
  Endian order_ = Endian::Big;
};
