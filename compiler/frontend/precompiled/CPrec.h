// Precompiled headers: a snapshot of the front end's records at the end of a header.
#pragma once

#include <cstdint>
#include <span>

struct DataRelocation;
struct ObjectRecord;

// Forgets the previous unit's header.
void CPrec_Init();
// Drops what points into the unit's pools.
void CPrec_Cleanup();
// Writes the snapshot of a unit that ended without errors.
void CPrec_WritePrecompiledHeader();
// Takes over the snapshot in a precompiled header's bytes.
void CPrec_ReadPrecompiledHeader(std::span<const uint8_t> file);
// Keeps a data definition, to be repeated in each unit that reads the header.
void CPrec_RecordData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations);
// The same for a definition of C that has no value yet.
void CPrec_RecordTentativeObject(ObjectRecord* object);
// The same for a function whose stored body must be generated.
void CPrec_RecordFunction(ObjectRecord* function);
