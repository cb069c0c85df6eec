// The type records of an object's symbolics block.
#pragma once

#include <cstdint>
#include <span>

struct NameEntry;
struct TypeRecord;

// Starts a unit with no type records.
void SYMObjTypes_Init();
// The type index of a named variable, argument or member; writes the records that it needs.
int32_t SYMObjTypes_GetTypeIndex(NameEntry* name, TypeRecord* type);
// The type index of a type, without guessing from the name whether an array is a string.
int32_t SYMObjTypes_TypeIndexOfType(NameEntry* name, TypeRecord* type);
// Writes the structures and classes that were referred to and have since become complete.
void SYMObjTypes_FlushPending();
// The number of type indexes given out.
int32_t SYMObjTypes_RecordCount();
// How many generated or missing names the records refer to.
int32_t SYMObjTypes_UnnamedCount();
// The records written so far.
std::span<const uint8_t> SYMObjTypes_Records();
