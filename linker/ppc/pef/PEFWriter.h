// The output of a link: a PEF container with a code, a data and a loader section.
#pragma once

#include "linker/ppc/LinkState.h"

// Writes the application or shared library of a link that has been relocated.
void LinkPPC_WritePEF(const LinkState& link);
