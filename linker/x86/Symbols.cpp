/*
 * Keeps one entry for each external name and settles what the name means as definitions, commons
 * and aliases arrive. Entries are found through link.symbolsByName and also stand in link.symbols
 * in order of creation, on which the table order depends. An alias holds its target's name until
 * LinkX86_BindAliases replaces that with a pointer.
 */
#include "linker/x86/Symbols.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include "linker/x86/LinkMessages.h"

namespace {

// The result stays below 1024: doubling and taking off 1023 rotates ten bits, as 600 gives 1200
// and then 177. "_ab@8" is hashed as "ab": 97, then 194 ^ 98 = 160. "__imp__ab" gives the same,
// since one decoration character goes first and then the prefix.
uint32_t LinkX86_HashName(std::string_view name) {
  constexpr uint32_t kChainCount = 1024;
  constexpr std::string_view kImportPrefix = "_imp__";
  if (!name.empty() && IsDecoration(name.front())) name.remove_prefix(1);
  if (name.starts_with(kImportPrefix)) name.remove_prefix(kImportPrefix.size());
  uint32_t hash = 0;
  for (const char c : name.substr(0, name.find('@'))) {
    hash *= 2;
    if (hash >= kChainCount) hash -= kChainCount - 1;
    hash ^= uint8_t(c);
  }
  return hash;
}

// A stable sort that works each key out once.
void SortBy(std::vector<SymbolEntry*>& symbols, auto key) {
  std::vector<std::pair<uint32_t, SymbolEntry*>> keyed;
  keyed.reserve(symbols.size());
  for (SymbolEntry* symbol : symbols) keyed.emplace_back(key(*symbol), symbol);
  // Only the key is compared; with whole pairs, equal keys would be ordered by pointer and no
  // longer by their place in the input.
  std::ranges::stable_sort(keyed, {}, [](const auto& pair) { return pair.first; });
  std::ranges::copy(std::views::values(keyed), symbols.begin());
}

}  // namespace

SymbolEntry* LinkX86_FindSymbol(const LinkState& link, std::string_view name) {
  const auto found = link.symbolsByName.find(name);
  return found == link.symbolsByName.end() ? nullptr : found->second;
}

const SymbolEntry* LinkX86_LookupSymbol(const LinkState& link, std::string_view name) {
  const SymbolEntry* entry = LinkX86_FindSymbol(link, name);
  return entry ? entry->Definition() : nullptr;
}

SymbolEntry& LinkX86_EnterSymbol(LinkState& link, std::string_view name) {
  SymbolEntry*& entry = link.symbolsByName[name];
  if (!entry) entry = link.symbols.emplace_back(link.heap.Copy(SymbolEntry{name}));
  return *entry;
}

SymbolEntry& LinkX86_ReferenceSymbol(LinkState& link, std::string_view name) {
  const size_t count = link.symbols.size();
  SymbolEntry& entry = LinkX86_EnterSymbol(link, name);
  // The table grew, so the name was new. One that LinkX86_EnterSymbol made earlier is not queued
  // here.
  if (link.symbols.size() > count) link.wanted.push_back(&entry);
  return entry;
}

void LinkX86_DefineSymbol(SymbolEntry& entry, Contribution* contribution, uint32_t value,
                          const ObjFile& object) {
  // A second definition in the same contribution is no clash, nor is a second absolute one, where
  // both are null; the later value then counts.
  if (entry.IsDefined() && entry.contribution != contribution) {
    return LinkX86_ReportClash(LinkError::MultipleDefinition, entry.name,
                               entry.contribution ? entry.contribution->ObjectName() : "",
                               contribution ? object.name : "");
  }
  entry = {.name = entry.name,
           .kind = contribution ? SymbolKind::InSection : SymbolKind::Absolute,
           .contribution = contribution,
           .value = value};
}

void LinkX86_DefineCommon(SymbolEntry& entry, uint32_t size, const ObjFile& object) {
  if (entry.kind != SymbolKind::Undefined && entry.kind != SymbolKind::Common) return;
  entry.kind = SymbolKind::Common;
  entry.value = std::max(entry.value, size);
  entry.isOwnCommon |= object.archiveNumber == 0;
}

void LinkX86_DefineAlias(SymbolEntry& entry, std::string_view targetName) {
  if (entry.kind != SymbolKind::Undefined) return;
  entry.kind = SymbolKind::Alias;
  entry.targetName = targetName;
}

// A walk takes the target's name from each alias, so it stops at one that it, or an earlier walk,
// has passed. In the first case that alias has no target yet, which is the answer for a cycle.
void LinkX86_BindAliases(LinkState& link) {
  std::vector<SymbolEntry*> chain;
  for (SymbolEntry* end : link.symbols) {
    chain.clear();
    while (end && !end->targetName.empty()) {
      chain.push_back(end);
      end = LinkX86_FindSymbol(link, std::exchange(end->targetName, {}));
    }
    // If A leads to B and B to C, which is no alias, the walk from A gives both of them C. If B
    // leads back to A, the walk ends at A, whose name is taken and whose target is still null, so
    // both get null.
    if (end && end->kind == SymbolKind::Alias) end = end->target;
    for (SymbolEntry* alias : chain) alias->target = end;
  }
}

void LinkX86_SortInTableOrder(std::vector<SymbolEntry*>& symbols) {
  // The input runs from oldest to newest, so reversing it before a stable sort leaves the newest
  // first among equal hashes.
  std::ranges::reverse(symbols);
  SortBy(symbols, [](const SymbolEntry& symbol) { return LinkX86_HashName(symbol.name); });
}

std::vector<SymbolEntry*> LinkX86_SymbolsByAddress(const LinkState& link) {
  std::vector<SymbolEntry*> symbols = link.symbols;
  LinkX86_SortInTableOrder(symbols);
  SortBy(symbols, [](const SymbolEntry& symbol) { return symbol.Address(); });
  return symbols;
}
