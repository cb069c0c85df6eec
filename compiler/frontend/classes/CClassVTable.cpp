// Virtual tables: in which unit a table is defined, what its slots hold, and the thunks that move
// `this` from a base subobject to the overrider's.

#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CRTTI.h"
#include "compiler/frontend/classes/Overriders.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// Decides where virtual tables are made and what they hold. CClass_KeyFunctionDefined and
// CClass_MakeVTableLocal queue a table or list it as a candidate; CClass_EmitVTable then turns the
// final overriders into relocations, with a thunk where `this` must move. Asking for a thunk just
// creates its function object and a record in the shared `thunks` state. CClass_GenerateThunks
// later hands these records to the back end, so it must run after the tables and plans that ask
// for thunks, and CClass_Init must run before them all.
struct ThunkRecord {
  ObjectRecord* thunk;
  ObjectRecord* target;
  ThunkAdjustment adjustment;
};

// `records` keeps the thunks in order of creation for code generation. `byName` lets slots that
// need the same adjustment share a thunk, and `plans` holds one displacement plan for a class.
struct ThunkState {
  std::vector<ThunkRecord> records;
  std::unordered_map<const NameEntry*, ObjectRecord*> byName;
  std::unordered_map<const ClassType*, ObjectRecord*> plans;
} thunks;

ObjectRecord* NewThunk(NameEntry* name, ObjectRecord* target, const ThunkAdjustment& adjustment) {
  // The thunk refers to its target, so the target counts as used even if nothing else in the unit
  // names it.
  CInline_MarkObjectUsed(target);
  // The thunk is this unit's own code, even when its target is imported.
  FunctionType* type = CDecl_CopyFunctionType(target->Function());
  type->flags &= ~(kFuncDllImport | kFuncDllExport);
  ObjectRecord* thunk = CParser_NewGlobalFunctionObject();
  thunk->name = thunk->linkName = name;
  thunk->type = type;
  thunks.records.push_back({thunk, target, adjustment});
  return thunk;
}

// While a base is under construction, its virtual bases lie where the most derived class put them.
// The word behind the virtual base says how far that is from where the base's own table expects it.
int32_t DisplacementOffset(const ClassType* cls, const FinalOverrider& entry) {
  if (!(cls->flags & kClassVBaseCtorOffsets) || !entry.CrossesVirtualBase())
    return ThunkAdjustment::kNone;
  const VirtualBase* vbase = entry.original.holder;
  // The result is counted from the subobject that `this` points to on entry. With the virtual base
  // at 16, the word 12 bytes into it and the subobject at 20, it is 16 + 12 - 20 = 8.
  const int32_t offset = vbase->offset + CABI_GetVirtualBaseDisplacementOffset(vbase->base) -
                         entry.original.subobject.offset;
  CError_Assert(offset > 0);
  return offset;
}

// A distance of zero means that the overrider expects the same `this` as the caller passes, so the
// slot holds the function itself.
ObjectRecord* SlotContents(const ClassType* cls, const FinalOverrider& entry) {
  ObjectRecord* function = CABI_GetSlotFunction(entry.overrider.function);
  const int32_t delta = entry.Distance();
  return delta ? CClass_GetThunk(function, delta, DisplacementOffset(cls, entry)) : function;
}

DataRelocation* FillSlots(ClassType* cls) {
  DataRelocation* relocations = nullptr;
  std::vector<bool> filled(cls->vtable->size);
  for (const FinalOverrider& entry : CClass_FindFinalOverriders(cls)) {
    // The error does not stop the loop, so the other slots are still filled and checked.
    if (entry.conflict) {
      CError_Error(ErrorCode::MoreThanOneFinalOverrider, cls, entry.original.function,
                   entry.overrider.function, entry.conflict);
    }
    const int32_t slot = entry.SlotPosition(cls);
    CError_Assert(slot >= 0 && slot < cls->vtable->size);
    // Several entries can share a slot, and the first one that is not pure gets it. A pure
    // function adds no relocation and leaves the slot open for a later entry.
    if (filled[slot] || entry.IsPure()) continue;
    filled[slot] = true;
    relocations = CInit_NewRelocation(relocations, SlotContents(cls, entry), slot);
  }
  return relocations;
}

void QueueVTable(ClassType* cls) {
  if (!gContext.precompiling) CParser_QueueVTable(cls);
}

}  // namespace

void CClass_Init() {
  thunks = {};
  CClass_ResetBasePath();
}

void CClass_EmitVTable(ClassType* cls) {
  // This comes before any use of `cls->vtable`: a SOM class gets its metadata instead of a table.
  if (cls->som) return CSOM_EmitClassMetadata(cls);
  const VTableRecord* table = cls->vtable;
  CError_Assert(table->vtable->type->size == table->size);
  if (table->vtable->useFlags & kUseEmitted) return;

  uint8_t* bytes = functionPool.NewArray<uint8_t>(table->size);
  DataRelocation* relocations = FillSlots(cls);
  // The headers go into the same bytes and extend the list that FillSlots has built.
  if (gOptions.RTTI && HasTypeInfoHeader(cls))
    relocations = CRTTI_AddVTableHeaders(cls, bytes, relocations);
  CInit_DeclareData(table->vtable, bytes, relocations);
}

// Without a key function no single unit owns the table, so a unit makes its own copy, which may be
// defined more than once. An imported table stays as it is. A table that is already needed is
// queued now, and another becomes a candidate.
void CClass_MakeVTableLocal(ClassType* cls) {
  ObjectRecord* table = cls->vtable ? cls->vtable->vtable : nullptr;
  if (!table || (table->qualifiers & kQualDllImport)) return;
  table->storage = StorageClass::Static;
  table->qualifiers |= kQualMultiplyDefinable;
  if (table->useFlags & kUseNeeded)
    QueueVTable(cls);
  else
    CParser_AddVTableCandidate(table, cls);
}

void CClass_KeyFunctionDefined(ObjectRecord* function, ClassType* cls) {
  if (!cls->hasKeyFunction || !(function->Function()->flags & kFuncKey)) return;
  // A key function that is not inline places the table in this unit. After `inline void A::f() {}`
  // outside the class, no unit is marked out by `A::f`, so the table becomes local.
  if (!(function->qualifiers & kQualInline)) return QueueVTable(cls);
  if (cls->som) CError_Error(ErrorCode::SomNeedsNonInlineFunction);
  // Clearing this also makes a later call for the class return at the first test.
  cls->hasKeyFunction = false;
  CClass_MakeVTableLocal(cls);
}

ObjectRecord* CClass_GetThunk(ObjectRecord* target, int32_t delta, int32_t displacementOffset) {
  NameEntry* name = CMangler_ThunkName(target, delta, 0, displacementOffset);
  // A new name gets a null entry here, which the assignment below fills through the reference.
  ObjectRecord*& thunk = thunks.byName[name];
  if (thunk) return thunk;
  thunk = NewThunk(name, target, {.delta = delta, .wordOffset = displacementOffset});
  thunk->storage = StorageClass::Extern;
  // Another unit may make the same thunk under the same mangled name, so copies must be allowed.
  thunk->qualifiers = kQualMultiplyDefinable;
  return thunk;
}

// The name is unique and is not entered in `byName`, so each call makes a new thunk, private to
// this unit.
ObjectRecord* CClass_NewTableThunk(ObjectRecord* target, int32_t vptrOffset, int32_t lookup) {
  ObjectRecord* thunk = NewThunk(CParser_GetUniqueNameWithPrefix("__thunk"), target,
                                 {.vptrOffset = vptrOffset, .wordOffset = lookup});
  thunk->storage = StorageClass::Static;
  return thunk;
}

ObjectRecord* CClass_GetDisplacementPlan(ClassType* cls) {
  const auto [entry, isNew] = thunks.plans.try_emplace(cls);
  return isNew ? entry->second = CClass_NewDisplacementPlan(cls) : entry->second;
}

// After an error no thunk code is generated, although the records remain until CClass_Init.
void CClass_GenerateThunks() {
  if (gErrors.errorsOccurred) return;
  for (const ThunkRecord& record : thunks.records) {
    record.thunk->useFlags |= kUseEmitted;
    BackEnd_GenerateThunk(record.thunk, record.target, record.adjustment);
  }
}
