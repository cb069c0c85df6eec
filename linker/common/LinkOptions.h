// What both linkers take from their command lines: the common settings, and the list of input
// files with the folders in which those are looked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/host/CLFileOps.h"

enum class ProjectType : uint8_t { Application, SharedLibrary, Library };

struct LinkFileEntry {
  FileSpec spec;
  std::string path;  // as the user gave it
  type_code kind = kFileKindText;
  uint32_t modificationTime = 0;
  bool weak = false;                        // a shared library that may be missing
  bool initBefore = false;                  // one that is initialised before the output
  std::optional<std::string> inMemoryText;  // of a text that the linker made up
};

struct LinkOptions {
  FileSpec outputFile;
  FileSpec symbolicsFile;
  FileSpec mapFile;  // empty for no map
  ProjectType projectType = ProjectType::Application;
  std::string mainName;
  bool generateSymbolics = false;
  bool fullPathsInSymbolics = false;
  bool suppressLinkWarnings = false;
  bool duplicateMessagesOn = true;
  bool useDefaults = true;  // QOLIBRARIES and QOLIBFILES count
  bool versionShown = false;

  std::vector<LinkFileEntry> files;  // in command-line order
  std::vector<std::string> userPaths;
  std::optional<std::vector<std::string>> systemPaths;  // read when first needed
};

// Appends a file to the inputs. One that can't be read ends the run.
LinkFileEntry& LinkPPC_AddLinkFile(LinkOptions& options, std::string_view path,
                                   const FileSpec& spec);

// Adds a folder to look in, after those added before. One that doesn't exist ends the run.
void LinkPPC_AddAccessPath(LinkOptions& options, std::string_view path);

// Looks for a file in the working folder, the user's folders and those of QOLIBRARIES.
std::optional<FileSpec> LinkPPC_FindLibraryFile(LinkOptions& options, std::string_view path);

// Finds a file and appends it to the inputs. One that is not found ends the run.
LinkFileEntry& LinkPPC_AddInputFile(LinkOptions& options, std::string_view path);

// Adds the library that -l names: "libNAME.so", "libNAME.a", or NAME itself.
void LinkPPC_AddNamedLibrary(LinkOptions& options, std::string_view name);

// Adds the files of QOLIBFILES to an application, unless the defaults are off.
void LinkPPC_AddDefaultLibraries(LinkOptions& options);

// Names the output after the tool, whose name is cut to `baseLimit`, unless -o has named it.
void LinkPPC_SetDefaultOutput(LinkOptions& options, size_t baseLimit, std::string_view extension);

// Ends the run if there are no inputs.
void LinkPPC_RequireInput(const LinkOptions& options);

// The name of a file that goes with `file`: its leaf cut to `leafLimit`, and the suffix. Nothing if
// the path would be too long.
std::optional<FileSpec> LinkFile_CompanionName(const FileSpec& file, size_t leafLimit,
                                               std::string_view suffix);
