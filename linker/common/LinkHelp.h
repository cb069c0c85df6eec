// The version banner and the help text of the linkers.
#pragma once

#include "linker/common/LinkCommandLine.h"

// Prints the banner, if progress is shown.
void LinkPPC_PrintVersion(const LinkerTraits& traits);

// Prints the help text.
void LinkPPC_PrintHelp(const LinkerTraits& traits);
