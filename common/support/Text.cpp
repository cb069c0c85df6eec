// Formatting, comparing and shortening texts.
#include "common/support/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Formatting measures its output with a first attempt on a stack buffer and writes into a string
// only when that buffer is too small. Both shortening functions return a text that fits unchanged
// and otherwise tell KeepEnds how many characters of each end to keep.
constexpr std::string_view kEllipsis = " ... ";
constexpr size_t kLongestShownText = 255;

std::string KeepEnds(std::string_view text, size_t count) {
  return std::string(text.substr(0, count))
      .append(kEllipsis)
      .append(text.substr(text.size() - count));
}

}  // namespace

std::string Text_Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Text_FormatV(format, arguments);
  va_end(arguments);
  return text;
}

std::string Text_FormatV(const char* format, va_list arguments) {
  char small[256];
  va_list firstTry;
  // The first vsnprintf uses up its list, so it gets a copy and the second call can still read
  // `arguments`.
  va_copy(firstTry, arguments);
  // A negative result reports an error and becomes 0, which gives an empty text.
  size_t length = size_t(std::max(std::vsnprintf(small, sizeof small, format, firstTry), 0));
  va_end(firstTry);
  if (length < sizeof small) return {small, length};

  std::string text(length, '\0');
  std::vsnprintf(text.data(), length + 1, format, arguments);
  return text;
}

int CLString_CompareNoCase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int difference = static_cast<unsigned char>(Text_ToLower(a[i])) -
                     static_cast<unsigned char>(Text_ToLower(b[i]));
    if (difference) return difference;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

std::string CLString_Abbreviate(std::string_view text) {
  if (text.size() <= kLongestShownText) return std::string(text);
  // (255 - 5) / 2 is 125, and 125 + 5 + 125 gives 255 again.
  return KeepEnds(text, (kLongestShownText - kEllipsis.size()) / 2);
}

std::string CLString_AbbreviateTo(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // The maximum keeps the unsigned subtraction from wrapping: a limit of 8 gives 5 - 5 = 0.
  return KeepEnds(text, std::max(limit / 2, kEllipsis.size()) - kEllipsis.size());
}
