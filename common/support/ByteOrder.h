// Byte order, and the small bit utilities that the object writers and readers share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

enum class Endian : uint8_t { Little, Big };

constexpr Endian kHostEndian =
    std::endian::native == std::endian::little ? Endian::Little : Endian::Big;

using ByteSpan = std::span<const uint8_t>;

// A text seen as bytes, and bytes seen as a text.
inline ByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(ByteSpan bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The value with its bytes reversed.
constexpr uint16_t ByteOrder_Swap16(uint16_t value) { return __builtin_bswap16(value); }
constexpr uint32_t ByteOrder_Swap32(uint32_t value) { return __builtin_bswap32(value); }
constexpr uint64_t ByteOrder_Swap64(uint64_t value) { return __builtin_bswap64(value); }

// Converts an integer between the host's order and `order`, in either direction.
template <class Int>
constexpr Int ByteOrder_Convert(Int value, Endian order) {
  if (order == kHostEndian) return value;
  if constexpr (sizeof(Int) == 2) return Int(ByteOrder_Swap16(uint16_t(value)));
  if constexpr (sizeof(Int) == 4) return Int(ByteOrder_Swap32(uint32_t(value)));
  if constexpr (sizeof(Int) == 8) return Int(ByteOrder_Swap64(uint64_t(value)));
  return value;
}

// Loads an integer from any address. Input that is not trusted goes through ByteReader instead.
template <class Int>
Int ByteOrder_Load(const void* address, Endian order) {
  Int value;
  std::memcpy(&value, address, sizeof value);
  return ByteOrder_Convert(value, order);
}

// Stores an integer at any address: ByteOrder_Store<uint16_t>(address, value, Endian::Big).
template <class Int>
void ByteOrder_Store(void* address, std::type_identity_t<Int> value, Endian order) {
  value = ByteOrder_Convert(value, order);
  std::memcpy(address, &value, sizeof value);
}

// Reverses `count` bytes in place.
inline void ByteOrder_Reverse(void* bytes, size_t count) {
  auto* first = static_cast<uint8_t*>(bytes);
  for (size_t i = 0; i < count / 2; ++i) std::swap(first[i], first[count - 1 - i]);
}

// Stores two words as one big-endian 64-bit value.
inline void ByteOrder_StorePairBE(uint32_t high, uint32_t low, void* out) {
  ByteOrder_Store<uint64_t>(out, uint64_t(high) << 32 | low, Endian::Big);
}

// k for the power of two 2^k; -1 for 0; -2 for any other value.
constexpr int BitUtil_Log2(uint32_t value) {
  if (value == 0) return -1;
  return std::has_single_bit(value) ? std::countr_zero(value) : -2;
}

// `value` rounded up to a multiple of `alignment`, which is a power of two.
template <class Int>
constexpr Int AlignUp(Int value, std::type_identity_t<Int> alignment) {
  return Int((value + alignment - 1) & ~(alignment - 1));
}
