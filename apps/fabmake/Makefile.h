// The makefile that fabmake writes, as data and as text. Every name in it is a quoted text: make
// and the shell read it as the one file it names, or it is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One file of the project that the makefile names. Each text is quoted, and empty for none.
struct MakeRecord {
  std::string source;
  std::string object;                     // a source's object, inside $(OBJFOLDER)
  std::string linker;                     // what the link line adds for a library
  std::string resource;                   // a resource file, which the link copies into the program
  std::vector<std::string> dependencies;  // newest first
};

struct MakeProject {
  std::string target;                       // quoted
  std::vector<MakeRecord> records;          // newest first
  std::vector<std::string> includeFolders;  // quoted, each ending with '/'; newest first
};

// A path as make and the shell read it: a '\' before a blank, '*', '?' and '['. Nothing for a
// path that no quoting makes safe for both: one with a control character, a quote, a backquote, a
// backslash, or one of $ ; & | < > ( ) # : = %.
std::optional<std::string> Makefile_Quote(std::string_view path);
// The whole makefile.
std::string Makefile_Text(const MakeProject& project);
