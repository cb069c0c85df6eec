// Source files: the include stack, the files that are read only once, and #line.
#pragma once

#include <string_view>

#include "compiler/frontend/preprocessor/CPrep.h"

// Starts to read the unit's source file.
void CPrep_OpenMainFile();

// Goes on reading in an included file, unless it is to be read once and has been. A precompiled
// header is taken over instead.
void CPrep_OpenFile(std::string_view name, bool userSearch, bool import);

// Closes the current file and resumes the one that included it.
void CPrep_PopFile();

// Handles the rest of an #include or #import line.
void CPrep_IncludeDirective(bool import);

// Handles the rest of a #line line.
void CPrep_LineDirective();

// Keeps the current file from being included again.
void CPrep_ReadCurrentFileOnce();

// While on, no file is included that the unit has already read.
void CPrep_ReadEveryFileOnce(bool on);
