// The output of a link: a PEF container with a code, a data and a loader section.
#pragma once

#include "linker/ppc/LinkState.h"

// Writes the application or shared library of a link that has been relocated.
void LinkPPC_WritePEF(const LinkState& link);

// The room before the code in its image for the headers and the loader section of the file.
inline constexpr uint32_t kFileHeadRoom = 0x10000;
// The bytes that the code image needs beyond the code so that the file can be written from it: the
// head room and, after the code, room for the data section. 0 if that image would be too large.
size_t LinkPPC_FileRoom(const LinkState& link);
