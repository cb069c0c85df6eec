// Four-character codes: the file types, message codes and format tags of QoOS. The first
// character is the high byte.
#pragma once

#include <cstdint>

using type_code = uint32_t;

// The code spelled by four characters: FourCC("TEXT").
constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

struct FourCCText {
  char text[5];
};

// The four characters of a code, for messages.
constexpr FourCCText FourCC_Spell(uint32_t code) {
  return {{char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\0'}};
}
