// The .xSYM file of a link, made from the symbolics blocks of its objects.
#pragma once

#include "linker/ppc/LinkState.h"

// Writes the file. The program must have been written, since the file records its time.
void SymFile_Write(LinkState& link);
