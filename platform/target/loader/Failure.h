// What ends a run before the program does: a bad file, a missing import, a wild access.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

struct Failure {
  std::string text;
};

// Ends the run with one formatted line.
[[noreturn, gnu::format(printf, 1, 2)]] inline void Fail(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  throw Failure{text};
}
