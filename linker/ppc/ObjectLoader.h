// Reads the inputs into object records and symbols. Every member of a library is read; what is not
// needed falls away with the dead code.
#pragma once

#include "linker/ppc/LinkFiles.h"
#include "linker/ppc/LinkState.h"

// Starts the object list with the owner of what the linker makes.
void LinkPPC_CreateLinkerObject(LinkState& link);

// Reads all inputs, which must then outlive the link.
void LinkPPC_LoadObjects(LinkState& link, std::span<LinkInput> inputs);
