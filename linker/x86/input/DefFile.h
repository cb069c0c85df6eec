// Module-definition (.DEF) files: the name, base, stack, section attributes and exports of an
// image.
#pragma once

#include "linker/x86/LinkState.h"

// Reads a file and applies it. After an error, parsing goes on at the next statement.
void DefFile_Parse(LinkState& link, const FileSpec& file);
