// Type-information objects. Each unit has its own for every type that it asks about:
//
//   type information:  name, base table (or 0)
//   base table:        {type information, offset} for each base that any caller may reach, then
//                      {type information, offset | kGroupMark, count} and `count` plain entries for
//                      each other base, with what can be reached from inside it, then 0
//
// A class with non-public bases ends its table with a group for itself, which lists those bases: a
// cast that starts from one of them must not get out.

#include "compiler/frontend/classes/CRTTI.h"

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/classes/WordWriter.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

constexpr int32_t kTypeInfoSize = 2 * kWordSize;
constexpr uint32_t kGroupMark = 0x80000000;

struct BaseAt {
  ClassType* cls;
  int32_t offset;
  int32_t part;  // The virtual base that holds it, numbered from 1; 0 for none.

  bool operator==(const BaseAt&) const = default;
};

struct BaseEntry {
  BaseAt place;
  bool isPublic;
  bool isAmbiguous = false;

  bool IsPlain() const { return isPublic && !isAmbiguous; }
};

class BaseTableBuilder {
 public:
  // Without `describe`, only the layout of the table counts, and no type information is made.
  BaseTableBuilder(ClassType* cls, bool describe) : root_(cls), describe_(describe) {
    CollectBases({cls, 0, 0}, true);
  }

  // Null when there is nothing to list.
  ObjectRecord* Build(ObjectRecord* ownInfo) {
    if (!Write(ownInfo)) return nullptr;
    ObjectRecord* table = CInit_NewAnonymousObject(CDecl_NewStructType(data_.Size(), kWordSize));
    data_.Define(table);
    return table;
  }

  // The words of the table, and those that hold the offset of a base inside a virtual base.
  int32_t LayOut(std::vector<MovedBaseWord>& moved) {
    Write(nullptr);
    moved = std::move(moved_);
    return data_.Size() / kWordSize;
  }

 private:
  // False when there is nothing to list.
  bool Write(ObjectRecord* ownInfo) {
    for (const BaseEntry& entry : std::views::reverse(entries_)) {
      if (entry.IsPlain()) WriteEntry(entry.place);
    }
    for (const BaseEntry& entry : std::views::reverse(entries_)) {
      if (!entry.IsPlain()) WriteReachable(entry);
    }
    WriteHiddenBases(ownInfo);
    if (data_.Size() == 0) return false;
    data_.Word(0);
    return true;
  }

  BaseAt Locate(const BaseAt& derived, const BaseClass* step) const {
    if (!step->isVirtual) return {step->base, derived.offset + step->offset, derived.part};
    return {step->base, CClass_GetVirtualBaseOffset(root_, step->base), PartOf(step->base)};
  }

  int32_t PartOf(const ClassType* virtualBase) const {
    int32_t part = 1;
    for (const VirtualBase* entry = root_->virtualBases; entry; entry = entry->next, ++part) {
      if (entry->base == virtualBase) return part;
    }
    CError_InternalError();
  }

  // False when the base is known already, with at least this much access.
  bool NoteBase(const BaseAt& place, bool isPublic) {
    auto known = std::ranges::find(entries_, place, &BaseEntry::place);
    if (known != entries_.end()) return isPublic && !std::exchange(known->isPublic, true);
    BaseEntry entry = {place, isPublic};
    for (BaseEntry& other : entries_) {
      if (other.place.cls == place.cls) other.isAmbiguous = entry.isAmbiguous = true;
    }
    entries_.push_back(entry);
    return true;
  }

  void CollectBases(const BaseAt& derived, bool isPublic) {
    for (const BaseClass* step = derived.cls->bases; step; step = step->next) {
      const BaseAt base = Locate(derived, step);
      const bool isPublicBase = isPublic && step->access == Access::Public;
      if (NoteBase(base, isPublicBase)) CollectBases(base, isPublicBase);
    }
  }

  void CollectReachable(const BaseAt& from, bool withVirtual, std::vector<BaseAt>& reached) const {
    for (const BaseClass* step = from.cls->bases; step; step = step->next) {
      if (step->access != Access::Public || (step->isVirtual && !withVirtual)) continue;
      const BaseAt base = Locate(from, step);
      if (std::ranges::find(reached, base) != reached.end()) continue;
      reached.push_back(base);
      CollectReachable(base, withVirtual, reached);
    }
  }

  ObjectRecord* TypeInfoOf(ClassType* cls) const {
    return describe_ ? CRTTI_GetTypeInfo(cls, 0) : nullptr;
  }

  void WriteOffset(const BaseAt& place, uint32_t mark) {
    if (place.part) moved_.push_back({data_.Size() / kWordSize, place.part});
    data_.Word(place.offset | mark);
  }

  void WriteEntry(const BaseAt& place) {
    data_.Address(TypeInfoOf(place.cls));
    WriteOffset(place, 0);
  }

  void WriteGroup(ObjectRecord* info, const BaseAt& start, const std::vector<BaseAt>& members) {
    data_.Address(info);
    WriteOffset(start, kGroupMark);
    data_.Word(members.size());
    for (const BaseAt& place : members) WriteEntry(place);
  }

  void WriteReachable(const BaseEntry& entry) {
    std::vector<BaseAt> reached;
    CollectReachable(entry.place, !entry.isAmbiguous, reached);
    if (!reached.empty()) WriteGroup(TypeInfoOf(entry.place.cls), entry.place, reached);
  }

  // Only a base with a virtual table can be the operand of a cast.
  void WriteHiddenBases(ObjectRecord* ownInfo) {
    std::vector<BaseAt> hidden;
    for (const BaseEntry& entry : entries_) {
      if (!entry.isPublic && entry.place.cls->vtable) hidden.push_back(entry.place);
    }
    if (!hidden.empty()) WriteGroup(ownInfo, {root_, 0, 0}, hidden);
  }

  ClassType* root_;
  bool describe_;
  std::vector<BaseEntry> entries_;
  std::vector<MovedBaseWord> moved_;
  WordWriter data_;
};

bool InUnnamedNameSpace(const ClassType* cls) {
  for (const NameSpace* scope = cls->members; scope; scope = scope->enclosing) {
    if (scope->isUnnamed) return true;
  }
  return false;
}

// Types are compared by name, and only its member scope tells a local class from its namesakes,
// and only the unit's tag a class of an unnamed name space from those of other units.
std::string LocalClassMark(const TypeRecord* type) {
  while (IsPointer(type = StripArrays(type))) type = type->As<PointerType>()->target;
  const auto* cls = type->TryAs<ClassType>();
  if (!cls) return "";
  if (InUnnamedNameSpace(cls)) return " (" + std::string(CParser_GetUnitTag()) + ")";
  if (cls->templateInfo || cls->members->name == cls->name) return "";
  return " (" + std::string(cls->members->name->Text()) + ")";
}

ObjectRecord* MakeNameObject(const TypeRecord* type, Qualifiers qualifiers) {
  const std::string name = std::string(CError_GetTypeName(type, qualifiers)) + LocalClassMark(type);
  return CInit_NewStringObject(permanentPool.CopyText(name), name.size() + 1, false);
}

ObjectRecord* MakeTypeInfo(NameEntry* name, TypeRecord* type, Qualifiers qualifiers) {
  ObjectRecord* info = CInit_NewAnonymousObject(CDecl_NewStructType(kTypeInfoSize, kWordSize));
  info->name = info->linkName = name;
  CScope_AddGlobalObject(info);

  WordWriter data;
  data.Address(MakeNameObject(type, qualifiers));
  data.Address(IsClass(type) ? BaseTableBuilder(type->As<ClassType>(), true).Build(info) : nullptr);
  data.Define(info);
  return info;
}

}  // namespace

ObjectRecord* CRTTI_GetTypeInfo(TypeRecord* type, uint32_t qualifiers) {
  if (const auto* pointer = type->TryAs<PointerType>()) {
    if (pointer->qualifiers & kQualCV) type = CDecl_NewPointerType(pointer->target);
  } else {
    qualifiers = 0;
  }
  if (auto* cls = type->TryAs<ClassType>()) {
    CTemplate_CompleteClassType(cls);
    if (!cls->IsComplete()) CError_Error(ErrorCode::IncompleteType, cls);
  }

  // A mangler may encode an array as a pointer.
  NameEntry* name = IsArray(type) ? CParser_GetUniqueName() : CMangler_RTTIName(type, qualifiers);
  const ObjectList* known = CScope_FindObjectList(gGlobalNameSpace, name);
  if (known && known->object->Is<ObjectRecord>()) return known->object->As<ObjectRecord>();
  return MakeTypeInfo(name, type, qualifiers);
}

DataRelocation* CRTTI_AddVTableHeaders(ClassType* cls, uint8_t* table,
                                       DataRelocation* relocations) {
  ObjectRecord* info = CRTTI_GetTypeInfo(cls, 0);
  std::vector<bool> written(cls->vtable->size);  // a class shares its header with its primary base
  ForEachSubobject(cls, [&](const Subobject& part, const VirtualBase*) {
    if (!part.cls->vtable || written[part.vtableOffset]) return;
    written[part.vtableOffset] = true;
    relocations = CInit_NewRelocation(relocations, info, part.vtableOffset);
    CMachine_WriteIntConst(&TypeLong, -part.offset, table + part.vtableOffset + kWordSize);
  });
  return relocations;
}

int32_t CRTTI_LayOutBaseTable(ClassType* cls, std::vector<MovedBaseWord>& moved) {
  return BaseTableBuilder(cls, false).LayOut(moved);
}
