/*
 * Decodes PowerPC object files into PowerObject records and splits containers into members,
 * throwing MalformedInput when a check fails. The decoder reads the header, then the names, the
 * symbolics and the hunks. That order matters: name ids are checked against the finished name
 * list, and functions against the symbolics block. The hunks follow the header directly, and
 * reader_ stays there while names and symbolics are read through readers of their own.
 */
#include "linker/ppc/objects/ObjConvert.h"

#include <algorithm>

#include "common/formats/Record.h"
#include "common/formats/SymbolicsRecords.h"

namespace {

constexpr int kMaxContainerDepth = 100;
constexpr uint32_t kReferenceSize = 4;

void Require(bool condition) {
  if (!condition) throw MalformedInput();
}

// The shortest records but the markers, which are few.
constexpr uint32_t kTypicalHunkSize = 12;

class ObjectDecoder {
 public:
  ObjectDecoder(ByteSpan bytes, PowerObject& object)
      : reader_(bytes, Endian::Big), object_(object) {}

  void Decode() {
    object_.header = Record_Read<ObjFileHeader>(reader_);
    Require(object_.header.magic == kPowerObjectMagic);
    // The object may have served another input before, so whatever it held is dropped before
    // anything is added.
    object_.names.clear();
    object_.symbolics = {};
    object_.hunks.clear();
    ReadNames();
    ReadSymbolics();
    ReadHunks();
  }

 private:
  void ReadNames() {
    ByteReader table = reader_.At(object_.header.nameTableOffset);
    // The count comes from the file, so the table's size caps it, lest a false count reserve a
    // huge amount of memory.
    object_.names.reserve(std::min<size_t>(object_.header.nextNameId, table.Size()));
    // Id 0 stands for no name, so an empty entry takes its place and the table starts at id 1. A
    // nextNameId of 3 thus reads two names; 0 or 1 reads none.
    object_.names.emplace_back();
    while (object_.names.size() < object_.header.nextNameId) {
      // The braces guarantee that the number is read before the string; function arguments in
      // parentheses would have no fixed order.
      object_.names.push_back({table.U16(), table.CString()});
    }
  }

  void RequireName(uint32_t id) const { Require(id != 0 && id < object_.names.size()); }
  void RequireOptionalName(uint32_t id) const { Require(id < object_.names.size()); }

  // In the symbolics any negative id means that there is no name.
  void RequireSymbolicsName(int32_t id) const { Require(id < std::ssize(object_.names)); }

  void ReadSymbolics() {
    const ObjFileHeader& header = object_.header;
    if (header.symbolicsOffset == 0 || header.symbolicsSize == 0) return;
    const ByteReader block = reader_.Slice(header.symbolicsOffset, header.symbolicsSize);
    object_.symbolics = block.All();
    // The header is read through a copy, so that the types are still read from the start of the
    // block.
    ByteReader start = block;
    Require(Record_Read<SymbolicsHeader>(start).unnamedTypeCount <= block.Size());
    for (const SymTypeRecord& type : Symbolics_ReadTypes(block)) {
      RequireSymbolicsName(type.name);
      for (const SymTypeMember& member : type.members) RequireSymbolicsName(member.name);
    }
  }

  void CheckFunctionSymbolics(uint32_t offset) const {
    // Without a symbolics block the offset is not checked at all, whatever its value.
    if (offset == kNoSymbolics || object_.symbolics.empty()) return;
    ByteReader record = ByteReader(object_.symbolics, Endian::Big).At(offset);
    for (const SymbolicsVariable& variable : Symbolics_ReadFunction(record).variables) {
      RequireSymbolicsName(variable.name);
    }
  }

  void ReadHunks() {
    // Only an estimate, bounded by the real input: 1200 bytes of records reserve 100 hunks, and
    // the list still grows if there are more.
    object_.hunks.reserve(std::min<size_t>(object_.header.recordsSize, reader_.Size()) /
                          kTypicalHunkSize);
    // The opening marker is checked and consumed but gets no entry in the hunks.
    Require(reader_.Read<HunkKind>() == HunkKind::Start);
    Record_Read<MarkerHunk>(reader_);
    for (bool more = true; more;) {
      Hunk& hunk = object_.hunks.emplace_back(Hunk{reader_.Read<HunkKind>()});
      const HunkLayout layout = DescribeHunk(hunk.kind).layout;
      // The End hunk is stored too, and its fields are read. An unsupported hunk also ends the
      // loop without an error: it is kept as the last entry with its fields unset, and nothing
      // after it is read.
      more = hunk.kind != HunkKind::End && layout != HunkLayout::Unsupported;
      ReadFields(layout, hunk.fields);
    }
  }

  void ReadFields(HunkLayout layout, decltype(Hunk::fields)& fields) {
    switch (layout) {
      case HunkLayout::Unsupported: break;
      case HunkLayout::Marker: fields = Record_Read<MarkerHunk>(reader_); break;
      case HunkLayout::Segment: fields = ReadOptionallyNamed<SegmentHunk>(); break;
      case HunkLayout::SourceBreak: fields = ReadOptionallyNamed<SourceBreakHunk>(); break;
      case HunkLayout::Import: fields = ReadNamed<ImportHunk>(); break;
      case HunkLayout::ImportContainer: fields = ReadNamed<ImportContainerHunk>(); break;
      case HunkLayout::Entry: fields = ReadPlaceInDefinition<EntryHunk>(0); break;
      case HunkLayout::Xref: fields = ReadPlaceInDefinition<XrefHunk>(kReferenceSize); break;
      case HunkLayout::MethodRef: fields = ReadMethodCalls(); break;
      case HunkLayout::ClassDef: fields = ReadClassDefinition(); break;
      case HunkLayout::Code:
      case HunkLayout::UninitializedData:
      case HunkLayout::InitializedData: fields = ReadDefinition(layout); break;
    }
  }

  template <class Record>
  Record ReadNamed() {
    const auto record = Record_Read<Record>(reader_);
    RequireName(record.name);
    return record;
  }

  template <class Record>
  Record ReadOptionallyNamed() {
    const auto record = Record_Read<Record>(reader_);
    RequireOptionalName(record.name);
    return record;
  }

  template <class Record>
  Record ReadPlaceInDefinition(uint64_t width) {
    const auto record = ReadNamed<Record>();
    Require(record.offset + width <= definitionSize_);
    return record;
  }

  Definition ReadDefinition(HunkLayout layout) {
    Definition definition{ReadNamed<DefinitionHunk>()};
    // Set for uninitialised data too, which has a size but no bytes here, so that later places are
    // checked against it.
    definitionSize_ = definition.header.size;
    if (layout == HunkLayout::Code) {
      definition.contents = reader_.Bytes(definitionSize_);
      CheckFunctionSymbolics(definition.header.symbolics);
    } else if (layout == HunkLayout::InitializedData) {
      // The padding is consumed so that the next hunk starts in the right place, but it is left
      // out of the contents.
      definition.contents = reader_.Bytes(PaddedDataSize(definitionSize_)).first(definitionSize_);
    }
    return definition;
  }

  MethodCalls ReadMethodCalls() {
    const auto header = ReadNamed<MethodRefHunk>();
    MethodCalls calls{header.name};
    while (calls.methods.size() < header.count) calls.methods.push_back(reader_.U16());
    return calls;
  }

  ClassDefinition ReadClassDefinition() {
    ClassDefinition definition{ReadNamed<ClassDefHunk>()};
    // The list grows only as bases are read, so a false count reserves nothing in advance.
    while (definition.bases.size() < definition.header.baseCount) {
      definition.bases.push_back(ReadNamed<ClassDefBase>());
    }
    return definition;
  }

  ByteReader reader_;
  PowerObject& object_;
  uint32_t definitionSize_ = 0;  // of the last one
};

}  // namespace

// Input too short to hold the magic number gives false; the size is tested before the read.
bool ObjConvert_IsObject(ByteSpan bytes) {
  return bytes.size() >= sizeof kPowerObjectMagic &&
         ByteReader(bytes, Endian::Big).U32() == kPowerObjectMagic;
}

PowerObject ObjConvert_ConvertObject(ByteSpan bytes) {
  PowerObject object;
  ObjConvert_ConvertObject(bytes, object);
  return object;
}

// If decoding throws, the object is left partly filled; it can still be passed in again, since
// decoding starts by clearing it.
void ObjConvert_ConvertObject(ByteSpan bytes, PowerObject& into) {
  ObjectDecoder(bytes, into).Decode();
}

// Splits one level only, and the members' data is not decoded here. The caller counts the depth: 0
// to 99 pass, and 100 is refused, which bounds the nesting.
std::vector<ObjContainerMember> ObjConvert_ConvertContainer(ByteSpan bytes, int depth) {
  Require(depth < kMaxContainerDepth && ObjContainer_ReadHeader(bytes).IsKnown());
  std::vector<ObjContainerMember> members = ObjContainer_ReadMembers(bytes);

  // Members that share their data could multiply the work at every level.
  size_t total = 0;
  for (const ObjContainerMember& member : members) total += member.data.size();
  // For example, two members that share the same 600 bytes of a 1000-byte container total 1200 and
  // are refused.
  Require(total <= bytes.size());
  return members;
}
