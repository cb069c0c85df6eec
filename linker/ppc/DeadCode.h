// The linker keeps only what the entry routines and the exports reach.
#pragma once

#include "linker/ppc/LinkState.h"

// Marks the symbol live with all that it reaches, and binds their references.
void LinkPPC_MarkLive(LinkState& link, LinkObject& symbol);

// The target of a reference of `user`, which is made glue if need be; null if it is undefined.
LinkObject* LinkPPC_BindReference(LinkState& link, ObjectLink& reference, const LinkObject& user);

// Marks everything that the program needs, and builds its static initialisation.
void LinkPPC_MarkLiveRoots(LinkState& link);
