/*
 * Gathers the type records that the modules' symbols use into one table with global indexes.
 * BeginObject lists the records of one object, and GlobalIndex then copies a record, with all that
 * it refers to, when it is first asked for. A copied record still holds the object's own indexes,
 * and the positions of these wait in pendingFields_ until each is replaced. IndexFinder finds the
 * positions from short layout strings, one for each kind of leaf.
 */
#include "linker/x86/codeview/CVTypes.h"

#include <algorithm>

namespace {

// The fields after a leaf's kind, a letter each:
//   T  a type index       h  16 bits      n  a number       A  a count and as many type indexes
//   s  a name             w  32 bits      m  attributes and a type, then a new slot's offset
struct LeafLayout {
  CVLeaf kind;
  std::string_view fields;
};

// Up to the last type index.
constexpr LeafLayout kRecordLayouts[] = {
    {CVLeaf::Modifier, "T"},     {CVLeaf::Pointer, "T"},       {CVLeaf::Array, "TT"},
    {CVLeaf::Class, "hhTTT"},    {CVLeaf::Structure, "hhTTT"}, {CVLeaf::Union, "hhT"},
    {CVLeaf::Enum, "hhTT"},      {CVLeaf::Procedure, "TwT"},   {CVLeaf::MemberFunction, "TTTwT"},
    {CVLeaf::ArgumentList, "A"},
};

// Whole, since the next member follows.
constexpr LeafLayout kMemberLayouts[] = {
    {CVLeaf::Member, "hTns"},
    {CVLeaf::Enumerate, "hns"},
    {CVLeaf::BaseClass, "hTn"},
    {CVLeaf::VirtualBase, "hTTnn"},
    {CVLeaf::IndirectVirtualBase, "hTTnn"},
    {CVLeaf::FriendFunction, "hTs"},
    {CVLeaf::Index, "hT"},
    {CVLeaf::StaticMember, "hTs"},
    {CVLeaf::Method, "hTs"},
    {CVLeaf::NestedType, "hTs"},
    {CVLeaf::TablePointer, "hT"},
    {CVLeaf::FriendClass, "hT"},
    {CVLeaf::OneMethod, "ms"},
    {CVLeaf::TableOffset, "hTw"},
};

// From CVLeaf::Char to CVLeaf::Complex128.
constexpr uint8_t kNumberSizes[] = {1, 2, 2, 4, 4, 4, 8, 10, 16, 8, 8, 6, 8, 16, 20, 32};

const LeafLayout* FindLayout(std::span<const LeafLayout> layouts, CVLeaf kind) {
  const auto found = std::ranges::find(layouts, kind, &LeafLayout::kind);
  return found == layouts.end() ? nullptr : &*found;
}

// Finds the type indexes in a record that is to lie at `base`.
class IndexFinder {
 public:
  // The reader's positions count from the record's length field, so adding the base gives
  // positions in the output buffer.
  IndexFinder(ByteSpan record, uint32_t base, std::vector<uint32_t>& found)
      : reader_(CVRecord_Open(record)), base_(base), found_(found) {}

  void Scan() {
    const auto kind = reader_.Read<CVLeaf>();
    if (kind == CVLeaf::FieldList) return ScanMembers();
    // A record of a kind without a layout is copied as it is, with no index translated.
    if (const LeafLayout* layout = FindLayout(kRecordLayouts, kind)) ScanFields(layout->fields);
  }

 private:
  void ScanMembers() {
    CVLeaf previous = {};
    while (!reader_.AtEnd()) {
      if (const uint8_t next = ByteReader(reader_).U8(); next > kCVPadding) {
        // A padding byte says how many bytes to pass, itself included: kCVPadding + 3 skips three.
        reader_.Skip(next - kCVPadding);
        continue;
      }
      const auto kind = reader_.Read<CVLeaf>();
      const LeafLayout* layout = FindLayout(kMemberLayouts, kind);
      if (!layout) {
        // Unlike an unknown record, an unknown member can't be passed over: members have no
        // length, so the start of the next one would be lost.
        CVWrite_Fail(Text_Format("Unhandled CodeView list leaf: %x, prev %x", unsigned(kind),
                                 unsigned(previous)));
      }
      ScanFields(layout->fields);
      previous = kind;
    }
  }

  void ScanFields(std::string_view fields) {
    for (const char field : fields) {
      switch (field) {
        case 'T': NoteIndex(); break;
        case 'h': reader_.U16(); break;
        case 'w': reader_.U32(); break;
        case 's': reader_.PascalString(); break;
        case 'n': SkipNumber(); break;
        case 'm': ScanMethod(); break;
        case 'A':
          for (uint32_t count = reader_.U32(); count > 0; --count) NoteIndex();
          break;
      }
    }
  }

  void ScanMethod() {
    constexpr uint16_t kPropertyMask = 0x1C, kNewVirtual = 0x10, kNewPureVirtual = 0x18;
    const uint16_t property = reader_.U16() & kPropertyMask;
    NoteIndex();
    // Only these two values are followed by a 32-bit offset. A property of 0x13 is masked to 0x10
    // and has one; 0x07 becomes 0x04 and has none.
    if (property == kNewVirtual || property == kNewPureVirtual) reader_.U32();
  }

  void NoteIndex() {
    const uint32_t position = reader_.Position();
    // The position is taken before the read moves on. Indexes below the first one for records name
    // built-in types, which mean the same in every object and stay as they are.
    if (reader_.U32() >= kCVFirstTypeIndex) found_.push_back(base_ + position);
  }

  void SkipNumber() {
    const auto kind = reader_.Read<CVLeaf>();
    // A small number is its own 16 bits, which have just been read; from CVLeaf::Char on, they say
    // what follows.
    if (kind < CVLeaf::Char) return;
    if (kind > CVLeaf::String) throw MalformedInput();
    reader_.Skip(kind == CVLeaf::String ? reader_.U16()
                                        : kNumberSizes[size_t(kind) - size_t(CVLeaf::Char)]);
  }

  ByteReader reader_;
  uint32_t base_;
  std::vector<uint32_t>& found_;
};

}  // namespace

void CVTypeTable::BeginObject(const ObjFile& object) {
  // Clearing first matters for an object without usable types: any index of a record then fails in
  // Reserve and can't reach a type of the object before.
  localTypes_.clear();
  const auto section = std::ranges::find_if(
      object.sections, [](const Contribution& each) { return IsDebugSection(each, ".debug$T"); });
  if (section == object.sections.end()) return;
  ByteReader reader(section->data, Endian::Little);
  if (!CVSection_SkipSignature(reader)) return;
  while (!reader.AtEnd()) localTypes_.push_back({CVRecord_Read(reader)});
}

// Depth first, with a stack of its own: a chain of types can be as long as the object.
uint32_t CVTypeTable::GlobalIndex(uint32_t localIndex) {
  if (localIndex < kCVFirstTypeIndex) return localIndex;
  const uint32_t index = Reserve(localIndex);
  ByteWriter records(records_, Endian::Little);
  while (!pendingFields_.empty()) {
    const uint32_t field = pendingFields_.back();
    pendingFields_.pop_back();
    // Each field is read with its local index and overwritten with the global one, exactly once.
    // Reserve may append a record and push more fields, which the loop takes up next.
    records.Patch32(field,
                    Reserve(ByteOrder_Load<uint32_t>(records_.data + field, Endian::Little)));
  }
  return index;
}

uint32_t CVTypeTable::Reserve(uint32_t localIndex) {
  if (localIndex - kCVFirstTypeIndex >= localTypes_.size()) {
    CVWrite_Fail(Text_Format("CodeView type %x has no record", localIndex));
  }
  LocalType& type = localTypes_[localIndex - kCVFirstTypeIndex];
  if (type.globalIndex) return type.globalIndex;
  // The index is set before the record's own references are followed, so types that refer to each
  // other end here and are not copied again. With three records in the table, the new one gets
  // kCVFirstTypeIndex + 3.
  type.globalIndex = kCVFirstTypeIndex + offsets_.size();
  offsets_.push_back(records_.size);

  const size_t older = pendingFields_.size();
  // The scan has to come before the record is appended, while the size of the buffer is still the
  // place where it will lie.
  IndexFinder(type.record, records_.size, pendingFields_).Scan();
  // The stack is taken from its back, so reversing the new part makes the first field come first:
  // positions 8 and 12 are stored as 12 and 8, and 8 is handled before 12.
  std::reverse(pendingFields_.begin() + older, pendingFields_.end());
  ByteWriter(records_, Endian::Little).Bytes(type.record);
  return type.globalIndex;
}

// The offsets count from the first record and stand in the order of the global indexes, so an
// index less kCVFirstTypeIndex selects its offset.
void CVTypeTable::Write(ByteWriter& out) const {
  out.U32(kCVSectionSignature);
  out.U32(offsets_.size());
  for (const uint32_t offset : offsets_) out.U32(offset);
  out.Bytes(records_.Bytes());
}
