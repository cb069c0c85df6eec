// Small queries and walks over a class that the modules of this folder and the class ABIs share.
#pragma once

#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"

inline bool HasVirtualBases(const ClassType* cls) { return cls->flags & kClassHasVirtualBases; }

// Whether the constructors of the class are told if they build a complete object.
inline bool HasConstructorFlag(const ClassType* cls) { return HasVirtualBases(cls) && !cls->som; }

// Whether each part of the class's table starts with the two type-information words.
inline bool HasTypeInfoHeader(const ClassType* cls) {
  return !(cls->flags & (kClassObjC | kClassNoTypeInfo));
}

// The class of a member or of its array elements, or null.
inline ClassType* ElementClass(TypeRecord* type) { return StripArrays(type)->TryAs<ClassType>(); }

// The first argument of a constructor that the program writes.
inline FunctionArgument* FirstExplicitArgument(const FunctionType* constructor) {
  FunctionArgument* afterThis = constructor->args->next;
  return HasConstructorFlag(constructor->cls) ? afterThis->next : afterThis;
}

// The entry of a direct base, or null.
inline BaseClass* FindDirectBase(const ClassType* derived, const ClassType* base) {
  BaseClass* entry = derived->bases;
  while (entry && entry->base != base) entry = entry->next;
  return entry;
}

// The entry of a direct or indirect virtual base, or null.
inline VirtualBase* FindVirtualBase(const ClassType* derived, const ClassType* base) {
  VirtualBase* entry = derived->virtualBases;
  while (entry && entry->base != base) entry = entry->next;
  return entry;
}

// The first function of a list that `matches(ObjectRecord*)` accepts, or null.
template <typename Predicate>
ObjectRecord* FindFunction(const ObjectList* list, Predicate&& matches) {
  for (; list; list = list->next) {
    ObjectRecord* function = list->object->TryAs<ObjectRecord>();
    if (function && IsFunction(function->type) && matches(function)) return function;
  }
  return nullptr;
}

// A class and where it lies, in an object and in that object's virtual table.
struct Subobject {
  ClassType* cls;
  int32_t offset;
  int32_t vtableOffset;

  Subobject Base(const BaseClass* entry) const {
    return {entry->base, offset + entry->offset, vtableOffset + entry->vtableOffset};
  }
};

// Visits a subobject and then, depth first, those that it holds without a virtual step.
template <typename Visitor>
void ForEachNonVirtualSubobject(const Subobject& start, Visitor&& visit) {
  visit(start);
  for (const BaseClass* entry = start.cls->bases; entry; entry = entry->next) {
    if (!entry->isVirtual) ForEachNonVirtualSubobject(start.Base(entry), visit);
  }
}

// Calls `visit(const Subobject&, const VirtualBase*)` once for each subobject of a complete object.
// The second argument is the virtual base that holds the subobject, or null.
template <typename Visitor>
void ForEachSubobject(ClassType* cls, Visitor&& visit) {
  const VirtualBase* holder = nullptr;
  auto visitHeld = [&](const Subobject& subobject) { visit(subobject, holder); };
  ForEachNonVirtualSubobject({cls, 0, 0}, visitHeld);
  for (holder = cls->virtualBases; holder; holder = holder->next)
    ForEachNonVirtualSubobject({holder->base, holder->offset, holder->vtableOffset}, visitHeld);
}

// Visits the virtual functions that the class declares. The variants that an ABI adds to a
// destructor share its slot, and are left out.
template <typename Visitor>
void ForEachVirtualFunction(const ClassType* cls, Visitor&& visit) {
  ObjectIterator members;
  CScope_InitObjectIterator(&members, cls->members);
  while (ObjectRecord* member = CScope_NextObject(&members)) {
    if (member->dataKind == DataKind::VirtualFunction &&
        !(member->Function()->flags & kFuncDestructorVariant))
      visit(member);
  }
}
