// The source file that the code at hand comes from, for line numbers and the listing.
#pragma once

#include <cstdint>
#include <string_view>

struct NameEntry;

// Forgets all texts, and makes the main file current.
void SourceText_Reset();
// Makes a file current; a null path is the main file.
void COFF_SetSourceFile(NameEntry* path);

// Whether the main file is current.
bool SourceText_IsMainFile();
// The path of the current file.
NameEntry* SourceText_Path();
// The line, counted from 1, of an offset in the current file; 0 when the file can't be read.
int32_t SourceText_LineOf(int32_t position);
// The text of such a line, without its end.
std::string_view SourceText_Line(int32_t line);
