// While a base is built or destroyed, its virtual bases lie where the most derived class put them,
// so the distances in the base's own virtual table are wrong for them. The run-time library then
// makes a corrected copy of the table, from a plan that says which words hold such a distance:
//
//   plan:          0, size of the table, number of virtual bases, of patches, of headers and of
//                  moved words, size of the base table in words; then those
//   virtual base:  its offset, the part that has a pointer to it, the offset of that pointer
//   patch:         position in the table, thunk (0 for a header), distance, from part, to part
//   header:        position of a part's type information in the table
//   moved word:    a word of the base table that holds the offset of a base, its part
//
// The headers of the copy name a copy of the type information whose base table knows where the
// virtual bases lie, for dynamic_cast. Part 0 is the class without its virtual bases, and these
// follow from 1. Offsets and distances are those of a complete object.

#include <algorithm>

#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CRTTI.h"
#include "compiler/frontend/classes/Overriders.h"
#include "compiler/frontend/classes/WordWriter.h"
#include "compiler/frontend/declarations/CParser.h"

namespace {

constexpr int32_t kHeadWords = 7;
constexpr int32_t kVirtualBaseWords = 3;
constexpr int32_t kPatchWords = 5;
constexpr int32_t kMovedWordWords = 2;

class DisplacementPlan {
 public:
  explicit DisplacementPlan(ClassType* cls) : cls_(cls) {
    for (const VirtualBase* entry = cls->virtualBases; entry; entry = entry->next)
      bases_.push_back({entry->offset});
    positions_.resize(cls->vtable->size);
    ForEachSubobject(cls, [&](const Subobject& subobject, const VirtualBase* holder) {
      NotePointers(subobject, holder);
      if (holder && subobject.cls->vtable && HasTypeInfoHeader(cls))
        AddPatch({subobject.vtableOffset + kWordSize, -subobject.offset, PartOf(holder), 0});
    });
    for (const FinalOverrider& entry : CClass_FindFinalOverriders(cls)) {
      if (entry.CrossesVirtualBase() && !entry.IsPure()) AddSlot(entry);
    }
    if (HasTypeInfoHeader(cls)) NoteTypeInfo();
  }

  bool IsEmpty() const { return patches_.empty() && moved_.empty(); }

  int32_t Size() const {
    return (kHeadWords + bases_.size() * kVirtualBaseWords + patches_.size() * kPatchWords +
            headers_.size() + moved_.size() * kMovedWordWords) *
           kWordSize;
  }

  void Define(ObjectRecord* object) const {
    WordWriter data;
    data.Words({0, cls_->vtable->size, int32_t(bases_.size()), int32_t(patches_.size()),
                int32_t(headers_.size()), int32_t(moved_.size()), baseTableWords_});
    for (const Base& base : bases_) data.Words({base.offset, base.pointerPart, base.pointerOffset});
    for (const Patch& patch : patches_) {
      data.Word(patch.position);
      data.Address(patch.target ? CClass_NewTableThunk(patch.target, patch.vptrOffset, patch.lookup)
                                : nullptr);
      data.Words({patch.distance, patch.fromPart, patch.toPart});
    }
    for (const int32_t position : headers_) data.Word(position);
    for (const MovedBaseWord& moved : moved_) data.Words({moved.word, moved.part});
    data.Define(object);
  }

 private:
  struct Base {
    int32_t offset;
    int32_t pointerPart = INT32_MAX;
    int32_t pointerOffset = 0;
  };

  struct Patch {
    int32_t position, distance, fromPart, toPart;
    // For a slot: what its thunk calls, and where it finds the table pointer and the distance.
    ObjectRecord* target = nullptr;
    int32_t vptrOffset = 0;
    int32_t lookup = 0;
  };

  int32_t PartOf(const VirtualBase* holder) const {
    int32_t part = 1;
    for (const VirtualBase* entry = cls_->virtualBases; entry; entry = entry->next, ++part) {
      if (entry == holder) return part;
    }
    return 0;
  }

  void NotePointers(const Subobject& subobject, const VirtualBase* holder) {
    for (const BaseClass* entry = subobject.cls->bases; entry; entry = entry->next) {
      if (!entry->isVirtual) continue;
      Base& base = bases_[PartOf(FindVirtualBase(cls_, entry->base)) - 1];
      if (PartOf(holder) < base.pointerPart)
        base = {base.offset, PartOf(holder), subobject.offset + entry->offset};
    }
  }

  // A class shares its header and its slots with its primary base.
  void AddPatch(const Patch& patch) {
    if (!positions_[patch.position]) patches_.push_back(patch);
    positions_[patch.position] = true;
  }

  // Where the headers name the type information, and what in its base table moves.
  void NoteTypeInfo() {
    ForEachSubobject(cls_, [&](const Subobject& subobject, const VirtualBase*) {
      if (subobject.cls->vtable && !std::ranges::count(headers_, subobject.vtableOffset))
        headers_.push_back(subobject.vtableOffset);
    });
    baseTableWords_ = CRTTI_LayOutBaseTable(cls_, moved_);
  }

  void AddSlot(const FinalOverrider& entry) {
    const auto& [function, subobject, holder] = entry.original;
    AddPatch({.position = entry.SlotPosition(cls_),
              .distance = entry.Distance(),
              .fromPart = PartOf(holder),
              .toPart = PartOf(entry.overrider.holder),
              .target = CABI_GetSlotFunction(entry.overrider.function),
              .vptrOffset = subobject.cls->vtable->vptrOffset,
              .lookup = function->Function()->vtableOffset + cls_->vtable->size});
  }

  ClassType* cls_;
  std::vector<Base> bases_;
  std::vector<Patch> patches_;
  std::vector<bool> positions_;
  std::vector<int32_t> headers_;
  std::vector<MovedBaseWord> moved_;
  int32_t baseTableWords_ = 0;
};

}  // namespace

ObjectRecord* CClass_NewDisplacementPlan(ClassType* cls) {
  if (!HasConstructorFlag(cls)) return nullptr;
  const DisplacementPlan plan(cls);
  if (plan.IsEmpty()) return nullptr;
  ObjectRecord* object = CInit_NewAnonymousObject(CDecl_NewStructType(plan.Size(), kWordSize));
  CParser_AddVTableCandidate(object, cls);
  return object;
}

void CClass_EmitDisplacementPlan(ObjectRecord* plan, ClassType* cls) {
  DisplacementPlan(cls).Define(plan);
}
