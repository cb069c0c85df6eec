// The contents of the two sections, with every reference applied.
#pragma once

#include "linker/ppc/LinkState.h"

// Builds the code and data images. Addresses in them are relative to their sections.
void LinkPPC_Relocate(LinkState& link);
