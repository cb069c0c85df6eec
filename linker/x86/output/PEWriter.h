// Writes the PE image of an application or a shared library.
#pragma once

#include "linker/x86/LinkState.h"

// Makes room in ".rdata" for the entry that leads to the CodeView block.
void LinkX86_AddDebugDirectory(LinkState& link);

// Relocates the sections and, unless that gives errors, writes the image.
void PEWrite_WriteImage(const LinkState& link);
