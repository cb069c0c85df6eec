// kzqores compiles a resource description into a resource file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/kernel/Interrupt.h"
#include "rescomp/Parser.h"
#include "rescomp/Report.h"
#include "rescomp/ResourceFiles.h"
#include "rescomp/Scanner.h"

namespace {

struct Options {
  bool merge = false;
  std::string output = "output.rsrc";
  const char* source = nullptr;
};

[[noreturn]] void UsageError(const std::string& text) {
  std::fprintf(stderr, "%s\nusage: kzqores [-merge] [-o filename.rsrc] source.r\n", text.c_str());
  std::exit(EXIT_FAILURE);
}

// `next` ends with a null pointer.
Options ParseOptions(char** next) {
  Options options;
  while (*next && **next == '-') {
    std::string option = *next++;
    if (option == "--") break;
    if (option == "-merge") {
      options.merge = true;
    } else if (option == "-o") {
      if (!*next) UsageError("-o requires argument");
      options.output = *next++;
    } else {
      UsageError("unknown option " + option);
    }
  }
  if (!*next) UsageError("input file missing");
  options.source = *next++;
  if (*next) UsageError(std::string("extra arguments found! (first is ") + *next + ")");
  return options;
}

}  // namespace

int main(int, char** argv) {
  // A file that may not grow is a failed write, not the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_new_handler([] { panic("out of memory"); });

  Options options = ParseOptions(argv + 1);
  if (!include_push(options.source)) {
    std::fprintf(stderr, "E '%s' line 0: cannot open file\n", options.source);
    return EXIT_FAILURE;
  }
  if (std::optional<std::vector<Resource>> resources = yyparse()) {
    std::fflush(stdout);
    std::fprintf(stderr, "I '%s' accepted\n", options.source);
    // From here on an interrupt waits until the output's hidden files are gone.
    catch_interrupts();
    emit_resources(*resources, options.output, options.merge);
  }
  const bool wrote = reports_written();
  return error_count() == 0 && wrote ? EXIT_SUCCESS : EXIT_FAILURE;
}
