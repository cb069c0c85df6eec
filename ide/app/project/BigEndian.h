// Integers of the project file, which stores them big-endian whatever the host.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class Int>
constexpr Int BigEndian_Convert(Int value) {
  static_assert(std::is_integral_v<Int>);
  if constexpr (std::endian::native == std::endian::big || sizeof(Int) == 1) {
    return value;
  } else if constexpr (sizeof(Int) == 2) {
    return Int(__builtin_bswap16(uint16_t(value)));
  } else if constexpr (sizeof(Int) == 4) {
    return Int(__builtin_bswap32(uint32_t(value)));
  } else {
    return Int(__builtin_bswap64(uint64_t(value)));
  }
}

template <class Int>
Int BigEndian_Load(const uint8_t* bytes) {
  Int value;
  std::memcpy(&value, bytes, sizeof value);
  return BigEndian_Convert(value);
}

template <class Int>
void BigEndian_Store(uint8_t* bytes, Int value) {
  value = BigEndian_Convert(value);
  std::memcpy(bytes, &value, sizeof value);
}
