/*
 * Reads an XCOFF object into symbols and csects, grouped by source file. The constructor reads
 * just the headers; CollectCsects then reads the symbol table, forms the groups and gives each
 * relocation to the csect that contains its address. Symbols, csects and groups point to one
 * another, so the symbol table must be complete before the first group is formed, and neither
 * symbols nor csects may move afterwards. Numbers and addresses that lead nowhere throw
 * MalformedInput.
 */
#include "linker/ppc/objects/XCOFFModule.h"

#include <algorithm>

#include "common/formats/Record.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

struct RelocationForm {
  XCOFFRelocationType type;
  int bits;
  HunkKind kind;
};

// Type and width together select the kind, and a pair that is not listed is unsupported. A 26-bit
// branch field counts the two low bits of the instruction, which the 24 bits of its kind do not.
constexpr RelocationForm kRelocationForms[] = {
    {XCOFFRelocationType::Positive, 32, HunkKind::Xref32Bit},
    {XCOFFRelocationType::TOC, 16, HunkKind::Xref16Bit},
    {XCOFFRelocationType::TOCLoad, 16, HunkKind::Xref16BitIL},
    {XCOFFRelocationType::Branch, 26, HunkKind::Xref24Bit},
    {XCOFFRelocationType::Branch, 16, HunkKind::Xref16BitRel},
    {XCOFFRelocationType::ModifiableBranch, 26, HunkKind::Xref24Bit},
    {XCOFFRelocationType::ModifiableBranch, 16, HunkKind::Xref16BitRel},
};

// `csects` are sorted by address, and none is empty.
Csect& CsectContaining(const std::vector<Csect*>& csects, uint32_t address) {
  // Finds the first csect that starts beyond the address; only the one before it can contain the
  // address. With csects at 0x0 and 0x40, the first 0x20 long, 0x18 falls in the first, while 0x30
  // falls in the gap and is rejected.
  const auto after = std::ranges::upper_bound(csects, address, {}, &Csect::Address);
  if (after == csects.begin() || address - after[-1]->Address() >= after[-1]->Length()) {
    throw MalformedInput();
  }
  return *after[-1];
}

}  // namespace

std::string_view XCOFF_ReadName(ByteReader field, const ByteReader& strings) {
  // A short name stands in the field itself. If the first four bytes are zero, the next four are
  // an offset into the strings instead, where offset 0 means no name.
  if (field.At(0).U32() != 0) return field.FixedString(field.Size());
  const uint32_t offset = field.At(sizeof(uint32_t)).U32();
  return offset == 0 ? std::string_view() : strings.At(offset).CString();
}

std::optional<HunkKind> XCOFF_ReferenceKind(const XCOFFRelocation& relocation) {
  for (const RelocationForm& form : kRelocationForms) {
    if (form.type == relocation.type && form.bits == relocation.Bits()) return form.kind;
  }
  return std::nullopt;
}

// `file` is a copy that advances over the headers, while `file_` stays at the start, from which
// the file's offsets count.
XCOFFModule::XCOFFModule(ByteReader file) : file_(file) {
  header_ = Record_Read<XCOFFFileHeader>(file);
  if (header_.magic != XCOFFFileHeader::kMagic) throw MalformedInput();
  file.Skip(header_.auxHeaderSize);
  sections_ = Record_ReadArray<XCOFFSectionHeader>(file, header_.sectionCount);
}

const XCOFFSectionHeader& XCOFFModule::SectionNumbered(int number) const {
  // Sections are numbered from 1. Zero and the negative numbers, which mark symbols that lie in no
  // section, are rejected.
  if (number < 1 || number > std::ssize(sections_)) throw MalformedInput();
  return sections_[number - 1];
}

// The place of the first symbol whose index is not below this one.
size_t XCOFFModule::PlaceOf(uint32_t index) const {
  // The search relies on ReadSymbols adding symbols in index order. Auxiliary entries use up
  // indexes too: if symbol 4 has two of them, the next symbol is 7, and index 5 leads to the place
  // of 7. Beyond the last symbol the result is the size.
  return std::ranges::lower_bound(symbols_, index, {}, &XCOFFEntry::index) - symbols_.begin();
}

const XCOFFEntry& XCOFFModule::SymbolAt(uint32_t index) const {
  const size_t place = PlaceOf(index);
  // An index that falls on an auxiliary entry is rejected here.
  if (place == symbols_.size() || symbols_[place].index != index) throw MalformedInput();
  return symbols_[place];
}

std::string_view XCOFFModule::NameOf(const XCOFFEntry& symbol) const {
  return XCOFF_ReadName(symbol.nameField, strings_);
}

std::string_view XCOFFModule::StabOf(const XCOFFEntry& symbol) const {
  return XCOFF_ReadName(symbol.nameField, stabStrings_);
}

void XCOFFModule::ReadSymbols() {
  ByteReader rest = file_.At(header_.symbolsOffset);
  // The product is formed in 64 bits, so a huge count cannot wrap to a small size. The strings
  // follow the table directly.
  ByteReader table(rest.Bytes(uint64_t{header_.symbolCount} * XCOFFSymbol::kSize), Endian::Big);
  strings_ = {rest.Bytes(rest.Remaining()), Endian::Big};
  while (!table.AtEnd()) {
    // The index has to be taken before the entry is read, as reading moves the position.
    const uint32_t index = table.Position() / XCOFFSymbol::kSize;
    const ByteReader nameField(table.Bytes(kXCOFFNameSize), Endian::Big);
    XCOFFEntry symbol{Record_Read<XCOFFSymbol>(table), index, nameField};
    symbol.aux = {table.Bytes(symbol.auxCount * XCOFFSymbol::kSize), Endian::Big};
    if (symbol.HasCsectEntry()) {
      // The csect entry is the last of a symbol's auxiliary entries.
      ByteReader last = symbol.aux.At(symbol.aux.Size() - XCOFFSymbol::kSize);
      symbol.csectEntry = Record_Read<XCOFFCsectEntry>(last);
    }
    symbols_.push_back(symbol);
  }
  const auto debug = std::ranges::find_if(sections_, [](const XCOFFSectionHeader& section) {
    return section.flags & XCOFFSectionHeader::kDebug;
  });
  if (debug != sections_.end()) stabStrings_ = file_.Slice(debug->dataOffset, debug->size);
}

std::string_view XCOFFModule::SourceNameOf(const XCOFFEntry& file) const {
  for (uint32_t at = 0; at < file.aux.Size(); at += XCOFFSymbol::kSize) {
    // The byte after the name tells what an auxiliary entry names, and 0 stands for the source
    // file. Without such an entry the symbol's own name serves.
    const bool namesSource = file.aux.At(at + kXCOFFFileNameSize).U8() == 0;
    if (namesSource) return XCOFF_ReadName(file.aux.Slice(at, kXCOFFFileNameSize), strings_);
  }
  return NameOf(file);
}

void XCOFFModule::CollectSymbol(XCOFFEntry& symbol, FileGroup& group) {
  const XCOFFSymbolType type = symbol.csectEntry.Type();
  if (type == XCOFFSymbolType::Definition || type == XCOFFSymbolType::Common) {
    // Called for its check alone: CollectCsects later uses the section number as an index.
    SectionNumbered(symbol.section);
    symbol.csect = group.csects.emplace_back(&csects_.emplace_back(Csect{&symbol}));
    if (symbol.csect->Class() == MappingClass::TC0) group.tocAnchor = symbol.value;
  } else if (type == XCOFFSymbolType::Label) {
    // For a label, the length field holds the index of its csect's symbol. That symbol must come
    // earlier in the table, or it has no csect yet.
    symbol.csect = SymbolAt(symbol.csectEntry.length).csect;
    // A label may stand right at the end of its csect. One that lies before the start wraps to a
    // large difference and is rejected as well.
    if (!symbol.csect || symbol.value - symbol.csect->Address() > symbol.csect->Length()) {
      throw MalformedInput();
    }
    symbol.csect->labels.push_back(&symbol);
  }
}

// The group begins at `first`, and its ordinary symbols at `from`. Returns where it ends.
size_t XCOFFModule::CollectGroup(size_t first, size_t from) {
  FileGroup group;
  // A source file without an anchor of its own uses the one before it.
  if (!groups_.empty()) group.tocAnchor = groups_.back().tocAnchor;
  if (first != from) group.sourceName = SourceNameOf(symbols_[first]);
  size_t end = from;
  for (; end < symbols_.size() && symbols_[end].storage != XCOFFStorage::File; ++end) {
    XCOFFEntry& symbol = symbols_[end];
    // Symbols of section 0 are defined elsewhere and get no csect.
    if (symbol.HasCsectEntry() && symbol.section != 0) CollectSymbol(symbol, group);
  }
  group.symbols = std::span(symbols_).subspan(from, end - from);
  // Being stable, the sort keeps the csects of one section in symbol order.
  std::ranges::stable_sort(group.csects, {},
                           [](const Csect* csect) { return csect->symbol->section; });
  groups_.push_back(std::move(group));
  return end;
}

void XCOFFModule::AttachRelocations(const XCOFFSectionHeader& section, std::vector<Csect*> csects,
                                    std::string_view path) {
  if (section.relocationCount == 0) return;
  std::ranges::stable_sort(csects, {}, &Csect::Address);
  ByteReader table = file_.At(section.relocationsOffset);
  for (const auto& relocation : Record_ReadArray<XCOFFRelocation>(table, section.relocationCount)) {
    // This type only keeps its target alive and changes no field.
    if (relocation.type == XCOFFRelocationType::Reference) continue;
    if (!XCOFF_ReferenceKind(relocation)) {
      LinkMsg_Fatal(LinkMessage::UnsupportedRelocation, kLinkFailed, relocation.Sign(),
                    relocation.Bits() - 1, static_cast<int>(relocation.type), path);
    }
    CsectContaining(csects, relocation.address).relocations.push_back(relocation);
  }
}

void XCOFFModule::CollectCsects(std::string_view path) {
  ReadSymbols();

  // The value of each file entry is the index of the next.
  size_t file = CollectGroup(0, 0);
  while (file < symbols_.size() && symbols_[file].storage == XCOFFStorage::File) {
    CollectGroup(file, file + 1);
    const size_t next = PlaceOf(symbols_[file].value);
    // A chain that does not advance ends here, or the loop might never finish.
    if (next <= file) break;
    file = next;
  }

  std::vector<std::vector<Csect*>> bySection(sections_.size());
  for (Csect& csect : csects_) {
    // CsectContaining cannot work with empty csects, and no relocation can lie in one.
    if (csect.Length() > 0) bySection[csect.symbol->section - 1].push_back(&csect);
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    AttachRelocations(sections_[i], std::move(bySection[i]), path);
  }
}
