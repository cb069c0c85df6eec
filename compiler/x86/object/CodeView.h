// CodeView symbols and types, and the COFF line numbers that go with them. Every function does
// nothing unless the options ask for these records.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Whether the options ask for them.
bool CodeView_IsOn();
// Forgets the previous unit, and makes the sections of this one.
void CodeView_BeginUnit();
// Describes a data object.
void CodeView_DataSymbol(ObjectRecord* object);

// Starts the line table of a code section; `symbol` is the ordinal of its function.
void CodeView_BeginFunction(uint32_t symbol);
// Notes that the code of a source line starts at `offset`.
void CodeView_AddLine(int32_t line, uint32_t offset);
// Writes the lines and the variables of the assembled function; does nothing for a null one.
void CodeView_EndFunction(ObjectRecord* function);
