// The order and the addresses of the live symbols.
#pragma once

#include "linker/ppc/LinkState.h"

// Numbers the live imports, container by container.
void LinkPPC_NumberImports(LinkState& link);

// Lists the live symbols of each section, in object order.
void LinkPPC_CollectSections(LinkState& link);

// Puts the TOC entries of imports into import order and, if asked, groups the code by segment.
void LinkPPC_SortCode(LinkState& link);

// Gives every symbol its address, and places the TOC anchor.
void LinkPPC_Layout(LinkState& link);

// The functions and the glue, by address; at one address a function comes first.
std::vector<LinkObject*> LinkPPC_ListRoutines(const LinkState& link);
