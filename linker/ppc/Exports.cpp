// An export file lists names between white space; '#' and '*' begin a comment. Only data and
// descriptors can be exported, since another fragment can't call code without its TOC pointer.
#include "linker/ppc/Exports.h"

#include <algorithm>

#include "linker/ppc/LinkFiles.h"
#include "linker/ppc/LinkSymbols.h"

namespace {

constexpr size_t kLongestExportName = 255;

bool IsExportable(MappingClass mappingClass) {
  using enum MappingClass;
  constexpr MappingClass kExportable[] = {RO, UA, RW, BS, DS, UC, TD};
  return std::ranges::count(kExportable, mappingClass) != 0;
}

bool IsStaticInitDescriptor(const LinkObject& symbol) {
  return symbol.mappingClass == MappingClass::DS &&
         (symbol.Name().starts_with("__sinit_") || symbol.Name().starts_with("__sterm__"));
}

// A definition that another one overrides is left out. Returns the symbols.
std::vector<const LinkObject*> LinkPPC_ExportAll(LinkState& link) {
  std::vector<const LinkObject*> exports;
  for (const ObjectFile& file : link.objects) {
    for (LinkObject* symbol : file.symbols) {
      if (symbol->imported || !IsExportable(symbol->mappingClass) ||
          IsStaticInitDescriptor(*symbol) || symbol->Name().size() > kLongestExportName ||
          symbol != LinkPPC_FindGlobalSymbol(link, symbol->name, MappingClass::DS)) {
        continue;
      }
      symbol->exported = true;
      exports.push_back(symbol);
    }
  }
  return exports;
}

void LinkPPC_CreateExportFile(LinkState& link) {
  std::string text;
  for (const LinkObject* symbol : LinkPPC_ExportAll(link)) {
    text += symbol->Name();
    const std::string demangled = LinkMsg_Demangle(symbol->Name());
    if (demangled != symbol->Name()) text += "\t\t# " + demangled;
    text += '\n';
  }
  LinkPPC_WriteFile(link.settings.exportFile, AsBytes(text), kTextFile,
                    LinkMessage::CantWriteExportFile);
}

// Takes the next name off the text; an empty one at its end.
std::string_view LinkPPC_NextExportName(std::string_view& text) {
  const auto take = [&](size_t length) {
    const std::string_view taken = text.substr(0, length);
    text.remove_prefix(taken.size());
    return taken;
  };
  take(text.find_first_not_of(" \t\r\n"));
  while (text.starts_with('#') || text.starts_with('*')) {
    take(text.find_first_of("\r\n"));
    take(text.find_first_not_of(" \t\r\n"));
  }
  return take(text.find_first_of(" \t\r\n#*")).substr(0, kLongestExportName);
}

void LinkPPC_ParseExportFile(LinkState& link, std::string_view text) {
  bool failed = false;
  for (std::string_view name; name = LinkPPC_NextExportName(text), !name.empty();) {
    LinkObject* symbol =
        LinkPPC_FindGlobalSymbol(link, link.names.InternNumbered(name), MappingClass::DS);
    if (symbol && IsExportable(symbol->mappingClass)) {
      symbol->exported = true;
    } else {
      LinkMsg_Error(LinkMessage::UndefinedExport, name);
      failed = true;
    }
  }
  if (failed) LinkMsg_Abort();
}

std::string LinkPPC_LoadExportFile(const LinkFileEntry& file) {
  if (file.inMemoryText) return *file.inMemoryText;
  OwnedHandle contents;
  if (const status_t error = CLFileOps_ReadWholeFile(file.spec, contents, /*spare=*/1)) {
    LinkMsg_Fatal(LinkMessage::CantReadExportFile, error, file.spec.Path());
  }
  return contents->Chars();
}

void LinkPPC_ReadExportFiles(LinkState& link) {
  bool found = false;
  for (const LinkFileEntry& file : link.settings.files) {
    if (file.kind != kFileKindText || !IsExportFileName(file.path)) continue;
    LinkPPC_ParseExportFile(link, LinkPPC_LoadExportFile(file));
    found = true;
  }
  if (!found) LinkPPC_CreateExportFile(link);
}

}  // namespace

void LinkPPC_ReadExports(LinkState& link) {
  if (link.settings.exportMode == ExportMode::All) LinkPPC_ExportAll(link);
  if (link.settings.exportMode == ExportMode::List) LinkPPC_ReadExportFiles(link);
}
