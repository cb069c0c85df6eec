// The services again, as callbacks: each calls its service with the current block, and puts the
// answer in one of a few forms.
#include <cassert>

#include "common/host/CLFileOps.h"
#include "common/host/compiler/CLServices.h"

// The callbacks take no block as an argument, so they find it here. It has to be set before any of
// them is called, since Status dereferences it, and the assertion is absent from builds with
// NDEBUG.
PluginParamBlock* gCurrentParamBlock = nullptr;

namespace {

using Slot = HostServiceTable;

// The slot is a template argument, so each instantiation is an ordinary function whose address
// fits in the table. Its parameter types come from the table's field, and the other forms below
// all end up here.
template <auto slot, class... Arguments>
status_t Status(Arguments... arguments) {
  assert(gCurrentParamBlock);
  return (kHostServices.*slot)(*gCurrentParamBlock, arguments...);
}

template <auto slot, class... Arguments>
bool Succeeds(Arguments... arguments) {
  // The types are passed on explicitly. Deduced from the arguments, a reference would become a
  // value, and a service would fill a copy instead of the caller's variable.
  return Status<slot, Arguments...>(arguments...) == QO_OK;
}

template <auto slot, class... Arguments>
bool Fails(Arguments... arguments) {
  return !Succeeds<slot, Arguments...>(arguments...);
}

// For services that answer through a handle. Naming MemHandle& as a type lets the service set the
// local `handle`; a failure gives null even if the service has set it.
template <auto slot, class Key>
MemHandle Handle(Key key) {
  MemHandle handle = nullptr;
  return Succeeds<slot, Key, MemHandle&>(key, handle) ? handle : nullptr;
}

// Only a path that resolves to an existing file is looked up: CLFileOps_MakeFileSpec fails for a
// missing one, and the answer is then null.
template <auto slot>
MemHandle HandleByPath(std::string_view path) {
  ResolvedPath file = CLFileOps_MakeFileSpec(path);
  return file.status ? nullptr : Handle<slot>(file.spec);
}

// When the path doesn't resolve, the service isn't called and never sees the handle; the caller
// gets the status of the path.
template <auto slot>
status_t StatusByPath(std::string_view path, MemHandle handle) {
  ResolvedPath file = CLFileOps_MakeFileSpec(path);
  return file.status ? file.status : Status<slot>(file.spec, handle);
}

}  // namespace

// Each field picks the form of its answer. Under Fails true means a status other than QO_OK, so
// checkUserBreak answers true when the run should stop. The initialisers must keep the order of
// the fields' declarations, and constinit has the table ready before any dynamic initialisation.
constinit const HostCallbackTable kHostCallbacks = {
    .findIncludeFile = Succeeds<&Slot::findIncludeFile>,
    .getNamedPrefs = Handle<&Slot::getNamedPrefs>,
    .getFileInfo = Status<&Slot::getFileInfo>,
    .getSegmentInfo = Succeeds<&Slot::getSegmentInfo>,
    .unsupported4 = Status<&Slot::unsupported4>,
    .storeObjectData = Status<&Slot::storeObjectData>,
    .unsupported6 = Status<&Slot::unsupported6>,
    .reportError = Succeeds<&Slot::reportError>,
    .reportWarning = Succeeds<&Slot::reportWarning>,
    .reportMessageAtPosition = Succeeds<&Slot::reportMessageAtPosition>,
    .reportErrorLine = Succeeds<&Slot::reportErrorLine>,
    .reportOSErrorLine = Succeeds<&Slot::reportOSErrorLine>,
    .reportPascalStrings = Status<&Slot::reportPascalStrings>,
    .reportPascalOSError = Status<&Slot::reportPascalOSError>,
    .checkUserBreak = Fails<&Slot::checkUserBreak>,
    .showStatus = Status<&Slot::showStatus>,
    .reportProgress = Fails<&Slot::reportProgress>,
    .unsupported17 = Succeeds<&Slot::unsupported17>,
    .unsupported18 = Succeeds<&Slot::unsupported18>,
    .cacheFileText = StatusByPath<&Slot::cacheFileText>,
    .findCachedFileText = HandleByPath<&Slot::findCachedFileText>,
    .releaseCachedFileText = Status<&Slot::releaseCachedFileText>,
    .cachePrecompiledHeader = StatusByPath<&Slot::cachePrecompiledHeader>,
    .findCachedPrecompiledHeader = HandleByPath<&Slot::findCachedPrecompiledHeader>,
    .convertLineEnds = Succeeds<&Slot::convertLineEnds>,
    .getPrecompileTarget = Succeeds<&Slot::getPrecompileTarget>,
    .noteFileWritten = Status<&Slot::noteFileWritten>,
    .findFile = Status<&Slot::findFile>,
    .ignore28 = Status<&Slot::ignore28>,
    .ignore29 = Status<&Slot::ignore29>,
    .ignore30 = Status<&Slot::ignore30>,
};
