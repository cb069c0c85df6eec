// The type records of the unit's ".debug$T".
#pragma once

#include <cstdint>

struct CoffSection;
struct TypeRecord;

// Forgets the previous unit's types; those of this one go to `section`.
void CodeView_BeginTypes(CoffSection* section);
// The index of a type, whose records are written when it is first asked for.
uint32_t CodeView_TypeIndex(const TypeRecord* type);
