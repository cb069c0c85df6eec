// Class layout. The target's class ABI decides what comes before the data members; the members,
// the virtual bases and the inside of the virtual table are placed alike on all targets.

#include <algorithm>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CABISteps.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

constexpr int32_t kSlotSize = kPointerSize;
constexpr int kVTableAlignment = 4;

// Makes room for `size` bytes that are aligned for `type`, and returns their offset.
int32_t Place(ClassType* cls, TypeRecord* type, int32_t size) {
  const int64_t offset = int64_t{cls->size} + CMachine_AlignmentPadding(type, cls->size);
  if (offset + size > kMaxTypeSize) {
    CError_Error(ErrorCode::StructTooLarge);
    return 0;
  }
  cls->size = static_cast<int32_t>(offset + size);
  return static_cast<int32_t>(offset);
}

int32_t NonVirtualBaseSize(const ClassType* base) {
  if (gOptions.vbase_abi_v2) return CABI_GetBaseSize(base);
  int32_t size = base->size;
  for (const VirtualBase* entry = base->virtualBases; entry; entry = entry->next)
    size -= entry->base->size;
  return size;
}

// The room that a virtual base takes in a table.
int32_t VirtualPartSize(const ClassType* vbase) {
  if (!vbase->vtable) return 0;
  return gOptions.vbase_abi_v2 ? CABI_GetOwnVTableSize(vbase) : vbase->vtable->size;
}

// The room that a non-virtual base takes in a table.
int32_t NonVirtualPartSize(const ClassType* base) {
  if (!base->vtable) return 0;
  int32_t size = base->vtable->size;
  for (const VirtualBase* entry = base->virtualBases; entry; entry = entry->next)
    size -= VirtualPartSize(entry->base);
  return size;
}

bool IsHolder(const MemberVar* member) { return member->anonymousAggregate && !member->name; }

void PlaceDataMembers(const ClassLayoutContext* context, ClassType* cls) {
  const int32_t start = cls->size;
  const MemberVar* holder = nullptr;
  CMachine_BeginStructLayout(start);
  for (MemberVar *member = cls->dataMembers, *previous = nullptr; member;
       previous = member, member = member->next) {
    if (member->offset & kTakenOverOffset) {
      member->offset = holder->offset + (member->offset & ~kTakenOverOffset);
      member->anonymousAggregate = previous != holder;
      continue;
    }
    if (cls->classKey == ClassKey::Union) CMachine_BeginStructLayout(start);
    auto* field = member->type->TryAs<BitfieldType>();
    member->offset =
        field ? CMachine_AddBitfieldMember(field) : CMachine_AddStructMember(member->type);
    cls->size = std::max(cls->size, CMachine_GetStructLayoutSize());
    if (IsHolder(member)) holder = member;
    if (member == context->vptrMember && member->name == gNames.vptr)
      cls->vtable->vptrOffset = member->offset;
  }
}

void DropUnnamedMembers(ClassType* cls) {
  for (MemberVar** link = &cls->dataMembers; *link;) {
    if (!(*link)->name || (*link)->name == gNames.noName)
      *link = (*link)->next;
    else
      link = &(*link)->next;
  }
}

void PlaceVirtualBases(ClassType* cls) {
  for (VirtualBase* entry = cls->virtualBases; entry; entry = entry->next) {
    entry->offset = Place(cls, entry->base, CABI_GetBaseSize(entry->base));
    if (!entry->needsDisplacement) continue;
    // Constructors know the word's distance from the start of the base, wherever that lies.
    cls->size = entry->offset + CABI_GetVirtualBaseDisplacementOffset(entry->base) + TypeLong.size;
  }
}

void FinishSize(ClassType* cls) {
  cls->alignment = CMachine_ClassAlignment(cls);
  if (cls->size == 0) {
    cls->size = 1;
    cls->flags |= kClassEmpty;
  } else {
    cls->size += CABI_AlignmentPadding(cls, cls->size);
  }
}

// Replaces the index of each virtual function by its slot. Returns the new size of the table.
int32_t AssignSlots(const ClassLayoutContext* context, const ClassType* cls, int32_t size) {
  std::vector<ObjectRecord*> functions;
  ForEachVirtualFunction(cls, [&](ObjectRecord* function) { functions.push_back(function); });
  std::ranges::sort(functions, {}, [](const ObjectRecord* function) {
    return function->Function()->vtableOffset;
  });
  CError_Assert(gErrors.errorsOccurred || std::ssize(functions) == context->virtualFunctionCount);

  for (ObjectRecord* function : functions) {
    int32_t& slot = function->Function()->vtableOffset;
    if (const ObjectRecord* overridden = CABI_FindBaseVirtualFunction(cls, function)) {
      slot = overridden->Function()->vtableOffset;
    } else {
      slot = size - CABI_GetVTableAddressOffset(cls);
      size += kSlotSize;
    }
  }
  return size;
}

ObjectRecord* NewVTableObject(ClassType* cls, int32_t size) {
  ObjectRecord* table = CParser_NewGlobalDataObject();
  CABI_SetLinkageFlags(table, cls);
  table->name = CMangler_VTableName(cls);
  table->type = CDecl_NewStructType(size, kVTableAlignment);
  if (table->qualifiers & kQualDllImport) {
    table->storage = StorageClass::Extern;
  } else if (!cls->hasKeyFunction) {
    table->storage = StorageClass::Static;
    table->qualifiers |= kQualMultiplyDefinable;
  }
  CParser_UpdateObject(table, nullptr);
  return table;
}

}  // namespace

void CABI_LayoutClass(ClassLayoutContext* context, ClassType* cls) {
  ScopedValue mode(gOptions.alignMode, cls->som ? AlignMode::Power : gOptions.alignMode);
  ScopedValue enclosingLayout(gStructLayout, StructLayoutCursor{});
  cls->size = 0;
  if (!cls->som) CABI_LayoutBasesAndVTable(context, cls);
  PlaceDataMembers(context, cls);
  DropUnnamedMembers(cls);
  if (!cls->som) PlaceVirtualBases(cls);
  FinishSize(cls);
  cls->flags |= kClassComplete;
}

void CABI_PlaceBase(ClassType* cls, BaseClass* entry) {
  const bool isEmpty = entry->base->flags & kClassEmpty;
  entry->offset = isEmpty ? cls->size : Place(cls, entry->base, NonVirtualBaseSize(entry->base));
}

void CABI_PlaceVirtualBasePointers(ClassType* cls) {
  for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (entry->isVirtual) entry->offset = Place(cls, &TypeVoidPtr, kPointerSize);
  }
}

void CABI_NewVTableRecord(ClassLayoutContext* context, ClassType* cls) {
  cls->vtable = permanentPool.New<VTableRecord>();
  context->needsVTable = true;
  context->vptrMember = nullptr;
  for (MemberVar* member = cls->dataMembers; member; member = member->next)
    context->vptrMember = member;
}

bool CABI_ReuseBaseVTablePointer(ClassType* cls) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (entry->isVirtual || !entry->base->vtable || entry->offset != 0) continue;
    cls->vtable->vptrOffset = entry->base->vtable->vptrOffset;
    return true;
  }
  return false;
}

int32_t CABI_GetVTableHeaderSize(const ClassType* cls) {
  return HasTypeInfoHeader(cls) ? 2 * kSlotSize : kSlotSize;
}

void CABI_LayoutVTable(const ClassLayoutContext* context, ClassType* cls, bool sharesPointer) {
  CError_Assert(!gOptions.old_vtable);
  int32_t size = sharesPointer ? 0 : CABI_GetVTableHeaderSize(cls);
  for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (entry->isVirtual || !entry->base->vtable) continue;
    entry->vtableOffset = size;
    size += NonVirtualPartSize(entry->base);
  }
  size = AssignSlots(context, cls, size);
  for (VirtualBase* entry = cls->virtualBases; entry; entry = entry->next) {
    entry->vtableOffset = size;
    size += VirtualPartSize(entry->base);
  }
  cls->vtable->vtable = NewVTableObject(cls, size);
  cls->vtable->owner = cls;
  cls->vtable->size = size;
}

int32_t CABI_GetBaseSize(const ClassType* cls) {
  return gOptions.vbase_abi_v2 && cls->virtualBases ? cls->virtualBases->offset : cls->size;
}

int32_t CABI_GetOwnVTableSize(const ClassType* cls) {
  // The parts of the virtual bases come last.
  return cls->virtualBases ? cls->virtualBases->vtableOffset : cls->vtable->size;
}

ObjectRecord* CABI_FindBaseVirtualFunction(const ClassType* cls, const ObjectRecord* function) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (entry->isVirtual || !entry->base->vtable || entry->offset || entry->vtableOffset) continue;
    ObjectRecord* found = CClass_FindMatchingVirtual(entry->base, function);
    return found ? found : CABI_FindBaseVirtualFunction(entry->base, function);
  }
  return nullptr;
}

int32_t CABI_GetVirtualBaseDisplacementOffset(const ClassType* vbase) {
  const int32_t size = CABI_GetBaseSize(vbase);
  return size + CABI_AlignmentPadding(&TypeLong, size);
}

int32_t CABI_AlignmentPadding(TypeRecord* type, int32_t offset) {
  const int alignment = CMachine_TypeAlignment(type);
  return alignment <= 1 ? 0 : (alignment - offset % alignment) % alignment;
}

TypeRecord* CABI_GetSizeType() { return &TypeULong; }

void CABI_AddConstructorArguments(FunctionType* type, const ClassType* cls) {
  if (HasConstructorFlag(cls)) CDecl_PrependArgument(type, &TypeShort);
}
