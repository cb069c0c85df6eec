// Small operations on texts that all the tools need.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string Text_Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string Text_FormatV(const char* format, va_list arguments);

// An ASCII letter in lower case; any other character as it is.
constexpr char Text_ToLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Orders two texts without regard to case: negative, 0 or positive.
int CLString_CompareNoCase(std::string_view a, std::string_view b);

// Whether two texts are equal, or one begins or ends with the other, without regard to case.
inline bool Text_EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CLString_CompareNoCase(a, b) == 0;
}
inline bool Text_StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return Text_EqualNoCase(text.substr(0, prefix.size()), prefix);
}
inline bool Text_EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         Text_EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A text for a message: above 255 characters, its first and last 125 around " ... ".
std::string CLString_Abbreviate(std::string_view text);
// Above `limit` characters, the first and last limit / 2 - 5 around " ... ".
std::string CLString_AbbreviateTo(std::string_view text, size_t limit);
