// Archives. Only the index is taken when one is opened; a member is read when a symbol calls for
// it.
#pragma once

#include "linker/x86/LinkState.h"

// Opens an archive. A damaged one is fatal.
void LinkX86_AddArchive(LinkState& link, const FileSpec& file);

// Reads the member that defines a symbol from the first archive that lists it, if any does.
void LinkX86_SearchArchives(LinkState& link, std::string_view name);
