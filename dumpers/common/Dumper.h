// The frame of a dumper: it takes one file, builds the whole listing in memory, and only then hands
// it to standard output or to the IDE.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/formats/FileKinds.h"
#include "common/host/CLArguments.h"
#include "common/host/CLMain.h"
#include "common/host/FileSpec.h"

struct DumperTraits {
  const char* banner;
  std::string_view helpHead;
  std::string_view helpOptions;
  FileKindTest fileKindTest;
};

struct DumperInput {
  FileSpec spec;
  type_code kind;
};

// Reads the command line and finds the file that it names. `parseOption` takes the dumper's own
// options, and returns false for one that it doesn't know.
DumperInput Dumper_Start(int argc, char** argv, const DumperTraits& traits,
                         const std::function<bool(ArgumentCursor&)>& parseOption);

// Says that the input is being read, if progress is shown.
void Dumper_ShowReading(const DumperInput& input);

// Prints a text under the header "Disassembler Error".
[[gnu::format(printf, 1, 2)]] void Dumper_Error(const char* format, ...);

// Reports that the listing can't grow, and ends the run.
[[noreturn]] void Dumper_OutOfMemory();

// Hands the finished listing over.
ExitStatus Dumper_Deliver(std::string text);

// A byte as the character columns show it.
constexpr char Dumper_Printable(uint8_t byte) { return byte >= ' ' && byte <= '~' ? byte : '.'; }

// A text that grows. A cancelled run ends while it is being made.
struct Listing {
  std::string text;

  void Add(std::string_view piece) {
    CLMain_ExitOnUserBreak();
    text += piece;
  }
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...);
};
