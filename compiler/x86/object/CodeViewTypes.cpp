// Records lie in the order of their indexes. A record is written first, with zeros for the types
// that it refers to; those are written next, and their indexes filled in.
#include "compiler/x86/object/CodeViewTypes.h"

#include <unordered_map>
#include <vector>

#include "common/formats/CodeView.h"
#include "common/support/ByteWriter.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/x86/object/COFF.h"

namespace {

// Turns the compiler's types into CodeView type records and hands out their indexes.
// CodeView_BeginTypes has to come first, as it sets the section that the writers append to.
// IndexOf writes the record of one type; the writers do not descend into the types it refers to
// but queue a field for each in the shared table. CodeView_TypeIndex then works through that
// queue, which may grow meanwhile, until it has no open field left. Types that refer to themselves
// or to each other thus come to an end.
constexpr uint32_t kNoType = 0, kVoid = 0x03, kUnsignedLong = 0x22;
constexpr uint32_t kNearPointerMode = 0x400;  // turns a primitive index into that of its pointer
constexpr uint32_t kNearPointerAttributes = 0x0A;
constexpr uint16_t kNoAccess = 0, kPublic = 3;
constexpr uint8_t kCallerPops = 0, kCalleePops = 7;
constexpr uint32_t kRecordAlignment = 4;

// By IntegralKind.
constexpr uint8_t kPrimitives[] = {0x30, 0x10, 0x10, 0x20, 0x71, 0x72, 0x73, 0x74, 0x75,
                                   0x12, 0x22, 0x13, 0x23, 0x40, 0x41, 0x41, 0x41};

// A field that waits for the index of a type.
struct OpenField {
  uint32_t offset;
  const TypeRecord* type;
};

// The size tells later whether the type was completed after its record was written.
struct WrittenType {
  uint32_t index;
  int32_t size;
};

struct TypeTable {
  CoffSection* section = nullptr;
  uint32_t nextIndex = kCVFirstTypeIndex;
  std::unordered_map<const TypeRecord*, WrittenType> written;
  std::vector<OpenField> open;
};
TypeTable table;

ByteWriter Out() { return {table.section->data, Endian::Little}; }

void Leaf(CVLeaf leaf) { Out().U16(uint16_t(leaf)); }
void Name(const NameEntry* name) { Out().PascalString(name ? name->Text() : ""); }

// Values from 0 to 32767 are a plain word. Others follow a leaf that gives their width, since a
// reader takes a first word of 0x8000 or more for such a leaf. So 100 is one word, -5 is Short and
// 0xFFFB, 40000 is UnsignedShort and 0x9C40, and 70000 is Long and four bytes.
void Number(int32_t value) {
  if (value < INT16_MIN || value > UINT16_MAX) return Leaf(CVLeaf::Long), Out().U32(value);
  if (value < 0) Leaf(CVLeaf::Short);
  if (value > INT16_MAX) Leaf(CVLeaf::UnsignedShort);
  Out().U16(value);
}

void Reference(const TypeRecord* type) {
  table.open.push_back({Out().Position(), type});
  Out().U32(kNoType);
}

// Each padding byte tells how many are left to the boundary: at position 13 the loop writes
// kCVPadding plus 3, plus 2 and plus 1.
void Pad() {
  for (uint32_t left = -Out().Position() % kRecordAlignment; left > 0; --left)
    Out().U8(kCVPadding + left);
}

// One record, which takes the next index and ends with this object.
class Record {
 public:
  explicit Record(CVLeaf kind) : start_(Out().Position()) {
    // While the body is written, nextIndex already names the record after this one, which is how a
    // head refers to its list.
    ++table.nextIndex;
    Out().U16(0);
    Leaf(kind);
  }
  ~Record() { Out().Patch16(start_, Length()); }

  // Adds an entry of a list, unless that makes the record too long.
  template <typename Write>
  void AddEntry(Write write) {
    // After one entry has failed to fit, later ones are left out too, even shorter ones.
    if (isFull_) return;
    const uint32_t size = Out().Position();
    const size_t openCount = table.open.size();
    write();
    Pad();
    isFull_ = Length() > UINT16_MAX;
    if (!isFull_) return void(++count_);
    // Takes back the entry's bytes and its queued references. A reference left in the queue would
    // later patch an index over whatever is written at that place next.
    table.section->data.size = size;
    table.open.resize(openCount);
  }

  uint16_t Count() const { return count_; }

 private:
  uint32_t Length() const { return Out().Position() - start_ - sizeof(uint16_t); }

  uint32_t start_;
  uint16_t count_ = 0;
  bool isFull_ = false;
};

// Writes the head of a record whose first field counts the entries of the list after it.
template <typename WriteHead, typename WriteEntries>
void WriteWithFieldList(CVLeaf kind, WriteHead writeHead, WriteEntries writeEntries) {
  uint32_t countOffset;
  {
    // This scope must close before the list begins, because the destructor measures the length up
    // to the current end of the section.
    Record head(kind);
    countOffset = Out().Position();
    Out().U16(0);
    Out().U16(0);  // no properties
    writeHead(table.nextIndex);
    Pad();
  }
  Record list(CVLeaf::FieldList);
  writeEntries(list);
  // The count is known only now, as AddEntry may have dropped entries.
  Out().Patch16(countOffset, list.Count());
}

template <typename Member>
void AddMembers(Record& list, const Member* members, uint16_t access) {
  for (const Member* member = members; member; member = member->next) {
    list.AddEntry([&] {
      Leaf(CVLeaf::Member);
      Out().U16(access);
      Reference(member->type);
      Number(member->offset);
      Name(member->name);
    });
  }
}

template <typename Aggregate, typename WriteEntries>
void WriteAggregate(CVLeaf kind, const Aggregate* type, WriteEntries writeEntries) {
  const auto writeHead = [&](uint32_t listIndex) {
    Out().U32(listIndex);
    if (kind != CVLeaf::Union) Out().U32(kNoType), Out().U32(kNoType);  // derived classes, table
    Number(type->size);
    Name(type->name);
  };
  WriteWithFieldList(kind, writeHead, writeEntries);
}

void WriteStruct(const StructType* type) {
  WriteAggregate(type->isUnion ? CVLeaf::Union : CVLeaf::Structure, type,
                 [&](Record& list) { AddMembers(list, type->members, kNoAccess); });
}

void WriteClass(const ClassType* type) {
  WriteAggregate(CVLeaf::Class, type, [&](Record& list) {
    for (const BaseClass* base = type->bases; base; base = base->next) {
      list.AddEntry([&] {
        Leaf(CVLeaf::BaseClass);
        Out().U16(kPublic);
        Reference(base->base);
        Number(base->offset);
      });
    }
    AddMembers(list, type->dataMembers, kPublic);
  });
}

void WriteEnum(const EnumType* type) {
  const auto writeHead = [&](uint32_t listIndex) {
    Reference(type->underlying);
    Out().U32(listIndex);
    Name(type->name);
  };
  WriteWithFieldList(CVLeaf::Enum, writeHead, [&](Record& list) {
    for (const EnumConstant* constant = type->enumerators; constant; constant = constant->next) {
      list.AddEntry([&] {
        Leaf(CVLeaf::Enumerate);
        Out().U16(kPublic);
        Number(constant->value.SignedLow());
        Name(constant->name);
      });
    }
  });
}

void WriteFunction(const FunctionType* type) {
  uint32_t countOffset;
  {
    // The fields after the leaf take 12 bytes, so the record ends aligned without padding.
    Record head(CVLeaf::Procedure);
    Reference(type->returnType);
    Out().U8(type->flags & kFuncStdcall ? kCalleePops : kCallerPops);
    Out().U8(0);
    countOffset = Out().Position();
    Out().U16(0);
    Out().U32(table.nextIndex);
  }
  Record list(CVLeaf::ArgumentList);
  const uint32_t listCountOffset = Out().Position();
  Out().U32(0);
  for (const FunctionArgument* arg = type->args; IsDeclaredArgument(arg); arg = arg->next)
    list.AddEntry([&] { Reference(arg->type); });
  Out().Patch16(countOffset, list.Count());
  Out().Patch32(listCountOffset, list.Count());
}

void WritePointer(const PointerType* type) {
  Record record(CVLeaf::Pointer);
  Reference(type->target);
  Out().U32(kNearPointerAttributes);
}

void WriteArray(const ArrayType* type) {
  Record record(CVLeaf::Array);
  Reference(type->element);
  Out().U32(kUnsignedLong);
  Number(type->size);
  Name(nullptr);
  Pad();
}

// A result of kNoType means that the type is not a primitive.
uint32_t PrimitiveIndex(const TypeRecord* type) {
  if (const BasicType* basic = type->TryAs<BasicType>())
    return kPrimitives[int(basic->integralKind)];
  return IsVoid(type) ? kVoid : kNoType;
}

uint32_t IndexOf(const TypeRecord* type) {
  if (!type) return kNoType;
  if (const uint32_t primitive = PrimitiveIndex(type)) return primitive;
  // A pointer to a primitive needs no record: one to unsigned long is 0x22 + 0x400 = 0x422. A
  // pointer to anything else goes on to get its own.
  if (const PointerType* pointer = type->TryAs<PointerType>())
    if (const uint32_t target = PrimitiveIndex(pointer->target)) return target + kNearPointerMode;
  // A type that has been completed since is written again.
  const auto known = table.written.find(type);
  if (known != table.written.end() && known->second.size == type->size) return known->second.index;

  // Taken before the writers run, since they advance nextIndex. For a type with a list this is the
  // index of the head, and the list has the one after it.
  const uint32_t index = table.nextIndex;
  switch (type->kind) {
    case TypeKind::Pointer: WritePointer(type->As<PointerType>()); break;
    case TypeKind::Array: WriteArray(type->As<ArrayType>()); break;
    case TypeKind::Struct: WriteStruct(type->As<StructType>()); break;
    case TypeKind::Class: WriteClass(type->As<ClassType>()); break;
    case TypeKind::Enum: WriteEnum(type->As<EnumType>()); break;
    case TypeKind::Function: WriteFunction(type->As<FunctionType>()); break;
    default: return kNoType;
  }
  // Replaces the entry of a type that has changed its size; fields filled in earlier keep the old
  // index.
  table.written[type] = {index, type->size};
  return index;
}

}  // namespace

void CodeView_BeginTypes(CoffSection* section) {
  table = {};
  table.section = section;
}

uint32_t CodeView_TypeIndex(const TypeRecord* type) {
  const uint32_t index = IndexOf(type);
  // IndexOf can queue more fields here, so the size is read anew each time, and the field is
  // copied because the vector may move.
  for (size_t i = 0; i < table.open.size(); ++i) {
    const OpenField field = table.open[i];
    Out().Patch32(field.offset, IndexOf(field.type));
  }
  table.open.clear();
  return index;
}
