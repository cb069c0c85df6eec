// Binds the exports to symbols. Both functions leave the list sorted by name and numbered, and
// include what it exports.
#pragma once

#include "linker/x86/LinkState.h"

// Finds the symbol of each export, which may be named without its decoration.
void LinkX86_ResolveExports(LinkState& link);

// Replaces the exports by every symbol that the objects on the command line define.
void LinkX86_ExportAll(LinkState& link);
