// Takes a COFF object apart. Everything that later phases index is checked here: positions, counts,
// names, the symbols of relocations and their sites.
#pragma once

#include "linker/x86/LinkState.h"

// The object, which is not yet part of the link. A damaged one is an error, and null.
ObjFile* LinkX86_ParseObject(LinkHeap& heap, ByteSpan data, std::string_view name);
