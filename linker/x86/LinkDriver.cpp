// The defaults of a link, and the order of its phases.
#include "linker/x86/LinkDriver.h"

#include "common/host/CLMain.h"
#include "linker/common/LinkFailure.h"
#include "linker/x86/Exports.h"
#include "linker/x86/Layout.h"
#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/Resolve.h"
#include "linker/x86/Sections.h"
#include "linker/x86/input/ArchiveReader.h"
#include "linker/x86/input/DefFile.h"
#include "linker/x86/input/Directives.h"
#include "linker/x86/input/ObjectLoader.h"
#include "linker/x86/output/ArchiveWriter.h"
#include "linker/x86/output/ImportLibrary.h"
#include "linker/x86/output/LinkMap.h"
#include "linker/x86/output/PEWriter.h"

namespace {

// With their suffixes, the leaves of the default names stay within 63 characters.
constexpr size_t kOutputBaseLimit = 55;
constexpr size_t kImportLibraryBaseLimit = 59;

const char* DefaultExtension(ProjectType type) {
  return type == ProjectType::Application     ? ".EXE"
         : type == ProjectType::SharedLibrary ? ".DLL"
                                              : ".LIB";
}

// An object that can't be read ends the link at once, before any later input is opened.
void ReadObjectsAndArchives(LinkState& link) {
  for (const LinkFileEntry& input : link.options.files) {
    LinkX86_CheckUserBreak();
    if (input.kind == kFileKindArchive) {
      LinkX86_AddArchive(link, input.spec);
    } else if (IsObjectInput(input) && !LinkX86_ReadCOFFObject(link, LinkX86_LoadInput(link, input),
                                                               input.spec.Leaf(), 0)) {
      LinkMsg_Abort();
    }
  }
}

// Inputs sorted by kind come first: a file taken as an archive or object is skipped here even if
// its name ends in .DEF. A leaf such as "my.def" matches too, as case is ignored. The command file
// comes after every .DEF file.
void ReadSettingsFiles(LinkState& link) {
  for (const LinkFileEntry& input : link.options.files) {
    if (input.kind == kFileKindArchive || IsObjectInput(input)) continue;
    if (Text_EndsWithNoCase(input.spec.Leaf(), ".DEF")) DefFile_Parse(link, input.spec);
  }
  if (!link.options.commandFile.Empty()) {
    LinkX86_ParseCommandFile(link, LinkX86_LoadText(link, link.options.commandFile));
  }
}

// The import library is named after `requested`, even if a .DEF file has renamed the image.
void WriteImportLibrary(LinkState& link, const FileSpec& requested) {
  const std::optional<FileSpec> file =
      LinkFile_CompanionName(requested, kImportLibraryBaseLimit, kImportLibrarySuffix);
  if (!file) {
    LinkX86_Fatal(LinkError::CantWriteOutput,
                  {std::string(requested.Path()) + kImportLibrarySuffix});
  }
  ImportLib_Write(link, *file);
}

// Each phase builds on the one before. Symbols are settled before exports, sections are chosen
// before the layout, and the debug directory is added before the layout so that it gets an address
// as well. The map needs those addresses, and is written even when errors will hold back the
// image.
void LinkX86_Link(LinkState& link, bool& isOutputBegun) {
  // A copy, since a .DEF file may change the option while the settings are read.
  const FileSpec requestedOutput = link.options.outputFile;
  ReadObjectsAndArchives(link);
  ReadSettingsFiles(link);
  LinkX86_CheckUserBreak();
  LinkX86_Resolve(link);
  LinkX86_ResolveExports(link);
  if (link.options.exportAll) LinkX86_ExportAll(link);
  LinkX86_IncludeSections(link);
  LinkX86_CheckUserBreak();
  if (link.options.generateSymbolics) LinkX86_AddDebugDirectory(link);
  LinkX86_Layout(link);
  LinkX86_CheckUserBreak();
  if (!link.options.mapFile.Empty()) LinkX86_WriteMap(link);
  // Returning before the flag is set keeps LinkX86_DoLink from deleting a file that this link
  // hasn't touched.
  if (LinkX86_HasErrors()) return;

  // Set before the write and passed by reference, so that it still holds if the writer throws
  // halfway. If the import library then fails, the image is deleted too.
  isOutputBegun = true;
  PEWrite_WriteImage(link);
  if (!LinkX86_HasErrors() && ImportLib_IsNeeded(link)) WriteImportLibrary(link, requestedOutput);
}

}  // namespace

bool LinkX86_DoLink(X86LinkOptions& options) {
  LinkPPC_AddDefaultLibraries(options);
  CLMain_ExitOnUserBreak();
  LinkPPC_SetDefaultOutput(options, kOutputBaseLimit, DefaultExtension(options.projectType));
  LinkPPC_RequireInput(options);
  // LinkX86_Resolve chooses an entry by itself just when this name is empty.
  if (options.projectType == ProjectType::Application && options.mainName.empty()) {
    options.mainName = "__start";
  }

  LinkMem_ThrowWhenExhausted();
  bool isOutputBegun = false;
  // The state lives inside the block, so it is destroyed before a handler reports. The options
  // outlive it, and the deletion below therefore uses the output's final name.
  try {
    LinkState link(options);
    options.projectType == ProjectType::Library ? StaticLib_Write(link)
                                                : LinkX86_Link(link, isOutputBegun);
  } catch (const LinkFailure& failure) {
    LinkMsg_ReportFailure(failure);
  } catch (const std::bad_alloc&) {
    LinkX86_Error(LinkError::OutOfMemory);
  }
  if (LinkX86_HasErrors() && isOutputBegun) CLFileOps_DeleteFile(options.outputFile);
  return !LinkX86_HasErrors();
}
