// The link map: every contribution in the order of the image, then every symbol by address.
#pragma once

#include "linker/x86/LinkState.h"

// Writes the map. After an error it has only its header.
void LinkX86_WriteMap(const LinkState& link);
