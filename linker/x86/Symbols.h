// The table of external symbols, and what happens when a name is met a second time. A definition
// beats an alias and a common; between those two, the first stays.
#pragma once

#include "linker/x86/LinkState.h"

// The entry with exactly that name; null if there is none.
SymbolEntry* LinkX86_FindSymbol(const LinkState& link, std::string_view name);

// The entry that defines a name, through any aliases; null if it is undefined.
const SymbolEntry* LinkX86_LookupSymbol(const LinkState& link, std::string_view name);

// The entry of a name, which is made if it is new. The name must outlast the link.
SymbolEntry& LinkX86_EnterSymbol(LinkState& link, std::string_view name);

// The same, and a new name will be looked for in the archives.
SymbolEntry& LinkX86_ReferenceSymbol(LinkState& link, std::string_view name);

// Defines a symbol in a contribution, or without one as absolute.
void LinkX86_DefineSymbol(SymbolEntry& entry, Contribution* contribution, uint32_t value,
                          const ObjFile& object);

// Makes a symbol a common, whose largest size counts.
void LinkX86_DefineCommon(SymbolEntry& entry, uint32_t size, const ObjFile& object);

// Makes a symbol stand for another unless it gets a definition.
void LinkX86_DefineAlias(SymbolEntry& entry, std::string_view targetName);

// Points every alias at the end of its chain; a cycle has none.
void LinkX86_BindAliases(LinkState& link);

// Puts symbols that are in the order of their creation into table order: by a hash of the
// undecorated name, and the newest first. Commons are laid out in that order.
void LinkX86_SortInTableOrder(std::vector<SymbolEntry*>& symbols);

// All symbols by address, and in table order where that is equal.
std::vector<SymbolEntry*> LinkX86_SymbolsByAddress(const LinkState& link);

// Whether a character is one that a compiler puts before a name.
constexpr bool IsDecoration(char c) { return c == '_' || c == '?' || c == '@'; }
