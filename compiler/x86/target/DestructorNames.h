// The names under which the x86's destructor variants are bound.
#pragma once

#include "compiler/frontend/target/ClassAbi.h"

struct NameEntry;

// "?1", "?_D", "?_E" or "?_G".
NameEntry* CMangler_DestructorVariantName(DestructorVariant variant);
