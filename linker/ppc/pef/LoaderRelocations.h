// The program that tells the loader which words of the data section hold addresses.
#pragma once

#include "linker/ppc/LinkState.h"

// The 16-bit blocks of the relocation instructions.
std::vector<uint16_t> LinkPPC_WriteRelocations(const LinkState& link);
