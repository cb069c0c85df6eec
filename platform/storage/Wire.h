// The encoding of flattened messages and of resource blocks: big-endian 32-bit words, and strings
// of bytes that follow their length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kWireWordSize = sizeof(uint32_t);

struct WireWriter {
  std::string bytes;

  void Word(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char(value >> shift);
  }
  void String(std::string_view text) {
    Word(uint32_t(text.size()));
    bytes += text;
  }
};

// A read past the end gives nothing, and fails the reader for good.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : rest_(bytes) {}

  uint32_t Word() {
    uint32_t value = 0;
    for (char byte : Take(kWireWordSize)) value = value << 8 | uint8_t(byte);
    return value;
  }
  std::string_view String() { return Take(Word()); }

  // The count of a list whose elements take at least a word each.
  uint32_t Count() {
    uint32_t count = Word();
    Require(count <= rest_.size() / kWireWordSize);
    return failed_ ? 0 : count;
  }

  void Require(bool condition) { failed_ = failed_ || !condition; }
  // Whether all was read, and all was well.
  bool Succeeded() const { return !failed_ && rest_.empty(); }

 private:
  std::string_view Take(size_t size) {
    Require(size <= rest_.size());
    if (failed_) return {};
    std::string_view taken = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return taken;
  }

  std::string_view rest_;
  bool failed_ = false;
};
