// The context that the command-line host passes to a plug-in: the facts of the call, room for its
// results, and the host's services. A service answers QO_OK, a QoOS status or a kService* code;
// QO_ERROR means that the user interrupted, or that there were too many errors.
#pragma once

#include <vector>

#include "common/formats/IdeMessages.h"
#include "common/host/plugin/PluginContext.h"

constexpr status_t kServiceNoSuchFile = 10100;
constexpr status_t kServiceNotOffered = 10200;
constexpr status_t kServiceNoSuchSegment = 10201;

// Who a message comes from.
enum class MessageSource : uint8_t { Compiler, Linker, Other };

struct IncludeRequest {
  bool quoted = false;
  // The answer. The text stays empty unless the host has it in memory, and then stays the host's.
  IncludeFileResult result;
};

struct FileInfo {
  FileSpec spec;
  type_code type = 0;
  int16_t segment = 0;
  bool symbolics = false;
};

struct SegmentInfo {
  std::string_view name;
  uint16_t attributes = 0;
};

struct PluginParamBlock;

struct HostServiceTable {
  template <class... Arguments>
  using Service = status_t (*)(PluginParamBlock&, Arguments...);
  using Text = std::string_view;

  Service<Text, IncludeRequest&> findIncludeFile;
  Service<Text, MemHandle&> getNamedPrefs;
  Service<int32_t, FileInfo&> getFileInfo;
  Service<int16_t, SegmentInfo&> getSegmentInfo;
  Service<int32_t, int32_t> unsupported4;
  Service<int32_t, const ObjectDataRecord&> storeObjectData;
  Service<int32_t, int32_t> unsupported6;
  Service<Text, Text, MessageSource> reportError;
  Service<Text, Text, MessageSource> reportWarning;
  Service<const MessagePosition&, Text, Text, MessageSource> reportMessageAtPosition;
  Service<Text, MessageSource> reportErrorLine;
  Service<Text, status_t, MessageSource> reportOSErrorLine;
  Service<std::span<const Text>> reportPascalStrings;
  Service<Text, status_t> reportPascalOSError;
  Service<> checkUserBreak;
  Service<Text, Text> showStatus;
  Service<int32_t> reportProgress;
  Service<int32_t> unsupported17;
  Service<void*, void*, int32_t> unsupported18;
  Service<const FileSpec&, MemHandle> cacheFileText;
  Service<const FileSpec&, MemHandle&> findCachedFileText;
  Service<MemHandle> releaseCachedFileText;
  Service<const FileSpec&, MemHandle> cachePrecompiledHeader;
  Service<const FileSpec&, MemHandle&> findCachedPrecompiledHeader;
  Service<std::span<char>> convertLineEnds;
  Service<FileSpec&, const char*> getPrecompileTarget;
  Service<const FileSpec&> noteFileWritten;
  Service<Text> findFile;
  Service<int32_t> ignore28;
  Service<int32_t, int32_t> ignore29;
  Service<int32_t, int32_t> ignore30;
};

// The same services for a plug-in that keeps no block at hand: they work on the block of the call
// in progress. A bool is true for success, but for a break in checkUserBreak and reportProgress; a
// handle is null when there is none.
struct HostCallbackTable {
  using Text = std::string_view;

  bool (*findIncludeFile)(Text, IncludeRequest&);
  MemHandle (*getNamedPrefs)(Text);
  status_t (*getFileInfo)(int32_t, FileInfo&);
  bool (*getSegmentInfo)(int16_t, SegmentInfo&);
  status_t (*unsupported4)(int32_t, int32_t);
  status_t (*storeObjectData)(int32_t, const ObjectDataRecord&);
  status_t (*unsupported6)(int32_t, int32_t);
  bool (*reportError)(Text, Text, MessageSource);
  bool (*reportWarning)(Text, Text, MessageSource);
  bool (*reportMessageAtPosition)(const MessagePosition&, Text, Text, MessageSource);
  bool (*reportErrorLine)(Text, MessageSource);
  bool (*reportOSErrorLine)(Text, status_t, MessageSource);
  status_t (*reportPascalStrings)(std::span<const Text>);
  status_t (*reportPascalOSError)(Text, status_t);
  bool (*checkUserBreak)();
  status_t (*showStatus)(Text, Text);
  bool (*reportProgress)(int32_t);
  bool (*unsupported17)(int32_t);
  bool (*unsupported18)(void*, void*, int32_t);
  status_t (*cacheFileText)(Text path, MemHandle);
  MemHandle (*findCachedFileText)(Text path);
  status_t (*releaseCachedFileText)(MemHandle);
  status_t (*cachePrecompiledHeader)(Text path, MemHandle);
  MemHandle (*findCachedPrecompiledHeader)(Text path);
  bool (*convertLineEnds)(std::span<char>);
  bool (*getPrecompileTarget)(FileSpec&, const char*);
  status_t (*noteFileWritten)(const FileSpec&);
  status_t (*findFile)(Text);
  status_t (*ignore28)(int32_t);
  status_t (*ignore29)(int32_t, int32_t);
  status_t (*ignore30)(int32_t, int32_t);
};

struct PluginParamBlock : PluginContext {
  const HostServiceTable* services = nullptr;
  const HostCallbackTable* callbacks = nullptr;

  // The texts that the plug-in holds, once for each load. They go back to the host's cache, which
  // disposes of those that it doesn't know.
  std::vector<MemHandle> loadedTexts;

  ObjectDataRecord results;

  // A call without a source file is a linker's, and has these for results.
  MemHandle linkerText = nullptr;
  bool linkSucceeded = false;

  bool IsCompilerCall() const { return !sourceSpec.Empty(); }
};
