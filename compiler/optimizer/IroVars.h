// The table of the variables that a function names.
#pragma once

#include "compiler/optimizer/IroUtil.h"

// Builds the table, and links each reference in the linear code to its entry. It also lists the
// uses of locals for IroVars_FindUninitialized, which must come before the code changes. When the
// linearizer has entered the references, it adds those of the exception actions alone; then the
// rebuild notes the uses, or the walk that annotates the trees has listed them.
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

// The warning of locals that are read where no path from the entry has assigned them. It looks
// at the code as it was linearized: each block's sets hold the locals that it reads and those that
// it assigns, in any order, and the assignments are then spread along the edges.

// Makes the sets, unless the function has no locals or the sets would be too large, once the table
// of variables is complete; returns whether it did.
bool IroVars_BeginUninitializedCheck();
// Notes a reference to a local in the sets of its block. Taking the address counts as an
// assignment.
inline void IroVars_NoteLocalUse(const LinearNode* reference) {
  // A local never lies at a fixed address, and an access of the type that was last found plain
  // covers it exactly: such an access is direct without a look at the object and its type.
  const LinearNode* access = reference->consumer;
  if (!access || !access->Is(EINDIRECT) || access->type != reference->var->plainAccessType)
    access = IroUtil_DirectAccessOf(reference);
  FlowNode* block = reference->block;
  IroBitVect_Set(reference->var->index,
                 access && IroUtil_IsRead(access) ? block->inSet : block->genSet);
}
// Gives the warnings, after the uses have been noted.
void IroVars_FinishUninitializedCheck();
// All three, for the uses that IroUtil_CollectVars or the annotating walk listed.
void IroVars_FindUninitialized();
