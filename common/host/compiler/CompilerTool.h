// What the frame of a compiler needs to know of its target. Each compiler links one such record,
// from compiler/<target>/driver/.
#pragma once

#include "common/formats/FileKinds.h"
#include "common/host/compiler/CLProj.h"
#include "common/host/compiler/OptionTable.h"

// What "-opt off", "-opt on" and "-opt all" stand for.
enum class OptimizationPreset { Off, On, All };

struct CompilerTool {
  const char* name;
  const char* processorName;
  const char* linkerName;
  const char* fatExtension;  // of objects, after -fatext

  FileKindTest fileKindTest;
  std::span<const type_code> linkerInputKinds;  // passed on to the linker
  std::span<const type_code> uselessKinds;      // which fail; all other kinds are compiled

  std::span<const PrefPanelRow> panels;
  void (*setCommandLineDefaults)();

  // These are tried before the rows that both compilers have.
  std::span<const Option> options;
  std::span<const Keyword> optKeywords;
  std::span<const Keyword> symKeywords;  // kept from the linker
  const char* expectedOptKeywords;

  // The code generator's share of -O0 to -O7, -Op and -Os, and of a preset.
  void (*setOptLevel)(char level);
  void (*setOptPreset)(OptimizationPreset preset);
  // "-str readonly".
  OptionHandler setReadOnlyStrings;
  // Follows -g and -sym; may be null.
  void (*noteSymbolics)();

  // Writes the object file of a compiled source, with CLObjectFile.h.
  void (*writeObjectFile)(const FileRecord& file, const ObjectDataRecord& results);
};

extern const CompilerTool kCompilerTool;
