// The image is put together in memory. Its headers come last, since they describe the sections of
// exports and base relocations, which are made on the way.
#include "linker/x86/output/PEWriter.h"

#include <algorithm>

#include "common/formats/Record.h"
#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/Relocate.h"
#include "linker/x86/Sections.h"
#include "linker/x86/Symbols.h"
#include "linker/x86/codeview/CVWriter.h"

namespace {

constexpr uint32_t kReadOnlyData = kCOFFRead | kCOFFInitializedData;
constexpr uint16_t kImageFlags = COFFFileHeader::kExecutable | COFFFileHeader::kLinesStripped |
                                 COFFFileHeader::kLocalSymbolsStripped |
                                 COFFFileHeader::k32BitMachine;

uint32_t EntryAddress(const LinkState& link) {
  const std::string& name = link.options.mainName;
  if (link.options.noEntry) return 0;
  const SymbolEntry* entry = LinkX86_LookupSymbol(link, name);
  if (!entry) LinkX86_Fatal(LinkError::UndefinedSymbol, {LinkX86_DisplayName(name)});
  return entry->Address();
}

// Where the section of that name lies, even if it was merged into another.
PEDirectory ExtentOf(const LinkState& link, std::string_view name) {
  const OutSection* section = LinkX86_FindSection(link, name);
  if (!section) return {};
  if (section->number) return {section->address, section->size};
  PEDirectory extent;
  for (const auto& [groupName, group] : section->groups) {
    for (const Contribution* piece : group) {
      if (!piece->IsInImage()) continue;
      if (!extent.address) extent.address = piece->address;
      extent.size = piece->address + piece->size - extent.address;
    }
  }
  return extent;
}

void CheckResources(const LinkState& link) {
  const OutSection* section = LinkX86_FindSection(link, ".rsrc");
  if (!section || section->groups.empty()) return;
  const SectionGroup& group = section->groups.begin()->second;
  if (std::ranges::any_of(group, [&](auto* piece) { return piece->object != group[0]->object; })) {
    LinkX86_Error(LinkError::SecondResourceFile);
  }
}

// For each export, in the order of their ordinals.
std::vector<uint32_t> ExportedAddresses(const LinkState& link) {
  std::vector<uint32_t> addresses;
  for (const ExportEntry& entry : link.exports) {
    if (!entry.symbol->Definition())
      LinkX86_Error(LinkError::UndefinedSymbol, {entry.symbol->name});
    if (addresses.size() < entry.ordinal) addresses.resize(entry.ordinal);
    addresses[entry.ordinal - 1] = entry.symbol->Address();
  }
  return addresses;
}

void PEWrite_ExportSectionData(const LinkState& link, ByteWriter& out, uint32_t address) {
  const std::string_view libraryName = link.options.outputFile.Leaf();
  const std::vector<uint32_t> functions = ExportedAddresses(link);
  PEExportDirectory directory = {.timeStamp = LinkX86_TimeStamp(),
                                 .major = link.options.header.userMajor,
                                 .minor = link.options.header.userMinor,
                                 .functionCount = uint32_t(functions.size()),
                                 .nameCount = uint32_t(link.exports.size())};
  directory.functions = address + PEExportDirectory::kSize;
  directory.names = directory.functions + directory.functionCount * sizeof(uint32_t);
  directory.ordinals = directory.names + directory.nameCount * sizeof(uint32_t);
  directory.libraryName = directory.ordinals + directory.nameCount * sizeof(uint16_t);
  Record_Write(out, directory);

  for (const uint32_t function : functions) out.U32(function);
  uint32_t name = directory.libraryName + libraryName.size() + 1;
  for (const ExportEntry& entry : link.exports) {
    out.U32(name);
    name += entry.name.size() + 1;
  }
  for (const ExportEntry& entry : link.exports) out.U16(entry.ordinal - directory.ordinalBase);
  out.CString(libraryName);
  for (const ExportEntry& entry : link.exports) out.CString(entry.name);
  out.Zeros(link.unusedExportBytes);
}

// A block for each page that has any; an image without them has one empty block.
void PEWrite_RelocSectionData(std::vector<uint32_t>& addresses, ByteWriter& out) {
  using Block = PEBaseRelocationBlock;
  if (addresses.empty()) return Record_Write(out, Block());
  if (!std::ranges::is_sorted(addresses)) std::ranges::sort(addresses);
  for (auto next = addresses.begin(); next != addresses.end();) {
    const uint32_t start = out.Position();
    const uint32_t page = *next - *next % Block::kPageSize;
    out.Zeros(Block::kSize);
    for (; next != addresses.end() && *next - page < Block::kPageSize; ++next) {
      out.U16(Block::kWordType | (*next - page));
    }
    out.Align(sizeof(uint32_t));
    Record_Patch(out, start, Block{page, out.Position() - start});
  }
}

class ImageWriter {
 public:
  explicit ImageWriter(const LinkState& link) : link_(link) {}

  ByteSpan Write() {
    header_.entry = EntryAddress(link_);
    header_.headersSize = link_.headersSize;
    header_.imageSize = AlignUp(link_.imageSize, kPESectionAlignment);
    SetDirectories();

    out_.Zeros(link_.headersSize);
    for (const OutSection* section : link_.layout) WriteSection(*section);
    if (link_.HasExports()) {
      AddOwnSection(".edata", kReadOnlyData, PEDirectory::kExports,
                    [&] { PEWrite_ExportSectionData(link_, out_, header_.imageSize); });
    }
    AddOwnSection(".reloc", kReadOnlyData | kCOFFDiscardable, PEDirectory::kBaseRelocations,
                  [&] { PEWrite_RelocSectionData(baseRelocations_, out_); });
    if (link_.debugDirectory && link_.debugDirectory->IsInImage()) WriteCodeView();
    WriteHeaders();
    return image_.Bytes();
  }

 private:
  void SetDirectories() {
    PEDirectory* directories = header_.directories;
    header_.directoryCount = PEDirectory::kCount;
    directories[PEDirectory::kImports] = ExtentOf(link_, ".idata");
    directories[PEDirectory::kResources] = ExtentOf(link_, ".rsrc");
    CheckResources(link_);
    const SymbolEntry* threadData = LinkX86_LookupSymbol(link_, "__tls_used");
    if (threadData && threadData->contribution && threadData->contribution->IsInImage()) {
      directories[PEDirectory::kThreadData] = {threadData->Address(), kPEThreadDirectorySize};
    }
  }

  void WriteSection(const OutSection& section) {
    AddHeader(section.name, *section.flags, {section.address, section.size}, section.fileOffset);
    if (section.Has(kCOFFUninitializedData)) return;
    out_.Zeros(AlignUp(section.size, kPEFileAlignment));
    for (const Contribution* piece : section.contents) {
      const std::span<uint8_t> place = image_.Bytes().subspan(FileOffset(*piece), piece->size);
      std::ranges::copy(piece->data, place.begin());
      LinkX86_ApplyRelocations(link_, *piece, place, baseRelocations_);
    }
  }

  static uint32_t FileOffset(const Contribution& piece) {
    return piece.section->fileOffset + piece.OffsetInSection();
  }

  void AddOwnSection(std::string_view name, uint32_t flags, PEDirectory::Index directory,
                     auto writeData) {
    const uint32_t start = out_.Position();
    writeData();
    const PEDirectory extent = {header_.imageSize, out_.Position() - start};
    out_.Align(kPEFileAlignment);
    AddHeader(name, flags, extent, start);
    header_.directories[directory] = extent;
    header_.imageSize += AlignUp(extent.size, kPESectionAlignment);
  }

  void AddHeader(std::string_view name, uint32_t flags, PEDirectory extent, uint32_t fileOffset) {
    const uint32_t size = AlignUp(extent.size, kPEFileAlignment);
    sections_.push_back({.name = name,
                         .virtualSize = extent.size,
                         .address = extent.address,
                         .size = flags & kCOFFUninitializedData ? 0 : size,
                         .dataOffset = fileOffset,
                         .flags = flags & ~kCOFFAlignmentMask});
    (flags & kCOFFCode              ? header_.codeSize
     : flags & kCOFFInitializedData ? header_.dataSize
                                    : header_.uninitializedSize) += size;
  }

  // The address of the first section of the layout with that flag; 0 if there is none.
  uint32_t FirstAddress(uint32_t flag) const {
    for (const OutSection* section : link_.layout) {
      if (section->Has(flag) && (flag == kCOFFCode || !section->Has(kCOFFCode))) {
        return section->address;
      }
    }
    return 0;
  }

  void WriteCodeView() {
    const ByteBuffer block = CVWrite_Write(link_);
    const PEDebugDirectory entry = {
        .timeStamp = LinkX86_TimeStamp(), .dataSize = block.size, .dataOffset = out_.Position()};
    Record_Patch(out_, FileOffset(*link_.debugDirectory), entry);
    header_.directories[PEDirectory::kDebug] = {link_.debugDirectory->address, entry.kSize};
    out_.Bytes(block.Bytes());
  }

  void WriteHeaders() {
    header_.codeBase = FirstAddress(kCOFFCode);
    header_.dataBase = FirstAddress(kCOFFInitializedData);
    if (!header_.dataBase) header_.dataBase = FirstAddress(kCOFFUninitializedData);
    const uint16_t flags =
        kImageFlags | (link_.isSharedLibrary ? COFFFileHeader::kSharedLibrary : 0);

    ByteBuffer headers;
    ByteWriter out(headers, Endian::Little);
    for (const uint16_t field : kPEDosHeader) out.U16(field);
    out.PadTo(kPESignatureOffsetField);
    out.U32(kPESignatureOffset);
    out.Text(kPEDosProgram);
    out.PadTo(kPESignatureOffset);
    out.Text(kPESignature);
    Record_Write(out, COFFFileHeader{.sectionCount = uint16_t(sections_.size()),
                                     .timeStamp = LinkX86_TimeStamp(),
                                     .optionalHeaderSize = PEOptionalHeader::kSize,
                                     .flags = flags});
    Record_Write(out, header_);
    for (const COFFSectionHeader& section : sections_) Record_Write(out, section);
    std::ranges::copy(headers.Bytes(), image_.data);
  }

  const LinkState& link_;
  ByteBuffer image_;
  ByteWriter out_{image_, Endian::Little};
  PEOptionalHeader header_ = link_.options.header;
  std::vector<COFFSectionHeader> sections_;
  std::vector<uint32_t> baseRelocations_;
};

}  // namespace

void LinkX86_AddDebugDirectory(LinkState& link) {
  static constexpr uint8_t kPlaceholder[PEDebugDirectory::kSize] = {};
  Contribution& entry = LinkX86_AddContribution(link, ".rdata", kReadOnlyData);
  if (entry.section->groups[""].size() == 1) entry.section->flags = kReadOnlyData;
  entry.data = kPlaceholder;
  entry.size = sizeof kPlaceholder;
  link.debugDirectory = &entry;
}

void PEWrite_WriteImage(const LinkState& link) {
  ImageWriter writer(link);
  const ByteSpan image = writer.Write();
  if (LinkX86_HasErrors()) return;
  const bool isApplication = link.options.projectType == ProjectType::Application;
  LinkX86_WriteFile(link.options.outputFile, image,
                    isApplication ? kApplicationFile : kSharedLibraryFile);
}
