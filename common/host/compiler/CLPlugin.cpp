// Fills the parameter block and calls a plug-in. An entry is initialized before its first file, and
// terminated when another takes over or the run ends.
#include "common/host/compiler/CLPlugin.h"

#include <algorithm>

#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLServices.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/ScopeGuards.h"

namespace {

// Drives one plug-in at a time through a request block, and gathers what it returns for each file.
// CLPlugin_CompileFile picks an entry by file kind, switches to it if needed, fills a block from
// the project and the settings, makes the call and stores the object. The entry in use and the
// running line total persist between files, so files that share an entry share one initialization.
PluginEntry currentEntry = nullptr;
uint32_t totalLines = 0;

PluginParamBlock MakeBlock(PluginRequest request) {
  PluginParamBlock block;
  block.request = request;
  block.version = kParamBlockVersion;
  block.services = &kHostServices;
  block.callbacks = &kHostCallbacks;
  return block;
}

bool CLPlugin_CallV6(PluginEntry entry, PluginParamBlock& block) {
  ScopedValue current(gCurrentParamBlock, &block);
  // Only the low 16 bits of the result count, and nonzero means success: 0x10000 would be read as
  // a failure.
  return int16_t(entry(block)) != 0;
}

void CLPlugin_SendLifecycleRequest(PluginEntry entry, PluginRequest request) {
  PluginParamBlock block = MakeBlock(request);
  if (entry) CLPlugin_CallV6(entry, block);
}

void SelectEntry(PluginEntry entry) {
  if (entry == currentEntry) return;
  // The old entry is terminated before the new one starts, so two are never active together. With
  // no old entry, the terminate request goes nowhere.
  CLPlugin_Terminate();
  CLPlugin_SendLifecycleRequest(entry, PluginRequest::Initialize);
  currentEntry = entry;
}

PluginParamBlock MakeCompileBlock(const FileRecord& file, int32_t fileIndex) {
  PluginParamBlock block = MakeBlock(PluginRequest::Compile);
  block.fileCount = int32_t(gProject.files.size());
  block.fileIndex = fileIndex;
  block.sourceSpec = file.source;
  block.isPchSource = file.argument.ends_with(".pch") || file.argument.ends_with(".pch++");
  block.cacheAllowed = true;
  block.symbolics = gSettings.symbolics;

  RunMode mode = gSettings.mode;
  if (mode == RunMode::SyntaxCheck) block.precompile = PrecompileMode::SyntaxCheck;
  if (mode == RunMode::Precompile) block.precompile = PrecompileMode::Precompile;
  // A dependency run asks the plug-in for preprocessing as well; the request has no separate flag
  // for it here.
  block.preprocess = mode == RunMode::Preprocess || mode == RunMode::Dependencies;

  IdeSourceInfoReply wishes;
  if (gTool.ideMode && CLIDEPort_GetSourceInfo(file.argument, wishes) == QO_OK) {
    constexpr size_t kTargetInfoBytesUsed = 7;
    // Only the first 7 bytes come from the IDE; the rest of targetInfo stays as the block was
    // made.
    std::copy_n(wishes.targetInfo.begin(), kTargetInfoBytesUsed, block.targetInfo.begin());
    block.browseMainFile = wishes.browse;
    block.fileFlags = wishes.fileFlags;
  }
  return block;
}

void CountLines(uint32_t lines) {
  // Files of 100 and 50 lines give "100 lines" and then "50 lines ... Total is 150". A failed
  // compile adds 0, so the short form lasts until a file has counted lines.
  if (totalLines == 0) {
    CLMessages_Progress("Compiled %u lines in this file.\n", lines);
  } else {
    CLMessages_Progress("Compiled %u lines in this file.  Total is %u lines.\n", lines,
                        totalLines + lines);
  }
  totalLines += lines;
}

bool IsOneOf(type_code kind, std::span<const type_code> kinds) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

}  // namespace

int32_t CLPlugin_LinkerStub(PluginContext&) { return 0; }

PluginEntry CLPlugin_EntryForFileType(type_code kind) {
  if (IsOneOf(kind, kCompilerTool.linkerInputKinds)) return CLPlugin_LinkerStub;
  return IsOneOf(kind, kCompilerTool.uselessKinds) ? nullptr : CPlugin_Main;
}

CompileResult CLPlugin_CompileFile(int32_t fileIndex) {
  const FileRecord& file = gProject.files[size_t(fileIndex)];
  PluginEntry entry = CLPlugin_EntryForFileType(file.type);
  if (!entry) return {};
  SelectEntry(entry);

  // Resets the error count, so it must precede the compile. Coming after SelectEntry, it also
  // keeps errors reported during initialization from counting against this file.
  CLServices_BeginFile(file.argument);
  CLMessages_Progress("Compiling: '%s'\n", file.argument.data());
  PluginParamBlock block = MakeCompileBlock(file, fileIndex);
  CLMain_ExitOnUserBreak();
  bool succeeded = CLPlugin_CallV6(entry, block);

  const ObjectDataRecord& results = block.results;
  // The handles get their owner before success is known, so a failed compile doesn't leave them
  // unowned. They must stay alive through storeObjectData, which still reads them from `results`.
  CompileResult result = {true, OwnedHandle(results.objectData), OwnedHandle(results.browseData),
                          results.codeSize, results.DataSize()};
  if (succeeded && gSettings.mode == RunMode::Compile) {
    succeeded = kHostServices.storeObjectData(block, fileIndex, results) == QO_OK;
  }
  CountLines(succeeded ? results.lineCount : 0);
  return succeeded ? std::move(result) : CompileResult();
}

void CLPlugin_Terminate() {
  // currentEntry is cleared before the request is sent, so a second call sends nothing.
  CLPlugin_SendLifecycleRequest(std::exchange(currentEntry, nullptr), PluginRequest::Terminate);
}
