// The search for included files, and the record of those that one compile has read.
#pragma once

#include "common/host/compiler/CLProj.h"
#include "common/host/plugin/PluginParamBlock.h"

// Forgets the files of the last compile.
void CLIncludes_ResetList();

// Finds an include along the access paths, or asks the IDE for it.
status_t CLIncludes_FindIncludeFile(std::string_view name, const FileSpec& source,
                                    IncludeRequest& request);

// Prints the make rule of the file just compiled.
void CLIncludes_PrintDependencies(const FileRecord& file);
