/*
 * Turns the list of exports into entries that each have a symbol, a name and an ordinal.
 * LinkX86_ResolveExports starts from the names asked for: it finds their symbols, drops entries
 * that have none or that a later one replaces, and gives the rest the names that importing
 * programs will use. LinkX86_ExportAll builds the list from the symbol table instead. Both end by
 * sorting by name before they assign ordinals, so the free numbers follow the order of the names.
 */
#include "linker/x86/Exports.h"

#include <algorithm>
#include <utility>

#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"
#include "linker/x86/Symbols.h"

namespace {

constexpr char kExportList[] = "Export list";

// The symbols of the form "_name@8", "@name@8" or "?name@...", sorted by what follows their first
// character. Few links need them, so they are gathered at the first search.
class DecoratedSymbols {
 public:
  explicit DecoratedSymbols(const LinkState& link) : link_(link) {}

  const SymbolEntry* Find(std::string_view name) {
    if (!std::exchange(isGathered_, true)) Gather();
    // The '@' makes sure that the whole name matches: "foo" finds "_foo@8" and "@foo@8", but not
    // "_foobar@8".
    const std::string prefix = std::string(name) + '@';
    const auto matches = std::ranges::equal_range(
        symbols_, prefix, {}, [&](auto* symbol) { return symbol->name.substr(1, prefix.size()); });
    // Several decorated symbols can share a name, as overloaded functions do. That is reported,
    // and the first of them is returned.
    if (matches.size() > 1) {
      LinkX86_ErrorWithDetail(LinkError::MultipleDefinition, kExportList, {name});
    }
    return matches.empty() ? nullptr : matches.front();
  }

 private:
  void Gather() {
    for (const SymbolEntry* symbol : link_.symbols) {
      const std::string_view name = symbol->name;
      // The search starts at the second character, because a leading '@' is itself a decoration
      // and says nothing about a suffix.
      if (name.find('@', 1) != name.npos && IsDecoration(name.front())) symbols_.push_back(symbol);
    }
    // Find searches by a prefix of this same text, so its binary search depends on this order.
    std::ranges::stable_sort(symbols_, {}, [](auto* symbol) { return symbol->name.substr(1); });
  }

  const LinkState& link_;
  std::vector<const SymbolEntry*> symbols_;
  bool isGathered_ = false;
};

const SymbolEntry* FindExported(const LinkState& link, DecoratedSymbols& decorated,
                                std::string_view name) {
  // An exact match wins over a leading underscore, and that over the other decorations. If all
  // fail the result is null, and LinkX86_ResolveExports drops the export.
  const SymbolEntry* symbol = LinkX86_FindSymbol(link, name);
  if (!symbol) symbol = LinkX86_FindSymbol(link, '_' + std::string(name));
  if (!symbol) symbol = decorated.Find(name);
  if (!symbol) LinkX86_ErrorWithDetail(LinkError::UndefinedSymbol, kExportList, {name});
  return symbol;
}

// The symbol that a program will ask for when it declares the export as the library declared the
// symbol: "bar" for "_foo@8" gives "_bar@8".
std::string LinkX86_DecorateExport(std::string_view exportName, std::string_view symbolName) {
  if (symbolName.empty() || !IsDecoration(symbolName.front())) return std::string(symbolName);
  std::string name = symbolName.front() + std::string(exportName);
  const size_t suffix = symbolName.find('@', 1);
  // An export name that has its own '@' gets no second suffix: "bar@8" for "_foo@8" gives
  // "_bar@8".
  if (suffix != name.npos && exportName.find('@') == name.npos) name += symbolName.substr(suffix);
  return name;
}

// An ordinal that the user chose is kept; the other exports take the free ones in order.
void LinkX86_AssignOrdinals(LinkState& link) {
  std::unordered_map<uint32_t, const SymbolEntry*> chosen;
  for (const ExportEntry& entry : link.exports) {
    // Two exports may share an ordinal if they have the same symbol. emplace keeps the first
    // symbol of each ordinal, and the others are compared with it.
    if (entry.ordinal &&
        chosen.emplace(entry.ordinal, entry.symbol).first->second != entry.symbol) {
      LinkX86_ErrorWithDetail(LinkError::MultipleDefinition, kExportList,
                              {'@' + std::to_string(entry.ordinal)});
    }
  }
  uint32_t last = 0;
  for (ExportEntry& entry : link.exports) {
    while (entry.ordinal == 0) {
      // `last` only goes up, so no free number is given twice. If the user chose 2, the others get
      // 1, 3, 4 and so on.
      if (!chosen.contains(++last)) entry.ordinal = last;
    }
    if (entry.ordinal > UINT16_MAX) {
      LinkX86_Fatal(LinkError::CantWriteOutput, {link.options.outputFile.Path()});
    }
  }
}

// Common symbols may have a contribution without an object, so there the symbol's own flag
// decides.
bool IsOwnDefinition(const SymbolEntry& symbol) {
  if (symbol.kind != SymbolKind::InSection) return false;
  const ObjFile* object = symbol.contribution->object;
  return object ? object->archiveNumber == 0 : symbol.isOwnCommon;
}

}  // namespace

void LinkX86_ResolveExports(LinkState& link) {
  std::ranges::reverse(link.exports);  // of equal names, the later comes first
  std::ranges::stable_sort(link.exports, {}, &ExportEntry::name);

  DecoratedSymbols decorated(link);
  // For each symbol, the entry that exports it under its own name. The pointers refer to elements
  // of link.exports, so nothing may be removed from the list until the loop is over.
  std::unordered_map<const SymbolEntry*, ExportEntry*> underOwnName;
  for (ExportEntry& entry : link.exports) {
    entry.symbol = FindExported(link, decorated, entry.internalName);
    if (!entry.symbol) continue;
    LinkX86_IncludeSymbol(*entry.symbol);

    // Each object that has a copy of an inline function exports it.
    ExportEntry*& earlier = underOwnName[entry.symbol];
    // The new entry replaces the earlier one and takes over its ordinal if it has none. Clearing
    // the symbol marks the earlier one for removal below, and the length of its name, with the
    // terminator, is added to unusedExportBytes.
    if (earlier && entry.name == entry.internalName) {
      link.unusedExportBytes += earlier->name.size() + 1;
      if (entry.ordinal == 0) entry.ordinal = earlier->ordinal;
      std::exchange(earlier, nullptr)->symbol = nullptr;
    }
    if (entry.name != entry.symbol->name) {
      entry.internalName =
          link.heap.CopyText(LinkX86_DecorateExport(entry.name, entry.symbol->name));
    }
    // Tested again, since internalName may have changed just above.
    if (entry.name == entry.internalName) earlier = &entry;
  }
  std::erase_if(link.exports, [](const ExportEntry& entry) { return !entry.symbol; });
  LinkX86_AssignOrdinals(link);
}

void LinkX86_ExportAll(LinkState& link) {
  link.exports.clear();
  link.unusedExportBytes = 0;
  for (const SymbolEntry* symbol : link.symbols) {
    if (!IsOwnDefinition(*symbol)) continue;
    LinkX86_IncludeSymbol(*symbol);
    link.exports.push_back({.name = symbol->name,
                            .internalName = symbol->name,
                            .isData = !(symbol->contribution->flags & kCOFFCode),
                            .symbol = symbol});
  }
  std::ranges::sort(link.exports, {}, &ExportEntry::name);
  LinkX86_AssignOrdinals(link);
}
