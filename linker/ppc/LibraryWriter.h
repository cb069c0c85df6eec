// A library is a container of its inputs, unchanged and unlinked.
#pragma once

#include "linker/ppc/LinkFiles.h"

// Writes the library.
void LinkPPC_WriteLibrary(const LinkSettings& settings, std::span<LinkInput> inputs);
