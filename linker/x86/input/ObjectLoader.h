// Makes an object part of the link: its sections, its directives and its external symbols.
#pragma once

#include "linker/x86/LinkState.h"

// Returns false, after the error, for an object that is damaged or for another processor.
bool LinkX86_ReadCOFFObject(LinkState& link, ByteSpan data, std::string_view name,
                            uint32_t archiveNumber);
