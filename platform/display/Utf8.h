// Stepping through UTF-8 text. A byte that begins no valid character counts as one character.
#pragma once

#include <cstdint>
#include <string_view>

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool Utf8_IsContinuation(char byte) { return (byte & 0xC0) == 0x80; }

// The length of the character that begins at an offset, counting its continuation bytes.
constexpr int32_t Utf8_CharacterLength(std::string_view text, int32_t offset) {
  int32_t end = offset + 1;
  while (end < int32_t(text.size()) && Utf8_IsContinuation(text[end])) ++end;
  return end - offset;
}

// Removes the first character of a text that isn't empty, and returns it.
constexpr char32_t Utf8_Take(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return kReplacementCharacter;

  const size_t following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (0x3F >> following);
  for (size_t i = 0; i < following; i++) {
    if (i >= text.size() || !Utf8_IsContinuation(text[i])) return kReplacementCharacter;
    code = code << 6 | (text[i] & 0x3F);
  }
  text.remove_prefix(following);
  return code <= 0x10FFFF ? code : kReplacementCharacter;
}
