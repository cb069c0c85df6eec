// Turns types into the type indexes of a symbolics block. Basic types and the common pointers have
// fixed codes; every other type gets a record, once for each unit. A type takes its index before
// its parts are described, so that it can refer to itself.
#include "compiler/frontend/symbolics/SYMObjTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/formats/SymbolicsRecords.h"
#include "common/support/ByteWriter.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

constexpr size_t kMaxMembers = UINT16_MAX;
constexpr size_t kMaxBaseNameLength = 254;

struct Indexes {
  int32_t own;
  int32_t structure;  // differs for a handle-based class, whose own record is a pointer
};

struct TypeRecordState {
  ByteBuffer stream;
  int32_t count = 0;
  int32_t unnamedCount = 0;
  std::unordered_map<const TypeRecord*, Indexes> named;
  std::unordered_map<std::string, int32_t> derived;  // by ShapeOf
  std::vector<TypeRecord*> incomplete;
  bool describesSomSelf = false;
};
TypeRecordState state;

int32_t NewIndex() { return -++state.count; }

void Write(SymTypeRecord record) {
  if (record.members.size() > kMaxMembers) record.members.resize(kMaxMembers);
  ByteWriter writer(state.stream, Endian::Big);
  Symbolics_WriteType(writer, std::move(record));
}

int32_t NameId(NameEntry* name, const NameSpace* scope = nullptr) {
  if (CParser_IsInternalName(name)) {
    ++state.unnamedCount;
    return kSymNoName;
  }
  return NameTable_GetId(scope ? NameTable_Intern(CError_GetQualifiedName(scope, name)) : name);
}

// Debuggers expect this order: for an unsigned type a value comes first when its 32-bit difference
// from the other is negative, for a signed one when it is the smaller as an unsigned number.
bool ListsBefore(const SymTypeMember& enumerator, const SymTypeMember& other, bool isUnsigned) {
  const uint32_t value = enumerator.value, otherValue = other.value;
  return isUnsigned ? static_cast<int32_t>(value - otherValue) < 0 : value < otherValue;
}

// A stable insertion sort. The difference wraps, so that order isn't transitive for values 2^31 or
// more apart, and no library sort may be given it. Enumerators are mostly declared in order, which
// this sorts in one pass.
void SortEnumerators(std::vector<SymTypeMember>& enumerators, bool isUnsigned) {
  for (size_t next = 1; next < enumerators.size(); ++next) {
    const SymTypeMember moving = enumerators[next];
    size_t place = next;
    for (; place > 0 && ListsBefore(moving, enumerators[place - 1], isUnsigned); --place)
      enumerators[place] = enumerators[place - 1];
    enumerators[place] = moving;
  }
}

bool IsUnsignedChar(const TypeRecord* type) {
  return type == &TypeUChar || (type == &TypeChar && gOptions.unsigned_char);
}

bool SuggestsString(const NameEntry* name) {
  return name && Symbolics_NameSuggestsString(name->Text());
}

int32_t BasicCode(const TypeRecord* type) {
  type = StripEnum(type);
  if (type == &TypeBool) return kSymBoolean;
  if (IsFloating(type)) return type->size == 4 ? kSymFloat4 : kSymFloat8;
  CError_Assert(IsIntegral(type));
  bool isUnsigned = CParser_IsUnsignedType(type);
  switch (type->size) {
    case 1: return isUnsigned ? kSymUByte : kSymByte;
    case 2: return isUnsigned ? kSymUWord : kSymWord;
    case 4: return isUnsigned ? kSymULong : kSymLong;
    default: return kSymComp;
  }
}

// A key that is equal for pointers and arrays which can share a record. Qualifiers don't count,
// and neither does anything about a function or a member pointer.
std::string ShapeOf(const TypeRecord* type) {
  std::string shape;
  for (;;) {
    shape += static_cast<char>(type->kind);
    if (const auto* pointer = type->TryAs<PointerType>()) {
      type = pointer->target;
    } else if (const auto* array = type->TryAs<ArrayType>()) {
      shape += std::to_string(array->size) + ']';
      type = array->element;
    } else if (IsFunction(type) || IsMemberPointer(type)) {
      return shape;
    } else {
      return shape + std::to_string(reinterpret_cast<uintptr_t>(type));
    }
  }
}

// The index of a pointer or an array; `describe` fills in its record the first time.
template <class Describe>
int32_t DerivedIndex(const TypeRecord* type, LocType kind, Describe describe) {
  auto [entry, isNew] = state.derived.try_emplace(ShapeOf(type));
  if (!isNew) return entry->second;
  const int32_t index = entry->second = NewIndex();
  SymTypeRecord record{.kind = kind, .index = index};
  describe(record);
  Write(std::move(record));
  return index;
}

int32_t PointerIndex(NameEntry* name, PointerType* type) {
  const TypeRecord* target = type->target;
  if (IsVoid(target)) return kSymVoidPtr;
  if (target == &TypeUChar && SuggestsString(name)) return kSymStringPtr;
  if (IsUnsignedChar(target)) return kSymUCharPtr;
  if (target == &TypeChar) return kSymCharPtr;
  if (const auto* inner = target->TryAs<PointerType>()) {
    if (IsVoid(inner->target)) return kSymVoidHdl;
    if (IsUnsignedChar(inner->target)) return kSymUCharHdl;
    if (inner->target == &TypeChar) return kSymCharHdl;
    if (IsFunction(inner->target)) return kSymFunc;
  }
  return DerivedIndex(type, LocType::Pointer, [&](SymTypeRecord& record) {
    TypeRecord* innermost = type;
    for (; IsPointer(innermost); ++record.pointerLevels)
      innermost = innermost->As<PointerType>()->target;
    record.type = SYMObjTypes_GetTypeIndex(name, innermost);
  });
}

int32_t SYMObjTypes_ArrayType(NameEntry* name, ArrayType* type) {
  return DerivedIndex(type, LocType::Array, [&](SymTypeRecord& record) {
    record.size = type->size;
    record.elementSize = type->element->size;
    record.type = SYMObjTypes_TypeIndexOfType(name, type->element);
  });
}

int32_t SYMObjTypes_EnumType(EnumType* type) {
  auto [entry, isNew] = state.named.try_emplace(type);
  if (!isNew) return entry->second.own;
  const int32_t index = entry->second.own = NewIndex();
  const TypeRecord* underlying = type->underlying ? type->underlying : &TypeInt;
  SymTypeRecord record{.kind = LocType::Enum,
                       .index = index,
                       .name = NameId(type->name, type->nameSpace),
                       .type = BasicCode(underlying)};
  for (const EnumConstant* constant = type->enumerators; constant; constant = constant->next) {
    record.members.push_back(
        {.name = NameId(constant->name), .value = constant->value.SignedLow()});
  }
  SortEnumerators(record.members, CParser_IsUnsignedType(underlying));
  Write(std::move(record));
  return index;
}

template <class Member>
void AddMembers(SymTypeRecord& record, const Member* member) {
  for (; member; member = member->next) {
    const int32_t name = NameId(member->name);
    if (const auto* field = member->type->template TryAs<BitfieldType>()) {
      int low = kTarget.bitfieldsFromHighBit ? 8 * field->size - field->bitOffset - field->bitWidth
                                             : field->bitOffset;
      record.members.push_back(SymTypeMember::BitField(
          name, BasicCode(field->base), low + field->bitWidth - 1, low, member->offset));
    } else {
      record.members.push_back(
          {name, SYMObjTypes_GetTypeIndex(member->name, member->type), member->offset});
    }
  }
}

Indexes AggregateIndexes(TypeRecord* type);

// A base is a member named '$' and its name; a virtual one is the pointer that locates it.
void AddBases(SymTypeRecord& record, const ClassType* cls) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    ClassType* base = entry->base;
    int32_t name = kSymNoName;
    if (base->name) {
      name =
          NameTable_GetId(CParser_JoinNames("$", base->name->Text().substr(0, kMaxBaseNameLength)));
    }
    int32_t type = entry->isVirtual ? PointerIndex(nullptr, CDecl_NewPointerType(base))
                                    : AggregateIndexes(base).structure;
    record.members.push_back({name, type, entry->offset});
  }
}

void WriteAggregate(TypeRecord* type, int32_t index) {
  SymTypeRecord record{.kind = LocType::Struct, .index = index, .size = uint32_t(type->size)};
  if (const auto* cls = type->TryAs<ClassType>()) {
    record.name = NameId(cls->name, cls->members->enclosing);
    if (!cls->som) AddBases(record, cls);
    AddMembers(record, cls->dataMembers);
  } else {
    record.name = NameId(type->As<StructType>()->name);
    AddMembers(record, type->As<StructType>()->members);
  }
  Write(std::move(record));
}

Indexes AggregateIndexes(TypeRecord* type) {
  CError_CheckNesting();
  if (IsSOMClass(type) && !state.describesSomSelf) return {kSymVoid, kSymVoid};
  auto [entry, isNew] = state.named.try_emplace(type);
  if (!isNew) return entry->second;

  const bool isHandle = IsClass(type) && (type->As<ClassType>()->flags & kClassHandleBased);
  const int32_t own = NewIndex();
  const Indexes indexes = entry->second = {own, isHandle ? NewIndex() : own};
  if (type->size == 0) state.incomplete.push_back(type);
  WriteAggregate(type, indexes.structure);
  if (isHandle) {
    Write({.kind = LocType::Pointer, .index = own, .type = indexes.structure, .pointerLevels = 1});
  }
  return indexes;
}

}  // namespace

void SYMObjTypes_Init() { state = {}; }

int32_t SYMObjTypes_GetTypeIndex(NameEntry* name, TypeRecord* type) {
  state.describesSomSelf = name && name->Text() == "__somself";
  if (const auto* array = type->TryAs<ArrayType>(); array && SuggestsString(name)) {
    if (array->element == &TypeUChar) return kSymPString;
    if (array->element == &TypeChar) return kSymCString;
  }
  return SYMObjTypes_TypeIndexOfType(name, type);
}

int32_t SYMObjTypes_TypeIndexOfType(NameEntry* name, TypeRecord* type) {
  switch (type->kind) {
    case TypeKind::Void:
    case TypeKind::Bitfield:
    case TypeKind::MemberPointer: return kSymVoid;
    case TypeKind::Integral:
    case TypeKind::Floating: return BasicCode(type);
    case TypeKind::Enum: return SYMObjTypes_EnumType(type->As<EnumType>());
    case TypeKind::Struct:
    case TypeKind::Class: return AggregateIndexes(type).own;
    case TypeKind::Function: return kSymFunc;
    case TypeKind::Array: return SYMObjTypes_ArrayType(name, type->As<ArrayType>());
    case TypeKind::Pointer: return PointerIndex(name, type->As<PointerType>());
    default: CError_InternalError();
  }
}

// The second record of a type keeps its index, but counts as a record. The list may grow meanwhile,
// though only by types that stay incomplete.
void SYMObjTypes_FlushPending() {
  for (TypeRecord* type : std::exchange(state.incomplete, {})) {
    if (type->size == 0) continue;
    WriteAggregate(type, state.named[type].structure);
    ++state.count;
  }
}

int32_t SYMObjTypes_RecordCount() { return state.count; }
int32_t SYMObjTypes_UnnamedCount() { return state.unnamedCount; }
std::span<const uint8_t> SYMObjTypes_Records() { return state.stream.Bytes(); }
