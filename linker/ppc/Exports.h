// Which symbols a fragment exports. Those of the export pragma are marked as they are read.
#pragma once

#include "linker/ppc/LinkState.h"

// Marks all symbols or those that the export files list. Without such a file, one is written.
void LinkPPC_ReadExports(LinkState& link);
