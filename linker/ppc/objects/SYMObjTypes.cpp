// A structure gets its index when it is first met and its record at the end, so that structures
// that point to each other need no recursion.
#include "linker/ppc/objects/SYMObjTypes.h"

#include <algorithm>

namespace {

using Kind = StabType::Kind;

bool IsUnsignedChar(const StabType& type) {
  return type.kind == Kind::Integral && type.basic == kSymUByte;
}

// The fixed index of a pointer of this many levels, or 0.
int32_t FixedPointerIndex(std::string_view name, const StabType& target, int levels) {
  // Three or more levels have no fixed index and need a record.
  if (levels > 2) return 0;
  const bool isHandle = levels == 2;
  if (target.kind == Kind::Void) return isHandle ? kSymVoidHdl : kSymVoidPtr;
  if (target.isPlainChar) return isHandle ? kSymCharHdl : kSymCharPtr;
  if (IsUnsignedChar(target)) {
    if (isHandle) return kSymUCharHdl;
    // An unsigned char pointer looks the same whether it leads to a string or to bytes, so the
    // variable's name decides.
    return Symbolics_NameSuggestsString(name) ? kSymStringPtr : kSymUCharPtr;
  }
  return isHandle && target.kind == Kind::Function ? kSymFunc : 0;
}

// Members beyond the first 65535 are left out.
std::span<const StabMember> StorableMembers(const StabType& type) {
  return std::span(type.members).first(std::min<size_t>(type.members.size(), UINT16_MAX));
}

}  // namespace

int32_t SYMObjTypes::GetTypeIndex(std::string_view name, const StabType& type) {
  // A character array whose name suggests a string gets a string type: a C string for plain char,
  // a Pascal string for unsigned char. Other arrays go on to TypeIndex.
  if (type.Resolved().kind == Kind::Array && Symbolics_NameSuggestsString(name)) {
    const StabType& element = type.Resolved().target->Resolved();
    if (element.isPlainChar) return kSymCString;
    if (IsUnsignedChar(element)) return kSymPString;
  }
  return TypeIndex(name, type);
}

int32_t SYMObjTypes::TypeIndex(std::string_view name, const StabType& described) {
  // Must come before the recursion below, which follows the targets to their end.
  if (!described.IsWellFounded()) return kSymVoid;
  const StabType& type = described.Resolved();
  switch (type.kind) {
    case Kind::Enum:
    case Kind::Struct: return TaggedType(type);
    case Kind::Function: return kSymFunc;
    case Kind::Pointer: return PointerType(name, type);
    case Kind::Array:
      // The element's index is taken before the array's own, so the array gets the lower one. An
      // array of three 4-byte integers has size 12 and element size 4.
      return ShareRecord({.kind = LocType::Array,
                          .size = type.Size(),
                          .type = TypeIndex(name, *type.target),
                          .elementSize = type.target->Size()});
    // A placeholder still undefined ends here too, and its default basic type is void.
    default: return type.basic;
  }
}

int32_t SYMObjTypes::PointerType(std::string_view name, const StabType& pointer) {
  uint16_t levels = 0;
  const StabType* target = &pointer;
  // Successive pointers are folded into one record with a level count, so a triple pointer to a
  // structure gives the structure's index and levels 3. Aliases between the levels are looked
  // through.
  for (; target->kind == Kind::Pointer; target = &target->target->Resolved()) ++levels;
  if (const int32_t fixed = FixedPointerIndex(name, *target, levels)) return fixed;
  return ShareRecord(
      {.kind = LocType::Pointer, .type = GetTypeIndex(name, *target), .pointerLevels = levels});
}

// Equal pointer or array types have one record.
int32_t SYMObjTypes::ShareRecord(SymTypeRecord record) {
  const uint32_t extent = record.kind == LocType::Array ? record.size : record.pointerLevels;
  int32_t& index = derivedIndexes_[{record.kind, record.type, extent}];
  // Indexes run down from -1, so 0 marks an entry that the map has just made.
  if (index == 0) {
    record.index = index = nextIndex_--;
    records_.push_back(std::move(record));
  }
  return index;
}

int32_t SYMObjTypes::TaggedType(const StabType& type) {
  // The key is the address, so two equal descriptions remain two types, and a type must stay where
  // it is until WriteRecords has run.
  int32_t& index = taggedIndexes_[&type];
  if (index == 0) {
    index = nextIndex_--;
    pending_.push_back(&type);
  }
  return index;
}

int32_t SYMObjTypes::TagId(const StabType& type) {
  if (!type.name.empty()) return object_.NameId(type.name);
  ++anonymousCount_;
  return kSymNoName;
}

// The storage unit of a bit field is of its own type or, if it crosses such a unit, a word.
SymTypeMember SYMObjTypes::DescribeField(const StabMember& field) {
  const int32_t name = field.name.empty() ? kSymNoName : object_.NameId(field.name);
  const StabType& type = field.type->Resolved();
  const uint32_t position = field.value;
  // A field that begins on a byte and fills its type is an ordinary member, as is one that isn't
  // integral. The rest are bit fields.
  if (!type.IsIntegral() || (position % 8 == 0 && field.bitSize == 8 * type.size)) {
    return {name, GetTypeIndex(field.name, type), int32_t(position / 8)};
  }
  const uint32_t unitBits = 8 * type.size;
  // The first test guards the remainder against a type of size 0.
  const bool fitsUnit = unitBits != 0 && position % unitBits + field.bitSize <= unitBits;
  const uint32_t bits = fitsUnit ? unitBits : 32;
  // Positions count from the most significant bit, record bits from the least. Five bits at
  // position 37 of a 4-byte type give high bit 26, low bit 22 and byte offset 4. Four bits at
  // position 6 of a 1-byte type cross its unit, so the word gives bits 25 to 22 at offset 0.
  const uint32_t highBit = bits - 1 - position % bits;
  return SymTypeMember::BitField(name, fitsUnit ? type.basic : kSymULong, highBit,
                                 highBit - field.bitSize + 1, position / bits * (bits / 8));
}

SymTypeRecord SYMObjTypes::StructRecord(const StabType& type) {
  SymTypeRecord record{.kind = LocType::Struct, .name = TagId(type), .size = type.size};
  for (const StabMember& field : StorableMembers(type)) {
    record.members.push_back(DescribeField(field));
  }
  return record;
}

SymTypeRecord SYMObjTypes::EnumRecord(const StabType& type) {
  SymTypeRecord record{.kind = LocType::Enum, .name = TagId(type), .type = type.basic};
  for (const StabMember& member : StorableMembers(type)) {
    record.members.push_back({.name = int32_t(object_.NameId(member.name)), .value = member.value});
  }
  // Enumerators of equal value keep their declared order.
  std::ranges::stable_sort(record.members, {}, &SymTypeMember::value);
  return record;
}

void SYMObjTypes::WriteRecords(ByteWriter& block) {
  for (size_t i = 0; i < pending_.size(); ++i) {  // a structure's members can add to the list
    // Refers to the type itself and not to the list's element, so it survives when the list grows.
    const StabType& type = *pending_[i];
    SymTypeRecord record = type.kind == Kind::Struct ? StructRecord(type) : EnumRecord(type);
    // The record takes the index handed out when the type was first met, which other records may
    // already use.
    record.index = taggedIndexes_[&type];
    records_.push_back(std::move(record));
  }
  pending_.clear();

  // In index order a type comes before the pointers to it, which lets the linker merge those.
  std::ranges::sort(records_, std::greater(), &SymTypeRecord::index);
  // The header goes into the room left at the start of the block. The offset is the current end,
  // so it must be taken before the first type record is written.
  Record_Patch(block, 0,
               SymbolicsHeader{.typesOffset = block.Position(),
                               .typeCount = uint32_t(records_.size()),
                               .unnamedTypeCount = anonymousCount_});
  for (SymTypeRecord& record : records_) Symbolics_WriteType(block, std::move(record));
}
