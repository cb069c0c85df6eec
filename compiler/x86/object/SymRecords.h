// The suite's own symbolics, from which the linker makes a .xSYM file. Every function does nothing
// unless the options ask for these records.
#pragma once

#include <cstdint>

struct NameEntry;
struct ObjectRecord;

// Starts an empty stream.
void Sym_BeginUnit();
// Puts the stream, the types and the names into their sections.
void Sym_FinishUnit();
// Frees the stream.
void Sym_FreeUnit();

// Opens the record of the function whose section is current; does nothing for a null function.
void Sym_FunctionStart(ObjectRecord* function);
// Adds a line to the open record.
void Sym_LineEntry(int32_t position, uint32_t offset);
// Closes it with the variables. Call it before anything is appended to the assembled code.
void Sym_FunctionEnd();

// Describes a data object at `offset` of a section, or a common one when `section` is 0.
void Sym_DataObject(ObjectRecord* object, int32_t section, uint32_t offset);
// Makes later positions refer to this file, or to the main file when the path is null.
void Sym_SourceFile(NameEntry* path, uint32_t modificationTime);
