// The compiler proper is a plug-in: one entry that a host calls with a context, and that reaches
// the host only through that context. This file has the context and the records that cross the
// boundary. The compiler reads them through PluginHost.h.
#pragma once

#include <array>

#include "common/host/FileSpec.h"
#include "common/support/MemHandle.h"
#include "platform/kernel/FourCC.h"

enum class PluginRequest : int32_t { Compile = 0, Terminate = -1, Initialize = -2 };

enum class PrecompileMode : uint8_t { None = 0, Precompile = 1, SyntaxCheck = 2 };

// What the operations of PluginHost.h answer.
enum class PluginStatus : int32_t {
  Ok = 0,
  UserBreak = 1,  // or too many errors: the compiler is to stop
  Failed = 2,
  BadParameter = 3,
  NotAToolContext = 4,
  NoMemory = 7,
  NotFound = 8,
  NotOffered = 9,
  NoSuchSegment = 513,
  NoSuchFile = 514,
};

// One byte for each kind of browse data that the IDE wants; all zero from a shell.
using TargetInfo = std::array<uint8_t, 16>;

// The version of the command-line host, whose contexts are PluginParamBlocks.
constexpr int32_t kParamBlockVersion = 6;

// A newer host signs its contexts, and brings its own operations.
constexpr type_code kNewerHostSignature = FourCC("TKIE");
constexpr type_code kCompilerContextKind = FourCC("Comp");
constexpr type_code kLinkerContextKind = FourCC("Link");

struct PluginOperations;
struct PluginToolOperations;

struct PluginContext {
  PluginRequest request = PluginRequest::Compile;
  int32_t version = 0;
  FileSpec projectSpec;
  int32_t fileCount = 0;

  // The file in hand; only the context of a compiler or a linker has these.
  int32_t fileIndex = 0;
  FileSpec sourceSpec;
  std::string_view mainText;  // when the host supplies it; a NUL follows
  PrecompileMode precompile = PrecompileMode::None;
  bool isPchSource = false;
  bool preprocess = false;
  bool cacheAllowed = false;
  bool symbolics = false;
  bool browseMainFile = false;
  int16_t fileFlags = 0;  // the main file's number in browse data
  TargetInfo targetInfo = {};

  // Only a newer host sets these.
  type_code signature = 0;
  type_code kind = 0;
  const PluginOperations* operations = nullptr;
  const PluginToolOperations* toolOperations = nullptr;
};

// Answers what PluginHost_Finish returns: for the command-line host, non-zero means success.
using PluginEntry = int32_t (*)(PluginContext& context);

// The entry of the compiler, which the front end defines.
int32_t CPlugin_Main(PluginContext& context);

enum class TextKind : uint8_t { None, Text, PrecompiledHeader };

// The contents of a file, held until PluginHost_ReleaseFileText or the end of the call. A text has
// CR or CR LF for line ends, and a NUL after it.
struct FileText {
  std::string_view text;
  TextKind kind = TextKind::None;
};

struct IncludeFileResult : FileText {
  FileSpec spec;
  bool alreadyIncluded = false;
  bool browse = false;  // the IDE wants browse data for this file
  int16_t browseFileNumber = 0;
};

enum class MessageLevel : uint8_t { Warning = 1, Error = 2 };

// Where a message of the compiler points.
struct CompilerMessage {
  FileSpec spec;
  int32_t line = 0;
  // The part of the source line that is marked.
  int16_t column = 0;
  int16_t tokenLength = 0;
  // The part of the file that the IDE selects.
  int32_t fileOffset = 0;
  int16_t fileLength = 0;
};

// The results of one compile. The handles belong to the host once they are stored.
struct ObjectDataRecord {
  MemHandle objectData = nullptr;  // or the preprocessed text
  MemHandle browseData = nullptr;
  uint32_t codeSize = 0;
  uint32_t uninitializedDataSize = 0;
  uint32_t initializedDataSize = 0;
  uint32_t lineCount = 0;

  uint32_t DataSize() const { return uninitializedDataSize + initializedDataSize; }
};
