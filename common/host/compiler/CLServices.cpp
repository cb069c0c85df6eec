// The host's services other than its messages, and the table of them all.
#include "common/host/compiler/CLServices.h"

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLFileCache.h"
#include "common/host/compiler/CLIncludes.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"

namespace {

// A service of which this host has only the answer.
template <status_t answer, class... Arguments>
status_t Always(PluginParamBlock&, Arguments...) {
  // The argument types are deduced from the table member that an instance is assigned to, so one
  // template fills rows of different signatures.
  return answer;
}

// Any further arguments are accepted and dropped, so one body fills both `checkUserBreak` and
// `reportProgress`, which brings a line count. PluginHost_MapError turns the QO_ERROR into
// UserBreak, on which the compiler is to stop.
template <class... Ignored>
status_t CLServices_CheckUserBreak(PluginParamBlock&, Ignored...) {
  return CLMain_UserBreakPending() ? QO_ERROR : QO_OK;
}

const FileRecord* FindFileRecord(int32_t index) {
  // The cast covers negative indexes too: -1 becomes the largest size_t and fails the comparison.
  return size_t(index) < gProject.files.size() ? &gProject.files[size_t(index)] : nullptr;
}

status_t CLServices_FindIncludeFile(PluginParamBlock& block, std::string_view name,
                                    IncludeRequest& request) {
  return CLIncludes_FindIncludeFile(name, block.sourceSpec, request);
}

status_t CLServices_GetNamedPrefs(PluginParamBlock&, std::string_view name, MemHandle& panel) {
  panel = CLPrefs_Get(name);
  // A null panel is answered as QO_NO_MEMORY, and callers may read `panel` only after QO_OK.
  return panel ? QO_OK : QO_NO_MEMORY;
}

status_t CLServices_GetFileInfo(PluginParamBlock&, int32_t index, FileInfo& info) {
  const FileRecord* file = FindFileRecord(index);
  if (!file) return kServiceNotOffered;
  info = {file->source, file->type, kDefaultSegment, gSettings.symbolics};
  return QO_OK;
}

status_t CLServices_GetSegmentInfo(PluginParamBlock&, int16_t number, SegmentInfo& info) {
  // Segment numbers count from one: with three segments, 1 to 3 are accepted and 3 reads element
  // 2. The test for less than one comes first, so the cast never meets a negative number.
  if (number < 1 || size_t(number) > gProject.segments.size()) return kServiceNoSuchSegment;
  const SegmentRecord& segment = gProject.segments[size_t(number - 1)];
  info = {segment.name, segment.attributes};
  return QO_OK;
}

status_t CLServices_StoreObjectData(PluginParamBlock&, int32_t index,
                                    const ObjectDataRecord& results) {
  const FileRecord* file = FindFileRecord(index);
  if (!results.objectData) return QO_BAD_VALUE;
  if (!file) return kServiceNotOffered;
  // Tested before the writer runs, so that no object file is written once a break is pending.
  if (CLMain_UserBreakPending()) return QO_ERROR;
  kCompilerTool.writeObjectFile(*file, results);
  return QO_OK;
}

status_t CLServices_ShowStatus(PluginParamBlock&, std::string_view text, std::string_view detail) {
  // In IDE mode the answer is QO_OK even while a break is pending, because this test comes first.
  if (gTool.ideMode) return QO_OK;
  if (CLMain_UserBreakPending()) return QO_ERROR;
  // The views need not end in a NUL, which %s requires, hence the temporary strings; they live
  // until the call returns. Text "a" with detail "b" prints as "a    b", and without detail as
  // "a".
  CLMessages_Progress("%s%s%s\n", std::string(text).c_str(), detail.empty() ? "" : "    ",
                      std::string(detail).c_str());
  return QO_OK;
}

status_t CLServices_Unsupported18(PluginParamBlock&, void* first, void* second, int32_t) {
  return first && second ? QO_ERROR : QO_BAD_VALUE;
}

// The cache function is a template argument, so each instance is a plain function that fits the
// service table. A null handle is refused before `keep` sees it.
template <void (*keep)(const FileSpec&, MemHandle)>
status_t OfferToCache(PluginParamBlock&, const FileSpec& spec, MemHandle contents) {
  if (!contents) return QO_BAD_VALUE;
  keep(spec, contents);
  return QO_OK;
}

template <MemHandle (*find)(const FileSpec&)>
status_t FindInCache(PluginParamBlock&, const FileSpec& spec, MemHandle& contents) {
  // A miss sets `contents` to null, whatever it held before.
  contents = find(spec);
  return contents ? QO_OK : QO_ENTRY_NOT_FOUND;
}

status_t CLServices_ReleaseCachedFileText(PluginParamBlock&, MemHandle text) {
  CLFileCache_Release(text);
  return QO_OK;
}

// The compiler ends lines with CR. The length stays, since the IDE goes by offsets into the file.
status_t CLServices_ConvertLineEnds(PluginParamBlock&, std::span<char> text) {
  std::string_view view(text.data(), text.size());
  // The last LF that was turned into CR. Without it, the second LF of "a\n\nb" would seem to
  // follow a CR of the file's own and would stay; with it the text becomes "a\r\rb". In "a\r\nb"
  // the CR was there before, so the LF is kept.
  size_t converted = view.npos;
  // `view` looks at the same characters that the loop changes. Each search starts behind the last
  // hit, so a replacement can't disturb it.
  for (size_t at = view.find('\n'); at != view.npos; at = view.find('\n', at + 1)) {
    bool followsCarriageReturn = at > 0 && text[at - 1] == '\r' && at - 1 != converted;
    if (!followsCarriageReturn) text[converted = at] = '\r';
  }
  return QO_OK;
}

status_t CLServices_GetPrecompileTarget(PluginParamBlock&, FileSpec& target, const char* name) {
  // A name given in the source only brings a warning. The target comes from the settings in either
  // case, and the answer is QO_OK.
  if (name) {
    CLMessages_PrintWarning(
        stderr, "### %s Compiler Warning:\n# #pragma precompile_target \"%s\" IGNORED\n",
        gTool.name, name);
  }
  target = gSettings.precompileTarget;
  return QO_OK;
}

status_t CLServices_FindFile(PluginParamBlock&, std::string_view name) {
  return name.empty() ? QO_BAD_VALUE : QO_ENTRY_NOT_FOUND;
}

}  // namespace

// The plug-in side reaches these rows through `block.services`. Designated initializers must keep
// the order in which HostServiceTable declares its members, and constinit makes the table ready
// before any constructor of a static object runs.
constinit const HostServiceTable kHostServices = {
    .findIncludeFile = CLServices_FindIncludeFile,
    .getNamedPrefs = CLServices_GetNamedPrefs,
    .getFileInfo = CLServices_GetFileInfo,
    .getSegmentInfo = CLServices_GetSegmentInfo,
    .unsupported4 = Always<kServiceNotOffered>,
    .storeObjectData = CLServices_StoreObjectData,
    .unsupported6 = Always<kServiceNotOffered>,
    .reportError = CLServices_ReportError,
    .reportWarning = CLServices_ReportWarning,
    .reportMessageAtPosition = CLServices_ReportMessageAtPosition,
    .reportErrorLine = CLServices_ReportErrorLine,
    .reportOSErrorLine = CLServices_ReportOSErrorLine,
    .reportPascalStrings = CLServices_ReportPascalStrings,
    .reportPascalOSError = CLServices_ReportPascalOSError,
    .checkUserBreak = CLServices_CheckUserBreak,
    .showStatus = CLServices_ShowStatus,
    .reportProgress = CLServices_CheckUserBreak,
    .unsupported17 = Always<QO_ERROR>,
    .unsupported18 = CLServices_Unsupported18,
    .cacheFileText = OfferToCache<CLFileCache_Add>,
    .findCachedFileText = FindInCache<CLFileCache_Find>,
    .releaseCachedFileText = CLServices_ReleaseCachedFileText,
    .cachePrecompiledHeader = OfferToCache<CLFileCache_SetPrecompiledHeader>,
    .findCachedPrecompiledHeader = FindInCache<CLFileCache_FindPrecompiledHeader>,
    .convertLineEnds = CLServices_ConvertLineEnds,
    .getPrecompileTarget = CLServices_GetPrecompileTarget,
    .noteFileWritten = Always<QO_OK>,
    .findFile = CLServices_FindFile,
    .ignore28 = Always<QO_OK>,
    .ignore29 = Always<QO_OK>,
    .ignore30 = Always<QO_OK>,
};
