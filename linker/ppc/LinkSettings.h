// What the command line of kzldppc asks for, beyond the options that both linkers have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linker/common/LinkOptions.h"

enum class ExportMode : uint8_t { None, List, All, Pragma };

// Stands for the run-time library's initialisation or termination routine until the driver runs.
inline constexpr char kDefaultRoutineName[] = "Linker.Generated";

inline bool IsExportFileName(std::string_view path) {
  return path.ends_with(".exp") && path != ".exp";
}

struct LinkSettings : LinkOptions {
  FileSpec exportFile;
  bool allowMultipleDefinitions = false;
  bool keepAllCode = false;  // static initialisers run even if nothing else uses their object
  std::string initName = kDefaultRoutineName;
  std::string termName = kDefaultRoutineName;
  ExportMode exportMode = ExportMode::None;
  bool exportPragmaFlag = false;
  uint32_t currentVersion = 0;
  bool sortCode = false;
  bool shareData = false;
  bool unpackedData = false;
  std::vector<std::string> weakLibraries;  // fragment names
  std::vector<std::string> initBeforeLibraries;
};
