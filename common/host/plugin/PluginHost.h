// The compiler's way to its host. Every operation first tells which host made the context: the
// command-line host, whose services it then calls, or a newer one, whose tables take the call.
// Any other context gives BadParameter.
#pragma once

#include "common/host/plugin/PluginContext.h"

// The fields of the context

PluginStatus PluginHost_GetRequest(const PluginContext& context, PluginRequest& request);
PluginStatus PluginHost_GetVersion(const PluginContext& context, int32_t& version);
PluginStatus PluginHost_GetProjectSpec(const PluginContext& context, FileSpec& spec);
PluginStatus PluginHost_GetFileCount(const PluginContext& context, int32_t& count);
PluginStatus PluginHost_GetFileIndex(const PluginContext& context, int32_t& index);
PluginStatus PluginHost_GetSourceSpec(const PluginContext& context, FileSpec& spec);
PluginStatus PluginHost_GetPrecompileFlag(const PluginContext& context, PrecompileMode& mode);
PluginStatus PluginHost_GetIsPCHSource(const PluginContext& context, bool& isPchSource);
PluginStatus PluginHost_GetPreprocessFlag(const PluginContext& context, bool& preprocess);
PluginStatus PluginHost_GetTargetByte(const PluginContext& context, bool& symbolics);
PluginStatus PluginHost_GetCacheAllowed(const PluginContext& context, bool& allowed);
PluginStatus PluginHost_GetTargetInfo(const PluginContext& context, TargetInfo& info);
PluginStatus PluginHost_GetFileFlags(const PluginContext& context, int16_t& flags);

// Settings

// The bytes of the panel with that name.
PluginStatus PluginHost_GetNamedPrefs(PluginContext& context, std::string_view name,
                                      ByteSpan& data);

// A copy of a panel, by its type.
template <class Panel>
PluginStatus PluginHost_GetPanel(PluginContext& context, Panel& panel) {
  ByteSpan data;
  PluginStatus status = PluginHost_GetNamedPrefs(context, Panel::kName, data);
  if (status != PluginStatus::Ok) return status;
  if (data.size() != sizeof panel) return PluginStatus::Failed;
  std::memcpy(&panel, data.data(), sizeof panel);
  return status;
}

// Files. One that is no text, such as a precompiled header that the host doesn't hold yet, is
// loaded with Ok and the kind None; the compiler then opens it itself.

// The text of the source file.
PluginStatus PluginHost_GetMainText(PluginContext& context, FileText& text);
// Finds the file of an include, written with quotes or with angle brackets, and loads it.
PluginStatus PluginHost_FindAndLoadInclude(PluginContext& context, std::string_view name,
                                           bool quoted, IncludeFileResult& result);
// Loads a file.
PluginStatus PluginHost_LoadFileText(PluginContext& context, const FileSpec& spec, FileText& text);
// Gives back one load of a text.
PluginStatus PluginHost_ReleaseFileText(PluginContext& context, const char* text);
// Hands the host the contents of a precompiled header, to keep for later includes of that file.
PluginStatus PluginHost_CachePrecompiledHeader(PluginContext& context, const FileSpec& spec,
                                               MemHandle contents);
// The file to precompile into; `name` is that of "#pragma precompile_target", or null.
PluginStatus PluginHost_GetPrecompileTarget(PluginContext& context, FileSpec& spec,
                                            const char* name);
// Tells the host of a file that the compiler wrote.
PluginStatus PluginHost_NoteFileWritten(PluginContext& context, const FileSpec& spec);

// Messages. Any answer but Ok asks the compiler to stop.

// Reports an error or a warning. With a position, `detail` is the source line; without one it is
// a second line of the message, or empty.
PluginStatus PluginHost_ReportMessage(PluginContext& context, const CompilerMessage* position,
                                      std::string_view text, std::string_view detail,
                                      MessageLevel level, int32_t number);
// Shows what the compiler is doing.
PluginStatus PluginHost_ShowStatus(PluginContext& context, std::string_view text,
                                   std::string_view detail);
// Tells how many lines were read.
PluginStatus PluginHost_ReportProgress(PluginContext& context, int32_t lines);
PluginStatus PluginHost_CheckUserBreak(PluginContext& context);

// Results. The host takes the handles as they are.

PluginStatus PluginHost_StorePreprocessedText(PluginContext& context, MemHandle text);
PluginStatus PluginHost_StoreObjectData(PluginContext& context, int32_t fileIndex,
                                        const ObjectDataRecord& results);

// Releases the texts still held, and makes the entry's answer from the status of the request.
int32_t PluginHost_Finish(PluginContext& context, PluginStatus status);

// The compiler's status for the result of a host service.
PluginStatus PluginHost_MapError(status_t result);
