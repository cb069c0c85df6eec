// The objects that make up a unit's table of contents. A function points to its transition vector,
// and data or a vector to its entry, through ObjectRecord::backEndData.

#include "compiler/ppc/codegen/TOC.h"

#include <algorithm>
#include <bit>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/RuntimeObjects.h"
#include "compiler/ppc/object/ObjGen.h"
#include "compiler/ppc/selection/ValueClass.h"

namespace {

struct LabelConstant {
  ObjectRecord* object;
  CodeLabel* label;
};

struct JumpTable {
  ObjectRecord* object;
  std::span<PCodeLabel*> labels;
};

// A floating constant by its kind and its bits. The constants are found among all of the unit's,
// long after the last was touched, so they are hashed: a tree would miss at every level.
struct FloatConstantKey {
  IntegralKind kind;
  // Comparing bits keeps 0.0 and -0.0 apart, and lets a NaN match itself, which a comparison of
  // doubles would not.
  uint64_t bits;
  bool operator==(const FloatConstantKey&) const = default;
};
struct FloatConstantHash {
  size_t operator()(const FloatConstantKey& key) const {
    return std::hash<uint64_t>{}(key.bits) ^ static_cast<size_t>(key.kind);
  }
};

// The members up to `constantByValue` last for the whole unit, while TOC_ResetEntries clears the
// rest. `constants` repeats the objects of the map because it keeps their order of creation, which
// TOC_Write follows backwards.
struct TocState {
  bool transitionVectors = false;
  std::vector<ObjectRecord*> entryTargets;
  std::vector<ObjectRecord*> vectorFunctions;
  std::vector<ObjectRecord*> constants;
  std::unordered_map<FloatConstantKey, ObjectRecord*, FloatConstantHash> constantByValue;

  // Of the current function.
  std::vector<ObjectRecord*> usedEntries;
  std::vector<LabelConstant> labelConstants;
  std::vector<JumpTable> jumpTables;
};
TocState toc;

// A floating type passes whatever its size, so an 8-byte double is small but an 8-byte struct is
// not. Without a type, or with size 0, an object is not small.
bool IsSmall(const TypeRecord* type) {
  return type && (IsFloating(type) || (type->size >= 1 && type->size <= kWordSize));
}

// Section::Default means that no place has been chosen. Once an object is InToc or OutsideToc,
// this test fails and the choice stands.
bool IsUnplacedData(const ObjectRecord* object) {
  return object->dataKind == DataKind::Data && object->section == Section::Default;
}

ObjectRecord* NewObject(DataKind kind, TypeRecord* type, NameEntry* name, NameEntry* linkName) {
  ObjectRecord* object = CParser_NewGlobalDataObject();
  object->dataKind = kind;
  object->type = type;
  object->name = name;
  object->linkName = linkName;
  object->useFlags = kUseNeeded;
  return object;
}

ObjectRecord* NewStatic(DataKind kind, TypeRecord* type, Section section) {
  NameEntry* name = CParser_GetUniqueName();
  ObjectRecord* object = NewObject(kind, type, name, name);
  object->storage = StorageClass::Static;
  object->section = section;
  return object;
}

// Something that stands for `original`, and is as private as that is.
ObjectRecord* NewCompanion(ObjectRecord* original, DataKind kind, TypeRecord* type,
                           NameEntry* linkName) {
  ObjectRecord* companion = NewObject(kind, type, original->name, linkName);
  companion->storage =
      CParser_HasInternalLinkage(original) ? StorageClass::Static : original->storage;
  // Storing the companion here is what lets TOC_GetEntry and TOC_MakeTransitionVector find it
  // again instead of making a second one.
  return original->backEndData = companion;
}

// Calls `write` with each object from the last to the first. The objects of a unit lie all over its
// memory, and each is read once here, so the record a few steps on is fetched meanwhile, with its
// companion and its name a little later, once the record is there to say where they are.
template <typename Writer>
void WriteEachFromLast(const std::vector<ObjectRecord*>& objects, Writer write) {
  constexpr size_t kAhead = 8;
  // The test comes before the decrement, so an empty list is skipped and the last round has i = 0.
  for (size_t i = objects.size(); i--;) {
    if (i >= kAhead) {
      __builtin_prefetch(objects[i - kAhead]);
      __builtin_prefetch(&objects[i - kAhead]->backEndData);
    }
    // At i = 20 this reads record 16, which was prefetched at i = 24, to fetch what it points to.
    // Reading it in the earlier step would wait for the very miss that the prefetch is meant to
    // hide.
    if (i >= kAhead / 2) {
      const ObjectRecord* soon = objects[i - kAhead / 2];
      __builtin_prefetch(soon->backEndData);
      __builtin_prefetch(soon->linkName);
    }
    write(objects[i]);
  }
}

// The function must already have its vector, since `backEndData` is read without a test; those in
// `vectorFunctions` do. kUseReferenced is set on the vector by TOC_AddressedObject, so taking the
// address of an emitted function is enough to have its vector written.
bool TOC_NeedsTransitionVector(ObjectRecord* function) {
  if (!(function->useFlags & kUseEmitted)) return false;
  return !(function->useFlags & kUseInternal) || (function->useFlags & kUseNeeded) ||
         (function->backEndData->useFlags & kUseReferenced) ||
         function->dataKind == DataKind::VirtualFunction ||
         function->name == gSpecialNames.destructor ||
         (toc.transitionVectors && !CParser_HasInternalLinkage(function));
}

}  // namespace

// This also turns the transition vector option off, so TOC_SetTransitionVectors has to come after
// it.
void TOC_Init() { toc = {}; }

void TOC_SetTransitionVectors(bool on) { toc.transitionVectors = on; }

// Each of the three lists is written from its newest object to its oldest, so the order in which
// objects were first requested decides the layout of the output.
void TOC_Write() {
  for (ObjectRecord* constant : toc.constants | std::views::reverse)
    ObjGen_WriteFloatConstant(constant);
  WriteEachFromLast(toc.vectorFunctions, [](ObjectRecord* function) {
    if (TOC_NeedsTransitionVector(function))
      ObjGen_WriteTransitionVector(function->backEndData, function);
  });
  WriteEachFromLast(toc.entryTargets, [](ObjectRecord* target) {
    ObjGen_WriteTocEntry(target->backEndData, target);
  });
  ObjGen_WriteTocAnchor();
}

bool TOC_IsInToc(const ObjectRecord* object) { return object->section == Section::InToc; }

void TOC_PlaceIfSmall(ObjectRecord* object) {
  if (IsUnplacedData(object) && IsSmall(object->type) && CParser_HasInternalLinkage(object))
    object->section = Section::InToc;
}

// This has to come before the first TOC_GetEntry for the object, which may settle its place in the
// table.
void TOC_KeepOut(ObjectRecord* object) {
  if (!TOC_IsInToc(object)) object->section = Section::OutsideToc;
}

void BackEnd_AdjustStaticStorage(ObjectRecord* object) {
  if (gOptions.toc_data && IsUnplacedData(object) && object->storage == StorageClass::Static &&
      IsSmall(object->type))
    object->section = Section::InToc;
}

// Asking for an entry can itself move a small private object into the table, and then there is no
// entry. Callers must handle null by addressing the object directly.
ObjectRecord* TOC_GetEntry(ObjectRecord* object) {
  if (gOptions.toc_data) TOC_PlaceIfSmall(object);
  if (TOC_IsInToc(object)) return nullptr;
  // For a function this field holds the vector and not an entry, so callers pass what
  // TOC_AddressedObject returns.
  if (object->backEndData) return object->backEndData;

  ObjectRecord* entry = NewCompanion(object, DataKind::TocEntry, CDecl_NewPointerType(object->type),
                                     CMangler_GetLinkName(object));
  // TOC_CountUse and TOC_ResetEntries use the VarInfo without a test, and the entry serves later
  // functions too, so it comes from the permanent pool.
  entry->varInfo = permanentPool.New<VarInfo>();
  toc.entryTargets.push_back(object);
  return entry;
}

ObjectRecord* TOC_MakeTransitionVector(ObjectRecord* function) {
  if (function->backEndData) return function->backEndData;
  toc.vectorFunctions.push_back(function);
  // The code's link name starts with a dot that the vector's name lacks: `.foo` gives `foo`.
  NameEntry* linkName = NameTable_Intern(CMangler_GetLinkName(function)->Text().substr(1));
  return NewCompanion(function, DataKind::TransitionVector, function->type, linkName);
}

// Vectors and data come back unchanged, so it does no harm to call this on its own result.
ObjectRecord* TOC_AddressedObject(ObjectRecord* object) {
  if (object->dataKind != DataKind::Function && object->dataKind != DataKind::VirtualFunction)
    return object;
  ObjectRecord* vector = TOC_MakeTransitionVector(object);
  vector->useFlags |= kUseReferenced;
  return vector;
}

ObjectRecord* TOC_GetFloatConstant(TypeRecord* type, double value) {
  // The lookup inserts a null for a new key, and the reference lets the new object be stored
  // without a second search. The kind is part of the key, so 1.0 as a float and as a double are
  // two objects.
  ObjectRecord*& constant =
      toc.constantByValue[{type->As<BasicType>()->integralKind, std::bit_cast<uint64_t>(value)}];
  if (!constant) {
    constant = NewStatic(DataKind::TocData, type, Section::InToc);
    constant->qualifiers = kQualConst;
    constant->floatValue = value;
    toc.constants.push_back(constant);
  }
  return constant;
}

ObjectRecord* TOC_MakeStaticInitFunction() {
  std::string name = std::string("__sinit_") + CPrep_GetFileNameText(true, false);
  // A file name of main.cpp gives __sinit_main_cpp.
  std::ranges::replace(name, '.', '_');
  ObjectRecord* function = RuntimeObjects_NewFunction(name);
  function->storage = StorageClass::Static;
  return function;
}

// Clearing just the listed entries is enough, because TOC_CountUse lists an entry before it
// changes its VarInfo. Labels belong to one function, so their constants are not offered to the
// next.
void TOC_ResetEntries() {
  for (ObjectRecord* entry : toc.usedEntries) *entry->varInfo = {};
  toc.usedEntries.clear();
  toc.labelConstants.clear();
  toc.jumpTables.clear();
}

void TOC_CountUse(ObjectRecord* entry) {
  VarInfo* info = entry->varInfo;
  // `used` also tells whether the entry is in the list already, which keeps it free of duplicates.
  if (!info->used) toc.usedEntries.push_back(entry);
  info->used = true;
  // The weight comes from the current statement, so gFunction.statement must be set unless the
  // option for size is on.
  const int32_t weight = gOptions.optimize_for_size ? 1 : gFunction.statement->weight;
  // The sum stops at INT32_MAX. With a weight of 8 and a total of INT32_MAX - 3, the total is
  // first cut to INT32_MAX - 8, and the addition then cannot overflow.
  info->useWeight = std::min(info->useWeight, INT32_MAX - weight) + weight;
}

std::span<ObjectRecord* const> TOC_UsedEntries() { return toc.usedEntries; }

ObjectRecord* TOC_GetLabelConstant(CodeLabel* label) {
  const auto known = std::ranges::find(toc.labelConstants, label, &LabelConstant::label);
  if (known != toc.labelConstants.end()) return known->object;
  toc.labelConstants.push_back({NewStatic(DataKind::TocData, &TypeVoidPtr, Section::InToc), label});
  return toc.labelConstants.back().object;
}

ObjectRecord* TOC_NewJumpTable(std::span<PCodeLabel*> labels) {
  // The type is one pointer, however many labels there are, so the table would count as small.
  // Section::OutsideToc keeps TOC_PlaceIfSmall from moving it.
  toc.jumpTables.push_back({NewStatic(DataKind::Data, &TypeVoidPtr, Section::OutsideToc), labels});
  return toc.jumpTables.back().object;
}

// The table must have been made since the last TOC_ResetEntries, as the search counts on finding
// it.
std::span<PCodeLabel*> TOC_JumpTableLabels(const ObjectRecord* table) {
  return std::ranges::find(toc.jumpTables, table, &JumpTable::object)->labels;
}

void TOC_WriteLabelConstants(ObjectRecord* function) {
  for (const LabelConstant& constant : toc.labelConstants) {
    // The label is looked up here and not when the constant is made, and is then written like a
    // jump table of one element.
    PCodeLabel* const label = CodeGen_GetLabel(constant.label);
    ObjGen_WriteCodeAddresses(constant.object, {&label, 1}, function);
  }
}

void TOC_WriteJumpTables(ObjectRecord* function) {
  for (const JumpTable& table : toc.jumpTables)
    ObjGen_WriteCodeAddresses(table.object, table.labels, function);
}
