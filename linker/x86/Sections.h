// The output sections, and which contributions get into them: every ordinary section, and the
// COMDATs that those, the entry point and the exports lead to.
#pragma once

#include "linker/x86/LinkState.h"

// The output section of that name; null if there is none.
OutSection* LinkX86_FindSection(const LinkState& link, std::string_view name);
OutSection& LinkX86_FindOrAddSection(LinkState& link, std::string_view name);

// The parts of an input section's name before and after its first '$'.
std::string_view LinkX86_OutputName(std::string_view sectionName);
std::string_view LinkX86_GroupName(std::string_view sectionName);

// Appends a contribution to the group that its name says.
void LinkX86_PlaceContribution(LinkState& link, Contribution& contribution);

// Adds a contribution of the linker's own, which is included.
Contribution& LinkX86_AddContribution(LinkState& link, std::string_view name, uint32_t flags);

// The first included contribution of that name from an object of that name; null if there is none.
const Contribution* LinkX86_FindContribution(const LinkState& link, std::string_view sectionName,
                                             std::string_view objectName);

// Includes the contribution that defines a symbol, and all that it needs.
void LinkX86_IncludeSymbol(const SymbolEntry& symbol);

// Includes the contributions that are no COMDATs, and all that they need.
void LinkX86_IncludeSections(LinkState& link);
