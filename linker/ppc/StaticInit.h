// Static construction. Start-up code either calls ".__sinit", which the linker makes call each live
// object's initialiser, or walks "_cdtors", a table of constructor and destructor descriptors.
#pragma once

#include "linker/ppc/LinkState.h"

struct CtorDtorPair {
  LinkObject* init = nullptr;
  LinkObject* term = nullptr;
};

// The candidates, in object order.
struct StaticInits {
  std::vector<LinkObject*> functions;
  std::vector<CtorDtorPair> pairs;
  bool useCtorTable = false;
};

// Finds the initialisers and terminators by their names.
StaticInits LinkPPC_CollectStaticInits(const LinkState& link);

// Marks those that the start-up code will reach, as far as is known yet.
void LinkPPC_MarkStaticInits(LinkState& link, StaticInits& inits);

// Fills in ".__sinit" and "_cdtors", if they are used.
void LinkPPC_BuildStaticInit(LinkState& link, const StaticInits& inits);
