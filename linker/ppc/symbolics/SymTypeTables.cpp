// A type is described by a string of codes and numbers. An entry can't cross a page, so a type that
// would be longer than one loses its last members.
#include "linker/ppc/symbolics/SymTypeTables.h"

#include <algorithm>

namespace {

using enum SymTypeCode;

struct FixedPointer {
  uint16_t levels;
  SymTypeIndex target;
};

// The types from kSymVoidPtr on.
constexpr FixedPointer kFixedPointers[] = {
    {1, kSymVoid},  {2, kSymVoid}, {1, kSymByte},    {2, kSymByte},    {1, kSymUByte},
    {2, kSymUByte}, {1, kSymVoid}, {1, kSymCString}, {1, kSymPString},
};

// This order only decides where the entries lie on the pages. The TTE finds an entry by type
// index, so it doesn't depend on it.
constexpr LocType kWritingOrder[] = {LocType::Pointer,     LocType::Array,      LocType::Struct,
                                     LocType::PackedArray, LocType::PascalEnum, LocType::String,
                                     LocType::Range,       LocType::Set,        LocType::Enum};

// No member may begin at or after these offsets in a code string.
constexpr uint32_t kStructLimit = 4082;
constexpr uint32_t kPascalEnumLimit = 4083;
constexpr uint32_t kEnumLimit = 4084;

constexpr uint32_t kLargestShortSize = INT16_MAX;
constexpr uint32_t kPointerSize = 4;

bool HasLongSize(const SymTypeRecord& type) {
  const bool canHave = type.kind == LocType::Array || type.kind == LocType::Struct ||
                       type.kind == LocType::PackedArray;
  return canHave && type.size > kLargestShortSize;
}

// Pointers and enumerations take their size from the kind and the basic type. The fixed pointers
// depend on that, as their records are made without a size.
uint32_t SizeOf(const SymTypeRecord& type) {
  switch (type.kind) {
    case LocType::Pointer: return kPointerSize;
    case LocType::PascalEnum: return 1;
    case LocType::Enum:
      if (type.type == kSymUByte || type.type == kSymByte) return 1;
      return type.type == kSymUWord || type.type == kSymWord ? 2 : 4;
    default: return type.size;
  }
}

bool ShowsName(const SymTypeRecord& type) {
  return type.kind != LocType::String && !(type.kind == LocType::PackedArray && HasLongSize(type));
}

// Builds one entry at a time in a buffer that is used again: the name, the length of the code
// string, the size of the type and then the string. Encode can describe just the first members of
// a type, and Entry repeats it with fewer until the result fits.
class TypeEncoder {
 public:
  TypeEncoder(const SymPages& pages, const NameTable& names) : pages_(pages), names_(names) {}

  // The entry lasts until the next call.
  ByteSpan Entry(const SymTypeRecord& type) {
    size_t parts = type.kind == LocType::Pointer ? type.pointerLevels : type.members.size();
    parts = std::min<size_t>(parts, kSymPageSize);
    Encode(type, parts);
    // The first pass counts the members that begin below the limit. If some don't, the type is
    // encoded again with only those, and a struct or plain enumeration gives up one more. Members
    // beyond the cap above were never described, so they count as missing here too.
    if (membersBelowLimit_ < type.members.size()) {
      parts = membersBelowLimit_ - (type.kind == LocType::PascalEnum ? 0 : 1);
      Encode(type, parts);
    }
    while (entry_.size > kSymPageSize) Encode(type, --parts);
    return entry_.Bytes();
  }

 private:
  uint32_t NameIndex(int32_t id) const {
    // Name ids start at 1, and 0 means that the type has no name.
    return id == 0 ? 0 : pages_.NameIndex(names_.Numbered()[id - 1]);
  }

  // `parts` is the number of members or pointer levels to describe.
  void Encode(const SymTypeRecord& type, size_t parts) {
    entry_.Clear();
    out_.U32(ShowsName(type) ? NameIndex(type.name) : 0);
    const uint32_t lengthField = out_.Position();
    out_.U16(0);
    // The size takes four bytes only if HasLongSize says so: a struct of 32767 bytes has a 16-bit
    // size, one of 32768 a 32-bit size. The flag patched into the length tells a reader which of
    // the two follows, so both must use the same test.
    HasLongSize(type) ? out_.U32(SizeOf(type)) : out_.U16(SizeOf(type));

    start_ = out_.Position();
    membersBelowLimit_ = 0;
    Describe(type, parts);
    // The length is patched in before the padding, so it covers the code string alone and may be
    // odd.
    out_.Patch16(lengthField, Length() | (HasLongSize(type) ? kSymLongTypeSize : 0));
    out_.Align(2);
  }

  uint32_t Length() const { return out_.Position() - start_; }
  void Code(SymTypeCode code) { out_.U8(static_cast<uint8_t>(code)); }

  void Number(int32_t value) {
    // One byte holds -63 to 127, and two bytes with the top bit set hold 128 to 16383: 300 becomes
    // 0x812C. The first of two bytes is thus 0x80 to 0xBF, while a negative single byte is 0xC1 or
    // more, so the two can't be confused. Everything else, such as -64 or 16384, takes five bytes.
    if (value >= -63 && value <= 127) {
      out_.U8(value);
    } else if (value >= 128 && value <= 16383) {
      out_.U16(value | 0x8000);
    } else {
      Code(LongNumber);
      out_.U32(value);
    }
  }

  void TypeRef(int32_t index) {
    // Basic types have the indexes below kSymVoidPtr and are their own one-byte code. The others
    // need the Reference code before the number.
    if (index < kSymVoidPtr) return out_.U8(index);
    Code(Reference);
    Number(index);
  }

  void ConstantOf(uint8_t basicType, int32_t value) {
    Code(Constant);
    out_.U8(basicType);
    Number(value);
  }

  void RangeOf(int32_t base, uint8_t boundType, int32_t low, int32_t high) {
    Code(Range);
    TypeRef(base);
    ConstantOf(boundType, low);
    ConstantOf(boundType, high);
  }

  void ArrayOf(int32_t element, uint32_t lastIndex) {
    Code(Array);
    RangeOf(kSymLong, kSymLong, 0, lastIndex);
    TypeRef(element);
  }

  void Describe(const SymTypeRecord& type, size_t parts) {
    switch (type.kind) {
      case LocType::Pointer:
        while (parts-- > 0) Code(Pointer);
        return TypeRef(type.type);
      case LocType::Array:
        // The last index is one less than the number of elements: 40 bytes of 4-byte elements give
        // 0 to 9. An element size of 0 would divide by zero, so it gives the range 0 to 0.
        return ArrayOf(type.type, type.elementSize ? type.size / type.elementSize - 1 : 0);
      case LocType::String: return ArrayOf(kSymChar, type.size);
      case LocType::PackedArray:
        Code(type.isPacked ? PackedArray : Array);
        TypeRef(type.indexType);
        return TypeRef(type.type);
      case LocType::Range: return RangeOf(type.type, kSymWord, type.low, type.high);
      case LocType::Set: Code(Set); return TypeRef(type.type);
      case LocType::Struct: return DescribeStruct(std::span(type.members).first(parts));
      case LocType::Enum:
      case LocType::PascalEnum: return DescribeEnum(type, parts);
    }
  }

  void DescribeStruct(std::span<const SymTypeMember> members) {
    Code(Record);
    Number(members.size());
    for (const SymTypeMember& member : members) {
      // Counted before the member is written, so the test sees the offset where the member begins.
      // Offsets only grow, so the count is also the number of leading members that may stay.
      membersBelowLimit_ += Length() < kStructLimit;
      Number(member.value);
      Code(member.IsBitField() ? BitField : Named);
      Number(NameIndex(member.name));
      if (member.IsBitField()) {
        out_.U8(member.UnitType());
        Number(member.HighBit());
        Number(member.LowBit());
      } else {
        TypeRef(member.type);
      }
    }
  }

  // The members of a Pascal enumeration have their positions as values.
  void DescribeEnum(const SymTypeRecord& type, size_t count) {
    const bool isPascal = type.kind == LocType::PascalEnum;
    if (count == 0) return out_.U8(kSymVoid);
    const uint8_t basicType = isPascal ? kSymByte : type.type;
    const auto valueAt = [&](size_t i) { return isPascal ? int32_t(i) : type.members[i].value; };
    Code(Enumeration);
    out_.U8(basicType);
    Number(valueAt(0));
    // The bounds come from the first and last members described, so an enumeration that was cut
    // short has bounds and a count that agree with the members left in it.
    Number(valueAt(count - 1));
    Number(count);
    for (size_t i = 0; i < count; ++i) {
      membersBelowLimit_ += Length() < (isPascal ? kPascalEnumLimit : kEnumLimit);
      Code(Named);
      Number(NameIndex(type.members[i].name));
      ConstantOf(basicType, valueAt(i));
    }
  }

  const SymPages& pages_;
  const NameTable& names_;
  ByteBuffer entry_;
  // Must follow entry_, the buffer that it writes to, since members are initialized in the order
  // of their declaration.
  ByteWriter out_{entry_, Endian::Big};
  uint32_t start_ = 0;  // of the code string
  size_t membersBelowLimit_ = 0;
};

// Returns the file offsets of the entries, by type index from kSymVoidPtr.
std::vector<uint32_t> WriteDescriptions(SymPages& pages, const NameTable& names,
                                        const SymTypeMerger& merger) {
  // Superseded types get no entry, and their offsets stay 0. They still take up a place, so that
  // the offset of type i is at i - kSymVoidPtr.
  std::vector<uint32_t> offsets(merger.NextIndex() - kSymVoidPtr);
  TypeEncoder encoder(pages, names);
  const auto write = [&](const SymTypeRecord& type) {
    offsets[type.index - kSymVoidPtr] = pages.AddBytes(encoder.Entry(type));
  };

  pages.BeginTable(pages.Header().typeInformation);
  for (int32_t index = kSymVoidPtr; const auto [levels, target] : kFixedPointers) {
    // Find must succeed here. SymFile_PrepareNames interns this name before any table is written.
    const int32_t name = index == kSymFunc ? names.Find(kFunctionTypeName)->id : 0;
    write({.index = index++, .name = name, .type = target, .pointerLevels = levels});
  }
  for (const LocType kind : kWritingOrder) {
    // Goes over all types once for each kind, from the newest to the oldest.
    for (auto type = merger.Types().rbegin(); type != merger.Types().rend(); ++type) {
      if (type->kind == kind && !type->superseded) write(*type);
    }
  }
  pages.EndTable();
  return offsets;
}

}  // namespace

void SymFile_WriteTypes(SymPages& pages, const NameTable& names, const SymTypeMerger& merger) {
  const std::vector<uint32_t> offsets = WriteDescriptions(pages, names, merger);
  pages.BeginTable(pages.Header().types);
  for (const uint32_t offset : offsets) {
    uint8_t entry[sizeof offset];
    ByteOrder_Store<uint32_t>(entry, offset, Endian::Big);
    pages.AddBytes(entry);
  }
  pages.EndTable();
  // The count is the highest type index, so it includes the basic types, which have no offset in
  // this table.
  pages.Header().types.objectCount = merger.NextIndex() - 1;
}
