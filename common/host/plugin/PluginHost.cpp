// Tells the kinds of context apart, and passes each operation to the table of the right host.
#include "common/host/plugin/PluginHost.h"

#include "common/host/plugin/PluginOperations.h"
#include "common/host/plugin/PluginParamBlock.h"

using enum PluginStatus;

namespace {

// Which contexts offer a field or an operation.
enum class Scope { AnyPlugin, Tool };

// An Initialize request without the newer signature counts as well, whatever its version. With
// version 7 and signature 0, Initialize is accepted here, while Compile is not and gets
// BadParameter from Check.
bool IsParamBlock(const PluginContext& context) {
  return context.version <= kParamBlockVersion ||
         (context.request == PluginRequest::Initialize && context.signature != kNewerHostSignature);
}

// The order matters. A param block passes first, because it has no signature or kind that the
// later tests could accept. For a newer host the signature is tested next, then the kind: a kind
// of 0 still passes for AnyPlugin, but answers NotAToolContext for Tool.
PluginStatus Check(const PluginContext& context, Scope scope) {
  if (IsParamBlock(context)) return Ok;
  if (context.signature != kNewerHostSignature) return BadParameter;
  bool isTool = context.kind == kCompilerContextKind || context.kind == kLinkerContextKind;
  return isTool || scope == Scope::AnyPlugin ? Ok : NotAToolContext;
}

template <class Value>
PluginStatus Get(const PluginContext& context, Scope scope, Value PluginContext::*field,
                 Value& value) {
  PluginStatus status = Check(context, scope);
  // `value` is written only on Ok, so after a refusal the caller's variable keeps what it held.
  if (status == Ok) value = context.*field;
  return status;
}

// The class of the member pointer selects between this overload and the next, so a caller names
// only the operation, and the table and the scope follow from it.
template <class Operation, class... Arguments>
PluginStatus Call(PluginContext& context, Operation PluginOperations::*operation,
                  Arguments&&... arguments) {
  if (PluginStatus status = Check(context, Scope::AnyPlugin); status != Ok) return status;
  // A newer host must have set `operations`, which is dereferenced here. Both branches are lvalues
  // of the same type, so the table is bound and not copied.
  const auto& table = IsParamBlock(context) ? kParamBlockOperations : *context.operations;
  // The arguments are passed on as lvalues, so an operation that takes a reference writes straight
  // into the caller's variable.
  return (table.*operation)(context, arguments...);
}

template <class Operation, class... Arguments>
PluginStatus Call(PluginContext& context, Operation PluginToolOperations::*operation,
                  Arguments&&... arguments) {
  // These operations belong to compilers and linkers. Another plug-in of a newer host is turned
  // away before `toolOperations` is touched.
  if (PluginStatus status = Check(context, Scope::Tool); status != Ok) return status;
  const auto& table = IsParamBlock(context) ? kParamBlockToolOperations : *context.toolOperations;
  return (table.*operation)(context, arguments...);
}

}  // namespace

PluginStatus PluginHost_GetRequest(const PluginContext& context, PluginRequest& request) {
  return Get(context, Scope::AnyPlugin, &PluginContext::request, request);
}

PluginStatus PluginHost_GetVersion(const PluginContext& context, int32_t& version) {
  return Get(context, Scope::AnyPlugin, &PluginContext::version, version);
}

PluginStatus PluginHost_GetProjectSpec(const PluginContext& context, FileSpec& spec) {
  return Get(context, Scope::AnyPlugin, &PluginContext::projectSpec, spec);
}

PluginStatus PluginHost_GetFileCount(const PluginContext& context, int32_t& count) {
  return Get(context, Scope::AnyPlugin, &PluginContext::fileCount, count);
}

// The file in hand exists only for a compiler or a linker, so this getter and those after it that
// read its fields ask for Tool scope.
PluginStatus PluginHost_GetFileIndex(const PluginContext& context, int32_t& index) {
  return Get(context, Scope::Tool, &PluginContext::fileIndex, index);
}

PluginStatus PluginHost_GetSourceSpec(const PluginContext& context, FileSpec& spec) {
  return Get(context, Scope::Tool, &PluginContext::sourceSpec, spec);
}

PluginStatus PluginHost_GetPrecompileFlag(const PluginContext& context, PrecompileMode& mode) {
  return Get(context, Scope::Tool, &PluginContext::precompile, mode);
}

PluginStatus PluginHost_GetIsPCHSource(const PluginContext& context, bool& isPchSource) {
  return Get(context, Scope::Tool, &PluginContext::isPchSource, isPchSource);
}

PluginStatus PluginHost_GetPreprocessFlag(const PluginContext& context, bool& preprocess) {
  return Get(context, Scope::Tool, &PluginContext::preprocess, preprocess);
}

// What it hands out is the `symbolics` field, as a bool.
PluginStatus PluginHost_GetTargetByte(const PluginContext& context, bool& symbolics) {
  return Get(context, Scope::Tool, &PluginContext::symbolics, symbolics);
}

PluginStatus PluginHost_GetCacheAllowed(const PluginContext& context, bool& allowed) {
  return Get(context, Scope::Tool, &PluginContext::cacheAllowed, allowed);
}

PluginStatus PluginHost_GetTargetInfo(const PluginContext& context, TargetInfo& info) {
  return Get(context, Scope::Tool, &PluginContext::targetInfo, info);
}

PluginStatus PluginHost_GetFileFlags(const PluginContext& context, int16_t& flags) {
  return Get(context, Scope::Tool, &PluginContext::fileFlags, flags);
}

PluginStatus PluginHost_GetNamedPrefs(PluginContext& context, std::string_view name,
                                      ByteSpan& data) {
  return Call(context, &PluginOperations::getNamedPrefs, name, data);
}

PluginStatus PluginHost_GetMainText(PluginContext& context, FileText& text) {
  // This function reads the context directly, without Get or Call, so it has to make the check
  // itself.
  if (PluginStatus status = Check(context, Scope::Tool); status != Ok) return status;
  // The pointer is tested and not the length, so an empty text that the host supplied still counts
  // as a text. Only a param block without one has its source loaded from the file.
  if (IsParamBlock(context) && !context.mainText.data()) {
    return PluginHost_LoadFileText(context, context.sourceSpec, text);
  }
  // A newer host that supplies no text gets Ok with kind None, and it is for the caller to notice
  // that.
  text = {context.mainText, context.mainText.data() ? TextKind::Text : TextKind::None};
  return Ok;
}

PluginStatus PluginHost_FindAndLoadInclude(PluginContext& context, std::string_view name,
                                           bool quoted, IncludeFileResult& result) {
  return Call(context, &PluginOperations::findAndLoadInclude, name, quoted, result);
}

PluginStatus PluginHost_LoadFileText(PluginContext& context, const FileSpec& spec, FileText& text) {
  return Call(context, &PluginOperations::loadFileText, spec, text);
}

PluginStatus PluginHost_ReleaseFileText(PluginContext& context, const char* text) {
  return Call(context, &PluginOperations::releaseFileText, text);
}

PluginStatus PluginHost_CachePrecompiledHeader(PluginContext& context, const FileSpec& spec,
                                               MemHandle contents) {
  // Tested ahead of the context, so a null handle answers BadParameter even where the operation is
  // not offered.
  if (!contents) return BadParameter;
  return Call(context, &PluginToolOperations::cachePrecompiledHeader, spec, contents);
}

// Under the command-line host a non-null `name` only causes a warning, and `spec` is the target
// from the command line.
PluginStatus PluginHost_GetPrecompileTarget(PluginContext& context, FileSpec& spec,
                                            const char* name) {
  return Call(context, &PluginToolOperations::getPrecompileTarget, spec, name);
}

PluginStatus PluginHost_NoteFileWritten(PluginContext& context, const FileSpec& spec) {
  return Call(context, &PluginOperations::noteFileWritten, spec);
}

// A null `position` makes a message without a place. The command-line host ignores `number`, while
// a newer host's table receives it.
PluginStatus PluginHost_ReportMessage(PluginContext& context, const CompilerMessage* position,
                                      std::string_view text, std::string_view detail,
                                      MessageLevel level, int32_t number) {
  return Call(context, &PluginOperations::reportMessage, position, text, detail, level, number);
}

PluginStatus PluginHost_ShowStatus(PluginContext& context, std::string_view text,
                                   std::string_view detail) {
  return Call(context, &PluginOperations::showStatus, text, detail);
}

// The command-line host drops `lines` and answers whether a user break is pending, so this serves
// as a break check too.
PluginStatus PluginHost_ReportProgress(PluginContext& context, int32_t lines) {
  return Call(context, &PluginToolOperations::reportProgress, lines);
}

PluginStatus PluginHost_CheckUserBreak(PluginContext& context) {
  return Call(context, &PluginOperations::checkUserBreak);
}

PluginStatus PluginHost_StorePreprocessedText(PluginContext& context, MemHandle text) {
  // A null text is refused here, so the operations behind this call can take the handle over
  // without a test of their own.
  if (!text) return BadParameter;
  return Call(context, &PluginOperations::storePreprocessedText, text);
}

// The command-line host only keeps the results of the file in hand in its block, so Ok does not
// mean that an object file has been written.
PluginStatus PluginHost_StoreObjectData(PluginContext& context, int32_t fileIndex,
                                        const ObjectDataRecord& results) {
  return Call(context, &PluginToolOperations::storeObjectData, fileIndex, results);
}

int32_t PluginHost_Finish(PluginContext& context, PluginStatus status) {
  // A newer host gets the plain status number, where 0 is success, and no texts are released here
  // for it.
  if (!IsParamBlock(context)) return int32_t(status);
  auto& block = static_cast<PluginParamBlock&>(context);
  // Releases what the plug-in has not released itself, whether or not the call succeeded. The list
  // is then emptied, so that a second call on the same block can't release a text twice.
  for (MemHandle text : block.loadedTexts) block.services->releaseCachedFileText(block, text);
  block.loadedTexts.clear();

  // For a compiler call, and for Initialize and Terminate, the comparison becomes the answer: Ok
  // gives 1, and any other status gives 0.
  if (block.IsCompilerCall() || block.request != PluginRequest::Compile) return status == Ok;
  // A linker's call leaves its success in the block and answers the status number, so here Ok
  // comes back as 0.
  block.linkSucceeded = status == Ok;
  return int32_t(status);
}

// Translates the answers of the host's services into those that the compiler knows. QO_ERROR is
// what the services answer when the compiler is to stop, for a user break or too many errors, so
// it must not be used for an ordinary failure. A code without a case of its own becomes Failed.
PluginStatus PluginHost_MapError(status_t result) {
  switch (result) {
    case QO_OK: return Ok;
    case QO_ERROR: return UserBreak;
    case QO_NO_MEMORY: return NoMemory;
    case QO_BAD_VALUE: return BadParameter;
    case QO_ENTRY_NOT_FOUND: return NotFound;
    case kServiceNoSuchFile: return NoSuchFile;
    case kServiceNotOffered: return NotOffered;
    case kServiceNoSuchSegment: return NoSuchSegment;
    default: return Failed;
  }
}
