// What a compiler's command line decides, beyond the settings that every tool has in gTool.
#pragma once

#include <string>
#include <vector>

#include "common/host/FileSpec.h"
#include "common/host/Panels.h"

enum class RunMode { SyntaxCheck, Preprocess, Dependencies, Precompile, Compile };

struct CompilerSettings {
  RunMode mode = RunMode::Compile;
  bool link = true;
  bool keepGoing = false;
  bool timing = false;
  bool symbolics = false;
  int32_t maxErrors = 50;  // for each source file

  // The search for includes
  bool useSystemIncludes = true;       // those of QOINCLUDES
  bool workingDirectoryFirst = false;  // instead of the source's directory
  bool explicitPathsOnly = false;      // neither of the two
  bool noSystemPath = false;           // <name> is sought like "name"
  bool addingSystemPaths = false;      // after -i-

  // Output
  std::vector<std::string_view> outputNames;  // of each -o
  bool fatExtension = false;
  FileSpec precompileTarget;

  // The lines that are compiled ahead of every source file.
  std::string prefixText;

  // What follows the linker's own name in its arguments.
  std::vector<std::string> linkerArguments;

  // A file argument was rejected, and the run went on without it.
  bool skippedFile = false;

  // The options edit these, and the project's panels are made from them afterwards.
  CompilerPanel compiler;
  WarningsPanel warnings;
  OptimizerPanel optimizer;
};

extern CompilerSettings gSettings;
