// Applies the relocations of a contribution to a copy of its data.
#pragma once

#include "linker/x86/LinkState.h"

// The addresses of the words that depend on the image's base are appended to `baseRelocations`.
void LinkX86_ApplyRelocations(const LinkState& link, const Contribution& contribution,
                              std::span<uint8_t> data, std::vector<uint32_t>& baseRelocations);
