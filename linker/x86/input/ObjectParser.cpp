/*
 * Turns the bytes of a COFF object into sections, relocations and symbols. The order of the steps
 * matters: section names may need the string table, symbol values need the sections' addresses,
 * and COMDAT keys need both sections and symbols. Indexes and ranges are checked on the way, and a
 * bad one throws, which the entry point turns into an error and a null result. Sections,
 * relocations and symbols are allocated on the link's heap.
 */
#include "linker/x86/input/ObjectParser.h"

#include <algorithm>
#include <charconv>

#include "linker/x86/LinkMessages.h"

namespace {

void Require(bool condition) {
  if (!condition) throw MalformedInput();
}

// The number of bytes that a relocation changes. For other types it is 0, so only their offset is
// checked against the data.
uint32_t SiteSize(COFFRelocationType type) {
  switch (type) {
    case COFFRelocationType::Absolute:
    case COFFRelocationType::ImageRelative:
    case COFFRelocationType::SectionRelative:
    case COFFRelocationType::Relative: return sizeof(uint32_t);
    case COFFRelocationType::SectionNumber: return sizeof(uint16_t);
    default: return 0;
  }
}

class ObjectParser {
 public:
  ObjectParser(LinkHeap& heap, ObjFile& object)
      : heap_(heap), object_(object), file_(object.data, Endian::Little) {}

  void Parse() {
    header_ = Record_Read<COFFFileHeader>(file_);
    Require(header_.machine == COFFFileHeader::kMachineI386 ||
            header_.machine == COFFFileHeader::kMachineUnknown);
    // This leaves the reader at the section table, where ReadSections expects it. FindSymbolTable
    // reads through slices and doesn't move it.
    file_.Skip(header_.optionalHeaderSize);
    FindSymbolTable();
    ReadSections();
    ReadSymbols();
    FindComdatKeys();
  }

 private:
  void FindSymbolTable() {
    if (header_.symbolsOffset == 0 && header_.symbolCount == 0) return;
    // The product needs 64 bits: 0x10000000 symbols of 18 bytes take 0x120000000 bytes, which 32
    // bits would cut to 0x20000000.
    const uint64_t size = uint64_t{header_.symbolCount} * COFFSymbol::kSize;
    const uint64_t end = header_.symbolsOffset + size;
    symbols_ = file_.Slice(header_.symbolsOffset, size);
    // The table starts with its own size, which includes that field. A smaller value, such as 0
    // for an empty table, is raised to the size of the field.
    strings_ = file_.Slice(end, std::max(file_.At(end).U32(), kCOFFStringTableHeaderSize));
    object_.symbolRecords = symbols_.All();
    // The object ends with its string table, and what follows is cut off. `file_` was made earlier
    // and still covers the whole input.
    object_.data = object_.data.first(end + strings_.Size());
  }

  // `record` is at the name's field, which the result may be a view of.
  std::string_view SectionName(ByteReader record) const {
    const std::string_view name = record.FixedString(COFFName::kSize);
    if (!name.starts_with('/')) return name;
    uint32_t offset = 0;
    // A long name is given as a slash and a decimal offset into the string table, so "/4" is the
    // string right after the size field. A slash without a digit is an error.
    Require(std::from_chars(name.begin() + 1, name.end(), offset).ec == std::errc());
    return strings_.At(offset).CString();
  }

  std::string_view SymbolName(ByteReader record, const COFFName& name) const {
    if (!name.IsInStringTable()) return record.FixedString(COFFName::kSize);
    // Offset 0 would point at the table's size field, so it means an empty name.
    return name.StringOffset() ? strings_.At(name.StringOffset()).CString() : "";
  }

  ByteReader Table(uint32_t offset, uint64_t count, uint32_t entrySize) const {
    // With no entries the offset is ignored, since it needn't point anywhere. The 64-bit count
    // keeps the product from overflowing.
    return count ? file_.Slice(offset, count * entrySize) : ByteReader();
  }

  void ReadSections() {
    // Symbols use the numbers from `kDebug` up for special purposes, so no real section may have
    // one of them.
    Require(header_.sectionCount < COFFSymbol::kDebug);
    ByteReader table = Table(file_.Position(), header_.sectionCount, COFFSectionHeader::kSize);
    object_.sections = heap_.NewSpan<Contribution>(header_.sectionCount);
    addresses_.reserve(header_.sectionCount);
    for (Contribution& section : object_.sections) {
      // The reader is passed by value, so the header is still read from its start on the next
      // line.
      section.name = SectionName(table);
      const auto header = Record_Read<COFFSectionHeader>(table);
      section.object = &object_;
      section.flags = header.flags;
      section.size = header.size;
      // Uninitialized data has a size but no bytes in the file. Its data stays empty, and a
      // relocation that changes bytes in it is refused.
      if (header.dataOffset && !(header.flags & kCOFFUninitializedData)) {
        section.data = Table(header.dataOffset, header.size, 1).All();
      }
      section.lines = Table(header.linesOffset, header.lineCount, COFFLineNumber::kSize).All();
      section.relocations = ReadRelocations(header, section.data.size());
      addresses_.push_back(header.address);
    }
  }

  std::span<const COFFRelocation> ReadRelocations(const COFFSectionHeader& header,
                                                  size_t dataSize) const {
    // The header's field holds at most 65535. Beyond that, the first record holds the true count,
    // which includes itself: 70001 there means 70000 relocations, and the first record is skipped.
    const bool hasCount =
        header.relocationCount == UINT16_MAX && header.flags & kCOFFManyRelocations;
    const uint32_t count =
        hasCount ? file_.At(header.relocationsOffset).U32() : header.relocationCount;
    ByteReader table = Table(header.relocationsOffset, count, COFFRelocation::kSize);
    if (hasCount) table.Skip(COFFRelocation::kSize);

    const auto relocations = heap_.NewSpan<COFFRelocation>(count - hasCount);
    for (COFFRelocation& relocation : relocations) {
      relocation = Record_Read<COFFRelocation>(table);
      Require(relocation.symbolIndex < header_.symbolCount);
      // A 4-byte site at offset 12 just fits in 16 bytes of data; at 13 it doesn't. The sum is
      // made in 64 bits so that a large offset can't wrap around.
      Require(uint64_t{relocation.offset} + SiteSize(relocation.type) <= dataSize);
    }
    return relocations;
  }

  void ReadSymbols() {
    object_.symbols = heap_.NewSpan<InputSymbol>(header_.symbolCount);
    while (!symbols_.AtEnd()) {
      // Auxiliary records have slots too, so the indexes in relocations and other records can be
      // used directly. A record at byte 54 has index 3.
      InputSymbol& symbol = object_.symbols[symbols_.Position() / COFFSymbol::kSize];
      // A short name is read from the file's bytes through this copy of the reader. A view of
      // `record` would dangle after the loop's round.
      const ByteReader start = symbols_;
      const auto record = Record_Read<COFFSymbol>(symbols_);
      symbol.name = SymbolName(start, record.name);
      symbol.value = record.value;
      symbol.section = record.section;
      symbol.storageClass = record.storageClass;
      symbol.definesSection = record.storageClass == COFFStorageClass::Static &&
                              record.value == 0 && record.type == 0 && record.auxCount == 1;
      symbols_.Skip(record.auxCount * COFFSymbol::kSize);
      CheckSymbol(symbol);
    }
  }

  void CheckSymbol(InputSymbol& symbol) const {
    if (symbol.storageClass == COFFStorageClass::WeakExternal) {
      Require(object_.AuxRecord<COFFWeakAux>(symbol).defaultIndex < header_.symbolCount);
    }
    // Other classes keep the value as it is in the file.
    if (symbol.storageClass != COFFStorageClass::External && !symbol.IsLocal()) return;
    if (symbol.section == COFFSymbol::kUndefined || symbol.section >= COFFSymbol::kDebug) return;
    Require(symbol.section <= header_.sectionCount);
    // Values become offsets in their section: 0x1010 in a section at 0x1000 gives 0x10. Section
    // numbers count from 1, the addresses from 0.
    symbol.value -= addresses_[symbol.section - 1];
  }

  // A COMDAT goes by the first symbol in it after its section's own.
  void FindComdatKeys() {
    for (uint32_t index = 0; index < object_.symbols.size(); ++index) {
      const InputSymbol& symbol = object_.symbols[index];
      Contribution* section = object_.Section(symbol.section);
      if (!section || !(section->flags & kCOFFComdat)) continue;
      if (symbol.definesSection) {
        // The selection is None until this symbol is met, so symbols that stand before it in the
        // table can't become the key.
        ReadSelection(*section, object_.AuxRecord<COFFSectionAux>(symbol));
      } else if (section->selection != COFFSelection::None && !section->IsOptional()) {
        section->comdatSymbol = index;
      }
    }
  }

  void ReadSelection(Contribution& section, const COFFSectionAux& aux) const {
    section.selection = aux.selection;
    if (aux.selection != COFFSelection::Associative) return;
    // The partner may come later in the section table, since all sections exist by now. An
    // associative section without one is an error.
    section.associatedWith = object_.Section(aux.associatedSection);
    Require(section.associatedWith);
  }

  LinkHeap& heap_;
  ObjFile& object_;
  ByteReader file_;
  ByteReader symbols_;
  ByteReader strings_;
  COFFFileHeader header_;
  std::vector<uint32_t> addresses_;  // of the sections, as the object has them
};

}  // namespace

ObjFile* LinkX86_ParseObject(LinkHeap& heap, ByteSpan data, std::string_view name) {
  // The object is put on the heap before parsing because its sections keep a pointer to it. After
  // a failure it stays there, but the caller gets null.
  ObjFile* object = heap.Copy(ObjFile{.name = name, .data = data});
  try {
    ObjectParser(heap, *object).Parse();
    return object;
  } catch (const MalformedInput&) {
    LinkX86_Error(LinkError::InvalidObject, {name});
    return nullptr;
  }
}
