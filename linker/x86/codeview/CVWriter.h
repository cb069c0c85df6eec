// The CodeView block at the end of an image: the objects' symbols, types and lines, and what the
// link knows of modules, sections, libraries and public symbols.
#pragma once

#include "common/support/ByteBuffer.h"
#include "linker/x86/LinkState.h"

// Makes the block. Debugging information that is damaged or too large is fatal.
ByteBuffer CVWrite_Write(const LinkState& link);
