// From the parsed command line to the written outputs.
#pragma once

#include "linker/x86/X86LinkOptions.h"

// Completes the options, and links or makes a static library. Returns whether all went well.
bool LinkX86_DoLink(X86LinkOptions& options);
