// Type-information objects. Each unit has its own for every type that it asks about:
//
//   type information:  name, base table (or 0)
//   base table:        {type information, offset} for each base that any caller may reach, then
//                      {type information, offset | kGroupMark, count} and `count` plain entries for
//                      each other base, with what can be reached from inside it, then 0

#include "compiler/frontend/classes/CRTTI.h"

#include <algorithm>
#include <ranges>
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

constexpr int32_t kWordSize = 4;
constexpr int32_t kTypeInfoSize = 2 * kWordSize;
constexpr uint32_t kGroupMark = 0x80000000;

// The data of an object, as a growing sequence of words.
class WordWriter {
 public:
  void Word(uint32_t value) {
    bytes_.resize(bytes_.size() + kWordSize);
    CMachine_WriteIntConst(&TypeULong, value, &bytes_[bytes_.size() - kWordSize]);
  }

  // The address of an object, which may be null.
  void Address(ObjectRecord* object) {
    if (object) relocations_ = CInit_NewRelocation(relocations_, object, Size());
    Word(0);
  }

  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  void Define(ObjectRecord* object) const {
    CInit_DeclareData(object, bytes_.data(), relocations_);
  }

 private:
  std::vector<uint8_t> bytes_;
  DataRelocation* relocations_ = nullptr;
};

struct BaseAt {
  ClassType* cls;
  int32_t offset;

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
  explicit BaseTableBuilder(ClassType* cls) : root_(cls) { CollectBases({cls, 0}, true); }

  // Null when there is nothing to list.
  ObjectRecord* Build() {
    for (const BaseEntry& entry : std::views::reverse(entries_)) {
      if (entry.IsPlain()) WriteEntry(entry.place);
    }
    for (const BaseEntry& entry : std::views::reverse(entries_)) {
      if (!entry.IsPlain()) WriteGroup(entry);
    }
    if (data_.Size() == 0) return nullptr;
    data_.Word(0);
    ObjectRecord* table = CInit_NewAnonymousObject(CDecl_NewStructType(data_.Size(), kWordSize));
    data_.Define(table);
    return table;
  }

 private:
  BaseAt Locate(const BaseAt& derived, const BaseClass* step) const {
    return {step->base, step->isVirtual ? CClass_GetVirtualBaseOffset(root_, step->base)
                                        : derived.offset + step->offset};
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

  void WriteEntry(const BaseAt& place, uint32_t mark = 0) {
    data_.Address(CRTTI_GetTypeInfo(place.cls, 0));
    data_.Word(place.offset | mark);
  }

  void WriteGroup(const BaseEntry& entry) {
    std::vector<BaseAt> reached;
    CollectReachable(entry.place, !entry.isAmbiguous, reached);
    if (reached.empty()) return;
    WriteEntry(entry.place, kGroupMark);
    data_.Word(reached.size());
    for (const BaseAt& place : reached) WriteEntry(place);
  }

  const ClassType* root_;
  std::vector<BaseEntry> entries_;
  WordWriter data_;
};

ObjectRecord* MakeNameObject(const TypeRecord* type, Qualifiers qualifiers) {
  const std::string_view name = CError_GetTypeName(type, qualifiers);
  return CInit_NewStringObject(permanentPool.CopyText(name), name.size() + 1, false);
}

ObjectRecord* MakeTypeInfo(NameEntry* name, TypeRecord* type, Qualifiers qualifiers) {
  WordWriter data;
  data.Address(MakeNameObject(type, qualifiers));
  data.Address(IsClass(type) ? BaseTableBuilder(type->As<ClassType>()).Build() : nullptr);

  ObjectRecord* info = CInit_NewAnonymousObject(CDecl_NewStructType(kTypeInfoSize, kWordSize));
  info->name = name;
  CScope_AddGlobalObject(info);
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

  NameEntry* name = CMangler_RTTIName(type, qualifiers);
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
