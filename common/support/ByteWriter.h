// The one way to write a file format or a port record: appends to a ByteBuffer in a given byte
// order, and patches fields whose values become known later. All padding is zero.
#pragma once

#include <stdexcept>

#include "common/support/ByteBuffer.h"

class ByteWriter {
 public:
  ByteWriter(ByteBuffer& buffer, Endian order) : buffer_(&buffer), order_(order) {}

  ByteBuffer& Buffer() const { return *buffer_; }
  Endian Order() const { return order_; }
  uint32_t Position() const { return buffer_->size; }

  // These take signed values too, and store their low bits.
  void U8(uint8_t value) { ByteBuffer_AppendByte(*buffer_, value); }
  void U16(uint16_t value) { ByteBuffer_AppendInt<uint16_t>(*buffer_, value, order_); }
  void U32(uint32_t value) { ByteBuffer_AppendInt<uint32_t>(*buffer_, value, order_); }
  void U64(uint64_t value) { ByteBuffer_AppendInt<uint64_t>(*buffer_, value, order_); }

  void Bytes(ByteSpan bytes) { ByteBuffer_Append(*buffer_, bytes.data(), bytes.size()); }
  void Zeros(size_t count) { ByteBuffer_Skip(*buffer_, count); }
  void Align(uint32_t alignment) { PadTo(AlignUp(Position(), alignment)); }

  // Pads up to `offset`, which must not have been passed.
  void PadTo(size_t offset) {
    if (offset < Position()) throw std::out_of_range("ByteWriter::PadTo");
    Zeros(offset - Position());
  }

  // A text without, and with, a NUL after it.
  void Text(std::string_view text) { ByteBuffer_AppendText(*buffer_, text); }
  void CString(std::string_view text) { ByteBuffer_AppendCString(*buffer_, text); }

  // A text cut or padded to `width` bytes; one that fills the field has no NUL.
  void FixedString(std::string_view text, size_t width) {
    text = text.substr(0, width);
    Text(text);
    Zeros(width - text.size());
  }

  // A text cut to 255 characters, preceded by its length in one byte.
  void PascalString(std::string_view text) {
    text = text.substr(0, UINT8_MAX);
    U8(uint8_t(text.size()));
    Text(text);
  }

  // A length-prefixed text cut or padded to a field of `width` bytes.
  void PascalString(std::string_view text, size_t width) {
    size_t end = Position() + width;
    PascalString(text.substr(0, width - 1));
    PadTo(end);
  }

  // Overwrite a field that was written before.
  void Patch8(size_t offset, uint8_t value) { Patch<uint8_t>(offset, value); }
  void Patch16(size_t offset, uint16_t value) { Patch<uint16_t>(offset, value); }
  void Patch32(size_t offset, uint32_t value) { Patch<uint32_t>(offset, value); }

 private:
  template <class Int>
  void Patch(size_t offset, Int value) {
    if (offset > Position() || sizeof(Int) > Position() - offset) {
      throw std::out_of_range("ByteWriter::Patch");
    }
    ByteOrder_Store<Int>(buffer_->data + offset, value, order_);
  }

  ByteBuffer* buffer_;
  Endian order_;
};
