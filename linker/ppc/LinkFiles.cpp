/*
 * Turns the files of the command line into link inputs, hands out their bytes and writes finished
 * files. PEF and XCOFF files are converted to objects in memory when the inputs are listed, while
 * object and library files are mapped only when their data is asked for. Listing also records the
 * fragment names by which the options for shared libraries find their targets, so it has to come
 * before those options are applied. The marks are set on the file entries of the settings, to
 * which the inputs point.
 */
#include "linker/ppc/LinkFiles.h"

#include <algorithm>

#include "common/formats/Record.h"
#include "common/host/CLMain.h"
#include "linker/ppc/objects/Importers.h"

namespace {

// A pending interrupt gives the same empty result as an import that fails, so the caller stops
// before it reads another file.
std::optional<ByteBuffer> Import(const LinkSettings& settings, const LinkFileEntry& file) {
  if (CLMain_UserBreakPending()) return std::nullopt;
  const bool isPEF = file.kind == kFileKindPef;
  CLMessages_Progress("Reading '%s'(%s Library)\n", file.path.c_str(), isPEF ? "Shared" : "XCOFF");
  if (isPEF) {
    const int flags = (file.weak ? kObjWeak : 0) | (file.initBefore ? kObjInitBefore : 0);
    return PEFImport_ReadContainer(file.spec, flags);
  }
  return XCOFFImport_ReadLibrary(file.spec,
                                 {.convertStabs = settings.generateSymbolics,
                                  .warnOfMissingSources = !settings.suppressLinkWarnings});
}

bool IsImportContainer(ByteSpan object) {
  ByteReader reader(object, Endian::Big);
  return Record_Read<ObjFileHeader>(reader).flags & kObjImportContainer;
}

// Only the first input of a given name is marked. A name that matches none costs a warning, and
// the remaining names are still tried.
void MarkFragments(std::span<LinkInput> inputs, const char* option,
                   const std::vector<std::string>& names, bool LinkFileEntry::*flag) {
  for (const std::string& name : names) {
    const auto found = std::ranges::find(inputs, name, &LinkInput::fragmentName);
    if (found != inputs.end()) {
      found->file->*flag = true;
      continue;
    }
    CLMessages_UsageWarning(
        "shared library with fragment name '%s' could not be found;\n# option '%s %s' ignored",
        name.c_str(), option, name.c_str());
  }
}

void WarnOfNoFragments(const char* option, const std::vector<std::string>& names) {
  if (names.empty()) return;
  CLMessages_UsageWarning("no shared libraries were added to project;\n# option '%s' ignored",
                          option);
}

}  // namespace

std::optional<std::vector<LinkInput>> LinkPPC_ImportLibraries(LinkSettings& settings) {
  std::vector<LinkInput> inputs;
  for (LinkFileEntry& file : settings.files) {
    // A container is listed without being read. The next test then skips it, along with the kinds
    // that give no objects.
    if (file.kind == kFileKindContainer) inputs.push_back({&file});
    if (file.kind != kFileKindPef && file.kind != kFileKindXcoff) continue;

    std::optional<ByteBuffer> object = Import(settings, file);
    if (!object) return std::nullopt;
    LinkInput& input = inputs.emplace_back(LinkInput{&file, std::move(*object)});
    // An XCOFF file can also give an object that is no import container. Its fragment name stays
    // empty, which LinkPPC_ApplyFragmentOptions takes to mean that it is no shared library.
    if (!IsImportContainer(input.imported.Bytes())) continue;
    input.fragmentName =
        file.kind == kFileKindPef ? input.LeafName() : LinkPPC_FragmentName(input.LeafName());
  }
  return inputs;
}

void LinkPPC_ApplyFragmentOptions(const LinkSettings& settings, std::span<LinkInput> inputs) {
  // This also holds for an empty list of inputs. Each option then gets one warning instead of one
  // for each name.
  if (std::ranges::all_of(inputs, &std::string::empty, &LinkInput::fragmentName)) {
    WarnOfNoFragments("-weaklib", settings.weakLibraries);
    WarnOfNoFragments("-initbefore", settings.initBeforeLibraries);
  } else {
    MarkFragments(inputs, "-initbefore", settings.initBeforeLibraries, &LinkFileEntry::initBefore);
    MarkFragments(inputs, "-weaklib", settings.weakLibraries, &LinkFileEntry::weak);
  }
}

ByteSpan LinkPPC_LoadObjectData(LinkInput& input) {
  return LinkPPC_LoadObjectData(
      input, [](LinkInput& file) { return LinkFile_MapFile(file.file->spec, file.loaded); });
}

// `map` has to fill `loaded`, since that is what is returned for a container. Imported objects are
// in memory already and never reach it.
ByteSpan LinkPPC_LoadObjectData(LinkInput& input, const std::function<status_t(LinkInput&)>& map) {
  LinkMsg_CheckUserBreak();
  if (input.file->kind != kFileKindContainer) return input.imported.Bytes();
  CLMessages_Progress("Loading '%s'\n", input.file->path.c_str());
  if (const status_t error = map(input)) {
    LinkMsg_Fatal(LinkMessage::LinkFailed, error);
  }
  return input.loaded.Bytes();
}

std::string_view LinkPPC_FragmentName(std::string_view fileName) {
  constexpr std::string_view kExtension = ".xcoff";
  // The name must be longer than the extension, so "Foo.xcoff" gives "Foo" but a bare ".xcoff"
  // stays whole. The result is a view into the argument and must not outlive its text.
  const bool hasExtension = fileName.size() > kExtension.size() && fileName.ends_with(kExtension);
  return fileName.substr(0, fileName.size() - (hasExtension ? kExtension.size() : 0));
}

void LinkPPC_WriteFile(const FileSpec& file, ByteSpan contents, FileType type,
                       LinkMessage failure) {
  LinkMsg_CheckUserBreak();
  if (const status_t error = CLFileOps_WriteWholeFile(file, contents, type)) {
    // A write that the interrupt cut short is no failure to report.
    LinkMsg_CheckUserBreak();
    LinkMsg_Fatal(failure, error, file.Path());
  }
}
