// The command line of a linker. The options that both linkers have are handled here; a linker adds
// a table of its own, which is tried first:
//
//   LinkCommandLine line(argc, argv, kTraits, settings);
//   line.Parse([&] { return line.Dispatch(kOwnOptions, settings); });
#pragma once

#include <functional>

#include "common/host/CLArguments.h"
#include "common/support/Text.h"
#include "linker/common/LinkOptions.h"

// The little in which the shared code tells the linkers apart.
struct LinkerTraits {
  const char* name;  // in the help text
  const char* banner;
  FileKindTest fileKindTest;
  bool hasExportOptions;  // -export and -f are in the help text
  bool knowsTdb;          // "-sym tdb" means "-sym full"
};

class LinkCommandLine;

// Names are compared without regard to case.
template <class Settings>
struct LinkOption {
  std::string_view name;
  std::string_view alias;
  void (*handle)(LinkCommandLine& line, Settings& settings);
};

class LinkCommandLine {
 public:
  // Starts the tool.
  LinkCommandLine(int argc, char** argv, const LinkerTraits& traits, LinkOptions& options);

  // Reads all the arguments. `parseOwnOption` returns whether it has handled the current option.
  void Parse(const std::function<bool()>& parseOwnOption);

  // Runs the handler of the current option, if the table has one.
  template <class Settings, size_t kCount>
  bool Dispatch(const LinkOption<Settings> (&table)[kCount], Settings& settings) {
    for (const LinkOption<Settings>& option : table) {
      if (!Text_EqualNoCase(option_, option.name) && !Text_EqualNoCase(option_, option.alias)) {
        continue;
      }
      option.handle(*this, settings);
      return true;
    }
    return false;
  }

  const LinkerTraits& Traits() const { return traits_; }
  ArgumentCursor& Arguments() { return arguments_; }
  std::string_view Option() const { return option_; }

  // These consume the option's value. A missing or unfit one is a usage error.
  std::string_view Value() { return CLOptions_RequireParameter(arguments_); }
  uint32_t Number();
  std::string Name(const char* description);

  // Consumes a value that names a text file or a new file. Nothing if there is no such value.
  std::optional<ResolvedPath> TextFile();

  // The usage error for the value that was consumed last.
  [[noreturn]] void RefuseValue(std::string_view expected) const;

  // Notes the entry point; the last one counts.
  void SetEntryName() { entryName_ = Value(), entryOption_ = option_; }

  // Flags for the next input file.
  bool nextIsWeak = false;
  bool nextInitsBefore = false;

 private:
  void AddInput(std::string_view path);
  bool ParseCasedOption();

  ArgumentCursor arguments_;
  const LinkerTraits& traits_;
  LinkOptions& options_;
  std::string_view option_;
  std::string_view entryOption_;
  std::string_view entryName_;
};
