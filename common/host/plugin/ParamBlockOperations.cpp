// The plug-in's operations under the command-line host. Most are one service each; loading a file
// takes several, and is remembered in the block so that no text outlives the call.
#include <algorithm>

#include "common/host/CLFileOps.h"
#include "common/host/plugin/PluginHost.h"
#include "common/host/plugin/PluginOperations.h"
#include "common/host/plugin/PluginParamBlock.h"

using enum PluginStatus;

namespace {

PluginParamBlock& BlockOf(PluginContext& context) {
  return static_cast<PluginParamBlock&>(context);
}

// The service is a template argument, so an instance is a plain function that can stand in the
// operation tables below, with its argument types deduced from the row. Called directly, it takes
// its arguments by value.
template <auto service, class... Arguments>
PluginStatus CallService(PluginContext& context, Arguments... arguments) {
  PluginParamBlock& block = BlockOf(context);
  return PluginHost_MapError((block.services->*service)(block, arguments...));
}

// Leaves `text` null for a file that is no text.
PluginStatus ReadText(PluginParamBlock& block, const FileSpec& spec, MemHandle& text) {
  type_code kind;
  // A file whose kind can't be found out is treated like one that is no text: the answer is Ok and
  // `text` stays null.
  if (CLFileOps_GetFileKind(spec, kind) != QO_OK || kind != kFileKindText) return Ok;

  OwnedHandle contents;
  if (status_t error = CLFileOps_ReadWholeFile(spec, contents, 1)) {
    return error == QO_NO_MEMORY ? NoMemory : Failed;
  }
  // Done before the text is cached, so a cache hit needs no conversion. If it fails, `contents`
  // still owns the block.
  if (block.services->convertLineEnds(block, {contents->Chars(), contents->size})) return Failed;
  // From here the block is no longer freed by `contents`, but through `releaseCachedFileText`. The
  // answer of the cache is dropped, as the text can be used whether or not it was kept.
  text = contents.release();
  if (block.cacheAllowed) block.services->cacheFileText(block, spec, text);
  return Ok;
}

PluginStatus LoadFileText(PluginContext& context, const FileSpec& spec, FileText& loaded) {
  PluginParamBlock& block = BlockOf(context);
  // Cleared first, so a failure or a file that is no text leaves an empty view of kind None. The
  // search then goes from precompiled headers to cached texts to the disk.
  loaded = {};
  MemHandle handle = nullptr;
  if (block.services->findCachedPrecompiledHeader(block, spec, handle) == QO_OK) {
    // A precompiled header is not entered in `loadedTexts`, so neither ReleaseFileText nor
    // PluginHost_Finish releases it.
    loaded = {AsText(handle->Bytes()), TextKind::PrecompiledHeader};
    return Ok;
  }
  if (block.services->findCachedFileText(block, spec, handle) != QO_OK) {
    PluginStatus status = ReadText(block, spec, handle);
    // The handle is tested and not the status, because a file that is no text answers Ok without a
    // handle.
    if (!handle) return status;
  }
  // A cache hit is entered as well. A text loaded twice stands here twice, and each release takes
  // out one entry.
  block.loadedTexts.push_back(handle);
  // The block is one byte longer than the text, for the NUL: 101 bytes give a view of 100
  // characters.
  loaded = {{handle->Chars(), handle->size - 1}, TextKind::Text};
  return Ok;
}

PluginStatus FindAndLoadInclude(PluginContext& context, std::string_view name, bool quoted,
                                IncludeFileResult& result) {
  if (name.size() > kMaxPathLength) return NotFound;
  PluginParamBlock& block = BlockOf(context);
  IncludeRequest request = {quoted};
  if (status_t error = block.services->findIncludeFile(block, name, request)) {
    return PluginHost_MapError(error);
  }
  result = request.result;
  // Kind None means that the file was found but its contents are still to be loaded. LoadFileText
  // sees `result` only as its FileText base, so clearing that leaves `spec` and the browse fields
  // as they were.
  return result.kind == TextKind::None ? LoadFileText(context, result.spec, result) : Ok;
}

// The host's own texts are not in the list, and need no release.
PluginStatus ReleaseFileText(PluginContext& context, const char* text) {
  std::vector<MemHandle>& texts = BlockOf(context).loadedTexts;
  // A text is recognized by the address of its first character, so the caller must pass the start
  // of the view it was given.
  auto entry = std::ranges::find(texts, text, &MemBlock::Chars);
  if (entry == texts.end()) return Ok;
  // Copied first, since erasing invalidates the iterator. With the entry gone, PluginHost_Finish
  // won't release the text a second time.
  MemHandle handle = *entry;
  texts.erase(entry);
  return CallService<&HostServiceTable::releaseCachedFileText>(context, handle);
}

PluginStatus ReportMessage(PluginContext& context, const CompilerMessage* where,
                           std::string_view text, std::string_view detail, MessageLevel level,
                           int32_t) {
  auto source = BlockOf(context).IsCompilerCall() ? MessageSource::Compiler : MessageSource::Linker;
  bool warning = level != MessageLevel::Error;
  // Without a position, `detail` is the second line of a plain message. With one, it is passed on
  // below as the source line to be shown.
  if (!where) {
    return warning ? CallService<&HostServiceTable::reportWarning>(context, text, detail, source)
                   : CallService<&HostServiceTable::reportError>(context, text, detail, source);
  }
  MessagePosition position = {.path = std::string(where->spec.Path()),
                              .line = where->line,
                              .offset = where->fileOffset,
                              .length = where->fileLength,
                              .tokenOffset = kNoTokenOffset,
                              .markLength = where->tokenLength,
                              .markColumn = where->column,
                              .warning = warning};
  return CallService<&HostServiceTable::reportMessageAtPosition>(context, position, text, detail,
                                                                 source);
}

PluginStatus GetNamedPrefs(PluginContext& context, std::string_view name, ByteSpan& data) {
  PluginParamBlock& block = BlockOf(context);
  MemHandle panel = nullptr;
  status_t result = block.services->getNamedPrefs(block, name, panel);
  // `data` views the panel's own bytes without a copy, and is left alone on failure.
  if (result == QO_OK) data = panel->Bytes();
  return PluginHost_MapError(result);
}

PluginStatus StorePreprocessedText(PluginContext& context, MemHandle text) {
  PluginParamBlock& block = BlockOf(context);
  if (block.IsCompilerCall()) {
    // Preprocessed text travels in the same field as object code.
    block.results.objectData = text;
    return Ok;
  }
  OwnedHandle given(text);
  if (!block.linkerText) return Failed;
  // The new text moves into the linker's block, and the old contents go to `given`, which frees
  // them on return. Without a linker block, `given` frees the text itself.
  std::swap(*block.linkerText, *given);
  return Ok;
}

PluginStatus StoreObjectData(PluginContext& context, int32_t fileIndex,
                             const ObjectDataRecord& results) {
  PluginParamBlock& block = BlockOf(context);
  // Results for the file in hand wait in the block until the call is over. Those for another file,
  // or from another request, go to the service at once.
  if (block.request != PluginRequest::Compile || fileIndex != block.fileIndex) {
    return CallService<&HostServiceTable::storeObjectData>(context, fileIndex, results);
  }
  block.results = results;
  return Ok;
}

}  // namespace

constinit const PluginOperations kParamBlockOperations = {
    .findAndLoadInclude = FindAndLoadInclude,
    .loadFileText = LoadFileText,
    .releaseFileText = ReleaseFileText,
    .reportMessage = ReportMessage,
    .showStatus = CallService<&HostServiceTable::showStatus>,
    .checkUserBreak = CallService<&HostServiceTable::checkUserBreak>,
    .getNamedPrefs = GetNamedPrefs,
    .noteFileWritten = CallService<&HostServiceTable::noteFileWritten>,
    .storePreprocessedText = StorePreprocessedText,
};

constinit const PluginToolOperations kParamBlockToolOperations = {
    .cachePrecompiledHeader = CallService<&HostServiceTable::cachePrecompiledHeader>,
    .storeObjectData = StoreObjectData,
    .reportProgress = CallService<&HostServiceTable::reportProgress>,
    .getPrecompileTarget = CallService<&HostServiceTable::getPrecompileTarget>,
};
