// The link map: a text that tells where every symbol went and which file it came from.
#pragma once

#include "linker/ppc/LinkState.h"

// Writes the map of a link that has been laid out.
void LinkPPC_WriteMap(const LinkState& link);
