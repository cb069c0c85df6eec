// The host's side of a call of a plug-in.
#pragma once

#include "common/host/compiler/CLProj.h"

// What a compile hands back. All of it is empty when the compile failed.
struct CompileResult {
  bool succeeded = false;
  OwnedHandle output;  // the object data, or the preprocessed text
  OwnedHandle browseData;
  uint32_t codeSize = 0;
  uint32_t dataSize = 0;
};

// The entry for files that only the linker reads; it does nothing.
int32_t CLPlugin_LinkerStub(PluginContext& context);

// The entry that takes files of a kind, or null when none does.
PluginEntry CLPlugin_EntryForFileType(type_code kind);

// Compiles a file of the project in the mode of the run, and writes its object file if that mode
// has one.
CompileResult CLPlugin_CompileFile(int32_t fileIndex);

// Sends the terminate request to the entry that was used last.
void CLPlugin_Terminate();
