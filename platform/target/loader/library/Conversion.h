// What the conversions of printf and scanf have in common.
#pragma once

#include <string_view>

// Takes the longest prefix of `rest` that consists of characters of the set.
inline std::string_view TakeSpan(std::string_view& rest, std::string_view set) {
  std::string_view taken = rest.substr(0, rest.find_first_not_of(set));
  rest.remove_prefix(taken.size());
  return taken;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLengthModifiers = "hlL";

// The bytes of the program's integer that a length modifier selects.
inline unsigned IntegerSize(std::string_view modifier) {
  if (modifier == "hh") return 1;
  if (modifier == "h") return 2;
  return modifier == "ll" || modifier == "L" ? 8 : 4;
}
