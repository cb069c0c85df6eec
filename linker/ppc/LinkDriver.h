// From the parsed command line to the output files.
#pragma once

#include "linker/ppc/LinkSettings.h"

// Completes the settings, and links or builds a library. Returns whether that succeeded.
bool LinkPPC_DoLink(LinkSettings& settings);
