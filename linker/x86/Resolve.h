// What is decided about the symbols once the command line's inputs have been read.
#pragma once

#include "linker/x86/LinkState.h"

// Chooses the entry point, reads the archive members that are needed, and places the commons.
void LinkX86_Resolve(LinkState& link);
