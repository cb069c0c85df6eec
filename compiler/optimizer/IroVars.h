// The table of the variables that a function names.
#pragma once

#include "compiler/optimizer/IroUtil.h"

// Builds the table, and links each reference in the linear code to its entry. It also notes the
// uses of locals for IroVars_FindUninitialized, which must come before the code changes.
void IroUtil_CollectVars();
// Finds anew which variables are addressed or volatile, after passes have changed the code.
void IroUtil_UpdateAddressed();
// The entry of an object, or null.
IroVar* IroUtil_FindVar(const ObjectRecord* object);
// A new temporary of the function, with its entry.
IroVar* IroVars_NewTemp(TypeRecord* type);

// An empty set of variables.
IroBitVect* IroVars_NewSet();
// Unknown memory and every variable that a call or a store through a pointer may change.
IroBitVect* IroVars_NewAliasedSet();

// The variable that an assignment writes, wholly or in part; null for a store through a pointer.
inline IroVar* IroVars_GetAssignedVar(const LinearNode* assignment) {
  return IroUtil_AccessedVar(assignment->left);
}

// Warns of each local that is read where no path from the entry has assigned it.
void IroVars_FindUninitialized();
