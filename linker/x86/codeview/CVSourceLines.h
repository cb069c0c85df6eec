// The source files and lines of the modules, from the COFF line numbers of their objects.
#pragma once

#include "linker/x86/codeview/CVRecords.h"

// The names of each module's source files.
using CVSourceFiles = std::vector<std::vector<std::string_view>>;

// Writes the line tables of an object's functions that are in the image; returns their files.
std::vector<std::string_view> CVWrite_SourceModule(ByteWriter& out, const ObjFile& object);

// Writes the subsection that lists all modules' files.
void CVWrite_FileIndex(ByteWriter& out, const CVSourceFiles& modules);
