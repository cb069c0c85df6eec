// The table of the variables that a function names.
#pragma once

#include "compiler/optimizer/IroUtil.h"

// Builds the table, and links each reference in the linear code to its entry. It also notes the
// uses of locals for IroVars_FindUninitialized, which must come before the code changes. When the
// linearizer has entered the references, it adds those of the exception actions alone.
void IroUtil_CollectVars();
// Whether the object is one that the table holds.
inline bool IroVars_IsVariable(const ObjectRecord* object) {
  switch (object->dataKind) {
    case DataKind::Local:
    case DataKind::Data:
    case DataKind::HeldData:
    case DataKind::Absolute:
    case DataKind::TocData: return true;
    default: return false;
  }
}
// A new entry, for an object that has none.
IroVar* IroVars_NewVar(ObjectRecord* object);
// The entry of an object that the code refers to, which is made when it is new; null for an
// object that is no variable.
inline IroVar* IroVars_EnterObject(ObjectRecord* object) {
  if (!IroVars_IsVariable(object)) return nullptr;
  IroVar* known = gIro.varOfObject.Find(object);
  return known ? known : IroVars_NewVar(object);
}

// Notes a reference to a local for IroVars_FindUninitialized. Taking the address counts as an
// assignment.
inline void IroVars_NoteLocalUse(const LinearNode* reference) {
  const LinearNode* access = IroUtil_DirectAccessOf(reference);
  gIro.localUses[gIro.localUseCount++] = {reference->block, reference->var->index,
                                          access && IroUtil_IsRead(access)};
}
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
