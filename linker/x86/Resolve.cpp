/*
 * Settles which symbols are defined and where. The entry point is made a reference first, so that
 * archives are searched for it like any other name. After the needed members are read, aliases are
 * bound and the remaining commons get room in one area of .bss. The entry's symbol is included
 * last, when its final definition is known.
 */
#include "linker/x86/Resolve.h"

#include <algorithm>
#include <utility>

#include "linker/x86/Layout.h"
#include "linker/x86/Sections.h"
#include "linker/x86/Symbols.h"
#include "linker/x86/input/ArchiveReader.h"

namespace {

constexpr uint32_t kCommonAlignments[] = {8, 4, 2, 1};
constexpr uint32_t kCommonsFlags =
    kCOFFRead | kCOFFWrite | kCOFFUninitializedData | COFF_AlignmentFlags(kCommonAlignments[0]);

PESubsystem GuessSubsystem(const LinkState& link) {
  const auto has = [&](std::string_view name) { return LinkX86_LookupSymbol(link, name); };
  if (has("_main") || has("_wmain")) return PESubsystem::Console;
  if (has("_WinMain@16") || has("_wWinMain@16")) return PESubsystem::Windows;
  return PESubsystem::Unknown;
}

const char* ChooseEntryName(LinkState& link) {
  if (link.isSharedLibrary) return "__DllMainCRTStartup@12";
  // A reference, so that the guess also reaches the header options.
  PESubsystem& subsystem = link.options.header.subsystem;
  if (subsystem == PESubsystem::Unknown) subsystem = GuessSubsystem(link);
  return subsystem == PESubsystem::Console   ? "_mainCRTStartup"
         : subsystem == PESubsystem::Windows ? "_WinMainCRTStartup"
                                             : "_main";
}

// The list grows as members are read. Every archive is tried for every name, so one walk is enough.
void ReadNeededMembers(LinkState& link) {
  // Goes by index because reading a member may append to the list and move its elements. The entry
  // itself stays put, as the list holds pointers.
  for (size_t i = 0; i < link.wanted.size(); ++i) {
    const SymbolEntry& symbol = *link.wanted[i];
    if (symbol.kind == SymbolKind::Undefined || symbol.kind == SymbolKind::Alias) {
      LinkX86_SearchArchives(link, symbol.name);
    }
  }
}

// Those that need the largest alignment come first, so there is no padding.
void PlaceCommons(LinkState& link) {
  Contribution& area = LinkX86_AddContribution(link, ".bss", kCommonsFlags);
  // A copy, so that filtering and sorting leave the link's own order of symbols alone.
  std::vector<SymbolEntry*> commons = link.symbols;
  std::erase_if(commons, [](auto* symbol) { return symbol->kind != SymbolKind::Common; });
  LinkX86_SortInTableOrder(commons);
  for (const uint32_t alignment : kCommonAlignments) {
    for (SymbolEntry* common : commons) {
      // Sizes of 12, 8 and 2 land at 8, 0 and 20: the 8 goes in the first pass, the 12 in the
      // second, the 2 in the third. The last alignment, 1, takes whatever is left.
      if (common->kind != SymbolKind::Common || common->value % alignment != 0) continue;
      const uint32_t end = LinkX86_AddSizes(link, area.size, common->value);
      common->kind = SymbolKind::InSection;
      common->contribution = &area;
      // Until here `value` was the size. It now becomes the old end of the area, which is the
      // symbol's offset.
      common->value = std::exchange(area.size, end);
    }
  }
}

}  // namespace

void LinkX86_Resolve(LinkState& link) {
  std::string& entryName = link.options.mainName;
  if (entryName.empty() && !link.options.noEntry) entryName = ChooseEntryName(link);
  const SymbolEntry* entry =
      entryName.empty() ? nullptr : &LinkX86_ReferenceSymbol(link, entryName);
  ReadNeededMembers(link);
  LinkX86_BindAliases(link);
  PlaceCommons(link);
  if (entry) LinkX86_IncludeSymbol(*entry);
}
