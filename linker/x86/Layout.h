// Gives the sections their order, and them and their contributions addresses and file positions.
#pragma once

#include "linker/x86/LinkState.h"

// Fills `link.layout`. The sections of exports and of base relocations will follow those.
void LinkX86_Layout(LinkState& link);

// The sum of an offset in the image and a size. An image that outgrows 2 GB is fatal.
uint32_t LinkX86_AddSizes(const LinkState& link, uint32_t offset, uint32_t size);
