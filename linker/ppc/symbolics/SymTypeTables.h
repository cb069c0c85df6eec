// The types of an .xSYM file: the table of their descriptions, and the TTE that indexes it.
#pragma once

#include "linker/ppc/symbolics/SymPages.h"
#include "linker/ppc/symbolics/SymTypeMerger.h"

// The name of the one type that all functions have. It must be among the names written.
inline constexpr std::string_view kFunctionTypeName = "__FuncProc";

// Writes both tables.
void SymFile_WriteTypes(SymPages& pages, const NameTable& names, const SymTypeMerger& merger);
