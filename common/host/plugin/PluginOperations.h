// The tables through which PluginHost.h reaches a host. A newer host puts its own into the context;
// for the command-line host they are built on its services. The operations are those of
// PluginHost.h with the same names.
#pragma once

#include "common/host/plugin/PluginContext.h"

// Offered to every plug-in.
struct PluginOperations {
  PluginStatus (*findAndLoadInclude)(PluginContext&, std::string_view name, bool quoted,
                                     IncludeFileResult&);
  PluginStatus (*loadFileText)(PluginContext&, const FileSpec&, FileText&);
  PluginStatus (*releaseFileText)(PluginContext&, const char* text);
  PluginStatus (*reportMessage)(PluginContext&, const CompilerMessage*, std::string_view text,
                                std::string_view detail, MessageLevel, int32_t number);
  PluginStatus (*showStatus)(PluginContext&, std::string_view text, std::string_view detail);
  PluginStatus (*checkUserBreak)(PluginContext&);
  PluginStatus (*getNamedPrefs)(PluginContext&, std::string_view name, ByteSpan& data);
  PluginStatus (*noteFileWritten)(PluginContext&, const FileSpec&);
  PluginStatus (*storePreprocessedText)(PluginContext&, MemHandle text);
};

// Offered to compilers and linkers.
struct PluginToolOperations {
  PluginStatus (*cachePrecompiledHeader)(PluginContext&, const FileSpec&, MemHandle contents);
  PluginStatus (*storeObjectData)(PluginContext&, int32_t fileIndex, const ObjectDataRecord&);
  PluginStatus (*reportProgress)(PluginContext&, int32_t lines);
  PluginStatus (*getPrecompileTarget)(PluginContext&, FileSpec&, const char* name);
};

// The operations on a PluginParamBlock.
extern const PluginOperations kParamBlockOperations;
extern const PluginToolOperations kParamBlockToolOperations;
