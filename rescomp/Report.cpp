// Line reports go to the standard output, the rest to the standard error. The output is flushed
// first, so that a log of both is in order.
#include "rescomp/Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rescomp/Scanner.h"

namespace {

int gErrorCount = 0;

void Print(const char* heading, const char* format, va_list arguments) {
  std::fflush(stdout);
  std::fprintf(stderr, heading, include_current_name(), current_line());
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
}

}  // namespace

bool reports_written() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = errno;
  std::fprintf(stderr, "E write error on stdout%s%s\n", error ? ": " : "",
               error ? std::strerror(error) : "");
  return false;
}

void panic(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("### PANIC ###\nFile %s; Line %d # ", format, arguments);
  va_end(arguments);
  std::exit(EXIT_FAILURE);
}

void warning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("File '%s'; Line %d # warning: ", format, arguments);
  va_end(arguments);
}

void line_report(const char* text) {
  std::printf("Line # %d : '%s' and the yytext was '%s' \n", current_line(), text,
              std::string(token_text()).c_str());
}

void line_error(const char* text) {
  line_report(text);
  count_error();
}

void count_error() { ++gErrorCount; }

int error_count() { return gErrorCount; }
