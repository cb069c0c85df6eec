// What the linker adds to a program: the section boundaries, the glue for calls into other
// fragments, and the TOC entries that objects share.
#pragma once

#include "linker/ppc/LinkState.h"

// Defines the boundary symbols, the start-up tables and the TOC anchor.
void LinkPPC_DefineLinkerSymbols(LinkState& link);

// Makes glue for a called name that has a descriptor but no code; null if it has neither.
LinkObject* LinkPPC_MakeGlue(LinkState& link, const NameEntry* name);

// Whether the symbol is a thunk that ends with a plain branch.
bool LinkPPC_IsBranchStub(const LinkObject& symbol);

// Makes a thunk jump through its target's descriptor; false if that is undefined.
bool LinkPPC_MakeInlineTail(LinkState& link, LinkObject& stub);

// Leaves one TOC entry for each global symbol.
void LinkPPC_MergeTOCEntries(LinkState& link);
