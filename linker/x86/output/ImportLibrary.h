// The archive through which other images link to the exports of this one.
#pragma once

#include "linker/x86/LinkState.h"

// Whether anything is exported but the routines that only the loader calls.
bool ImportLib_IsNeeded(const LinkState& link);

// A failure is a link error.
void ImportLib_Write(LinkState& link, const FileSpec& file);
