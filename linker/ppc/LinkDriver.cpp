// The defaults of a link, and the order of its phases.
#include "linker/ppc/LinkDriver.h"

#include "common/host/CLMain.h"
#include "common/support/ScopeGuards.h"
#include "linker/ppc/ClassOptimization.h"
#include "linker/ppc/DeadCode.h"
#include "linker/ppc/Exports.h"
#include "linker/ppc/Layout.h"
#include "linker/ppc/LibraryWriter.h"
#include "linker/ppc/LinkMap.h"
#include "linker/ppc/LinkSymbols.h"
#include "linker/ppc/LinkerSymbols.h"
#include "linker/ppc/ObjectLoader.h"
#include "linker/ppc/Relocate.h"
#include "linker/ppc/pef/PEFWriter.h"
#include "linker/ppc/symbolics/SymWriter.h"

namespace {

// With their suffixes, the leaves of the default names stay within 63 characters.
constexpr size_t kOutputBaseLimit = 54;
constexpr size_t kSymbolicsBaseLimit = 57;
constexpr size_t kExportBaseLimit = 58;

// A name that was given stands. Otherwise the name is made from the output file's, and if that
// can't be done the link is abandoned here. LinkMsg_Fatal must not return, because the next line
// reads `name`.
void SetDefaultName(FileSpec& file, const FileSpec& output, size_t baseLimit, const char* suffix,
                    LinkMessage failure) {
  if (!file.Empty()) return;
  const std::optional<FileSpec> name = LinkFile_CompanionName(output, baseLimit, suffix);
  if (!name) LinkMsg_Fatal(failure, QO_NAME_TOO_LONG, output.CPath() + std::string(suffix));
  file = *name;
}

// The output file must have its name by now, since the default companion names are derived from
// it.
void CompleteSettings(LinkSettings& settings) {
  if (settings.generateSymbolics) {
    SetDefaultName(settings.symbolicsFile, settings.outputFile, kSymbolicsBaseLimit, ".xSYM",
                   LinkMessage::CantWriteSymFile);
  }
  if (settings.exportMode == ExportMode::List) {
    SetDefaultName(settings.exportFile, settings.outputFile, kExportBaseLimit, ".exp",
                   LinkMessage::CantWriteExportFile);
  }
  // Only the placeholder is replaced, so another name, even an empty one, stands as it was given.
  if (settings.initName == kDefaultRoutineName) settings.initName = "_init_routine_";
  if (settings.termName == kDefaultRoutineName) settings.termName = "_term_routine_";
  if (settings.mainName.empty() && settings.projectType == ProjectType::Application) {
    settings.mainName = "__start";
  }
}

// The linker's object has to come first: LinkerObject() takes the front of `objects`, and
// LinkPPC_NewLinkerSymbol gives its symbols to that. Duplicates and undefined names are gathered
// on the way and reported only at the end, so that one message can list several places.
void ResolveSymbols(LinkState& link, std::span<LinkInput> inputs) {
  LinkPPC_CreateLinkerObject(link);
  LinkPPC_DefineLinkerSymbols(link);
  LinkPPC_LoadObjects(link, inputs);
  LinkPPC_ReadExports(link);
  link.optimizeClasses = LinkPPC_NeedsClassOptimization(link);
  LinkPPC_MarkLiveRoots(link);
  if (!link.duplicates.empty() || !link.undefined.empty()) LinkPPC_ReportUnresolved(link);
}

// Addresses depend on which symbols there are and in what order, so LinkPPC_Layout comes after the
// steps that merge, collect and sort them.
void PlaceSymbols(LinkState& link) {
  LinkPPC_MergeTOCEntries(link);
  LinkPPC_NumberImports(link);
  LinkPPC_CollectSections(link);
  LinkPPC_BuildClassInfo(link);
  LinkPPC_SortCode(link);
  LinkPPC_Layout(link);
}

// A program whose symbolics can't be written goes too.
void WriteSymbolics(LinkState& link) {
  try {
    SymFile_Write(link);
  } catch (...) {
    // The program has been written by now. The rethrow passes the same failure on to LinkMsg_Try
    // in LinkPPC_DoLink.
    CLFileOps_DeleteFile(link.settings.outputFile);
    throw;
  }
}

void PrintMemoryUse(const LinkMemoryUse& use) {
  CLMessages_Progress(
      "Total memory used for linking: %zu bytes\n"
      "  Memory used for ObjectFiles: %zu bytes\n"
      "  Memory used for LinkObjects: %zu bytes\n"
      "  Memory used for ObjectLinks: %zu bytes\n"
      "  Memory used for Contents: %zu bytes\n"
      "  Memory used for Sym Info: %zu bytes\n",
      use.objectFiles + use.linkObjects + use.objectLinks + use.contents + use.symbolics,
      use.objectFiles, use.linkObjects, use.objectLinks, use.contents, use.symbolics);
}

void LinkPPC_Link(const LinkSettings& settings, std::span<LinkInput> inputs) {
  LinkState link(settings);
  // Being declared after `link`, this runs before `link` is destroyed, and it prints the figures
  // even when a phase throws.
  const ScopeExit report([&] { PrintMemoryUse(link.memory); });
  ResolveSymbols(link, inputs);
  LinkMsg_CheckUserBreak();
  PlaceSymbols(link);
  LinkMsg_CheckUserBreak();
  // The map needs the offsets that layout gave but not the relocated contents, so it can be
  // written before relocation.
  if (!settings.mapFile.Empty()) LinkPPC_WriteMap(link);
  LinkPPC_Relocate(link);
  LinkMsg_CheckUserBreak();
  LinkPPC_WritePEF(link);
  if (settings.generateSymbolics) WriteSymbolics(link);
}

}  // namespace

bool LinkPPC_DoLink(LinkSettings& settings) {
  CLMain_ExitOnUserBreak();
  LinkPPC_AddDefaultLibraries(settings);
  // Each input points to its entry in `settings.files`, so those entries must stay where they are
  // from here on. A step that adds files belongs before this one.
  std::optional<std::vector<LinkInput>> inputs = LinkPPC_ImportLibraries(settings);
  if (!inputs) return false;
  LinkPPC_ApplyFragmentOptions(settings, *inputs);
  LinkPPC_SetDefaultOutput(settings, kOutputBaseLimit, ".out");
  LinkPPC_RequireInput(settings);

  const bool isLibrary = settings.projectType == ProjectType::Library;
  const LinkMessage failure = isLibrary ? LinkMessage::CantWriteLibrary : LinkMessage::LinkFailed;
  return LinkMsg_Try(settings.outputFile, failure, LinkMessage::InvalidObject, [&] {
    CompleteSettings(settings);
    LinkMsg_Progress(LinkMessage::Linking, settings.outputFile.Path());
    isLibrary ? LinkPPC_WriteLibrary(settings, *inputs) : LinkPPC_Link(settings, *inputs);
  });
}
