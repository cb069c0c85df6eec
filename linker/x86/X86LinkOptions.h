// The settings of a link. They come from the command line; .DEF files and the command file may
// change them later.
#pragma once

#include "common/formats/PE.h"
#include "common/support/Text.h"
#include "linker/common/LinkOptions.h"

inline constexpr char kImportLibrarySuffix[] = ".LIB";

struct X86LinkOptions : LinkOptions {
  static constexpr uint32_t kDefaultImageBase = 0x80000000;

  FileSpec commandFile;
  bool noEntry = false;
  bool exportAll = false;

  // The fields that the user chooses: the base, the versions, the subsystem, the stack and heap.
  PEOptionalHeader header = {.imageBase = kDefaultImageBase, .subsystemMajor = 4};
};

// The subsystem for a keyword in any case; Unknown for any other text.
inline PESubsystem LinkX86_SubsystemNamed(std::string_view name) {
  if (Text_EqualNoCase(name, "native")) return PESubsystem::Native;
  if (Text_EqualNoCase(name, "windows")) return PESubsystem::Windows;
  if (Text_EqualNoCase(name, "console")) return PESubsystem::Console;
  return PESubsystem::Unknown;
}
