// The loader section comes first in the file, so that a loader has what it needs at the start.
#include "linker/ppc/pef/PEFWriter.h"

#include <algorithm>
#include <cstring>

#include "common/formats/PEF.h"
#include "common/formats/Record.h"
#include "common/support/OutOfMemory.h"
#include "linker/ppc/LinkFiles.h"
#include "linker/ppc/pef/LoaderRelocations.h"
#include "linker/ppc/pef/PackedData.h"

namespace {

// The values are the places in the section header table, not the order in the file. The loader
// section is last, so its value is also the number of sections before it, which WritePEF gives as
// the instantiated count.
enum SectionIndex : int16_t { kCodeSection, kDataSection, kLoaderSection, kPEFSectionCount };

constexpr uint32_t kSectionAlignment = 16;
// What the headers and a loader section take in most fragments; a larger one moves the buffer.
constexpr size_t kExpectedLoaderSize = 0x10000;

[[noreturn]] void FailTooLarge(const LinkState& link) {
  LinkMsg_Fatal(LinkMessage::CantWriteApplication, QO_NO_MEMORY, link.settings.outputFile.Path());
}

int16_t SectionOf(const LinkObject& symbol) {
  // The section number then only marks a re-export; CollectExports gives the import index as the
  // value in place of an address.
  if (symbol.imported) return kPEFReexportedImport;
  return symbol.InCodeSection() ? kCodeSection : kDataSection;
}

PEFEntryPoint EntryPointOf(const LinkObject* routine) {
  return routine ? PEFEntryPoint{SectionOf(*routine), routine->Address()} : PEFEntryPoint{};
}

// Aims at two or three exports a slot.
uint32_t ExportHashPower(size_t count) {
  constexpr uint32_t kLargestPower = 13;
  constexpr uint32_t kLargestDoubledPower = 9;
  constexpr uint32_t kChainLimit = 5;
  // With 100 exports the loop stops at 5, as 100 >> 5 is 3, and the result is 6, or 64 slots. With
  // none it stops at 0 and the result is 1, so there are still two slots.
  uint32_t power = 0;
  while (power < kLargestPower && count >> power >= kChainLimit) ++power;
  return power <= kLargestDoubledPower ? power + 1 : power;
}

// Builds the loader section in section_ while the names gather in strings_, because the string
// table follows the import tables and relocations whose records already hold offsets into it. Each
// record takes its offset from the current size of strings_ before its name is appended. A builder
// is good for one Build.
class LoaderBuilder {
 public:
  explicit LoaderBuilder(const LinkState& link) : link_(link) {}

  ByteSpan Build() {
    header_.main = EntryPointOf(link_.entries.main);
    header_.init = EntryPointOf(link_.entries.init);
    header_.term = EntryPointOf(link_.entries.term);
    // This only holds the header's place. The counts and offsets are filled in as the parts are
    // written, and the patch at the end of Build puts the final header over it.
    Record_Write(writer_, header_);
    WriteImportedLibraries();
    WriteImportedSymbols();
    WriteRelocations();

    // This must come before the strings are copied, as it adds the names of the exports to them.
    std::vector<Export> exports = CollectExports();
    header_.stringsOffset = writer_.Position();
    writer_.Bytes(strings_.Bytes());
    writer_.Align(kWordSize);
    WriteExports(exports);
    Record_Patch(writer_, 0, header_);
    // The bytes belong to the builder, so the span must not outlive it.
    return section_.Bytes();
  }

 private:
  struct Export {
    PEFExportKey key;
    PEFExportedSymbol symbol;
  };

  PEFSymbolWord AddName(const LinkObject& symbol, bool weak) {
    // Taken before the append, so it is where this name starts. It shares a word with the class
    // and the weak flag, so one beyond the mask ends the link.
    const uint32_t offset = strings_.size;
    if (offset > PEFSymbolWord::kNameOffsetMask) FailTooLarge(link_);
    ByteBuffer_AppendText(strings_, symbol.Name());
    const bool isDescriptor = symbol.mappingClass == MappingClass::DS;
    return PEFSymbolWord::Make(
        isDescriptor ? PEFSymbolClass::TransitionVector : PEFSymbolClass::Data, offset, weak);
  }

  void WriteImportedLibraries() {
    for (const ObjectFile& library : link_.objects) {
      if (!library.IsUsedLibrary()) continue;
      const uint8_t options = (library.initBefore ? PEFImportedLibrary::kInitBefore : 0) |
                              (library.weak ? PEFImportedLibrary::kWeak : 0);
      // The record takes the offset of the name, so it has to be written before the name is
      // appended.
      Record_Write(writer_, PEFImportedLibrary{strings_.size, library.oldImplementationVersion,
                                               library.currentVersion, library.importCount,
                                               library.firstImport, options});
      ByteBuffer_AppendCString(strings_, LinkPPC_FragmentName(library.leafName->Text()));
      ++header_.importedLibraryCount;
    }
  }

  void WriteImportedSymbols() {
    header_.importedSymbolCount = link_.importCount;
    // A library's record names its imports by first index and count, so the symbols must go out in
    // the same order of libraries, with the same filter.
    for (const ObjectFile& library : link_.objects) {
      if (!library.IsUsedLibrary()) continue;
      for (const LinkObject* symbol : library.symbols) {
        // The header's count comes from the link and is not counted here, so the symbols that pass
        // this test have to agree with it.
        if (!symbol->live) continue;
        Record_Write(writer_, AddName(*symbol, library.weak));
        // AddName adds no terminator. The names of imports get one here, while those of exports
        // are left without.
        ByteBuffer_AppendByte(strings_, 0);
      }
    }
  }

  void WriteRelocations() {
    const std::vector<uint16_t> blocks = LinkPPC_WriteRelocations(link_);
    // Only the data section has relocations, so there is a single relocation header.
    header_.relocationSectionCount = 1;
    Record_Write(writer_,
                 PEFRelocationHeader{.section = kDataSection, .count = uint32_t(blocks.size())});
    header_.relocationsOffset = writer_.Position();
    for (const uint16_t block : blocks) writer_.U16(block);
    // Three blocks take 6 bytes and are padded to 8. The count in the header leaves out the
    // padding.
    writer_.Align(kWordSize);
  }

  std::vector<Export> CollectExports() {
    std::vector<Export> exports;
    for (const ObjectFile& file : link_.objects) {
      for (const LinkObject* symbol : file.symbols) {
        if (!symbol->live || !symbol->exported) continue;
        const uint32_t value = symbol->imported ? symbol->importIndex : symbol->Address();
        exports.push_back({PEFExportKey::Of(symbol->Name()),
                           {AddName(*symbol, /*weak=*/false), value, SectionOf(*symbol)}});
      }
    }
    // A slot's word keeps the index of its first export in the bits below the chain count, so the
    // number of exports has to fit there.
    if (exports.size() >> kPEFChainCountShift) FailTooLarge(link_);
    return exports;
  }

  // The keys and the symbols are in slot order; within a slot the last one found comes first.
  void WriteExports(std::vector<Export>& exports) {
    const uint32_t power = ExportHashPower(exports.size());
    header_.exportHashOffset = writer_.Position();
    header_.exportHashPower = power;
    header_.exportCount = exports.size();

    std::ranges::reverse(exports);
    // The sort has to be stable, or the reversed order within a slot would be lost. The loop below
    // relies on each slot's exports being adjacent.
    std::ranges::stable_sort(exports, {}, [&](const Export& each) { return each.key.Slot(power); });
    uint32_t end = 0;
    // Slots with 2, 0 and 1 exports get the first indexes 0, 2 and 2. An empty slot still has a
    // word, with a count of 0.
    for (uint32_t slot = 0; slot < 1u << power; ++slot) {
      const uint32_t first = end;
      while (end < exports.size() && exports[end].key.Slot(power) == slot) ++end;
      writer_.U32((end - first) << kPEFChainCountShift | first);
    }
    // The two tables are parallel: a symbol is found by the index of its key, so both are written
    // from the same sorted list.
    for (const Export& each : exports) Record_Write(writer_, each.key);
    for (const Export& each : exports) Record_Write(writer_, each.symbol);
  }

  const LinkState& link_;
  PEFLoaderHeader header_;
  ByteBuffer section_;
  ByteWriter writer_{section_, Endian::Big};
  ByteBuffer strings_;
};

// Appends a section, and fills in its header.
void AddSection(ByteWriter& file, SectionIndex index, PEFSectionHeader header, ByteSpan contents) {
  // The position is already aligned, since the head and each earlier section end with an Align.
  // The length leaves out the padding that follows. The header goes to the place that `index`
  // gives, so sections can be added in any order.
  header.containerOffset = file.Position();
  header.containerLength = contents.size();
  file.Bytes(contents);
  file.Align(kSectionAlignment);
  Record_Patch(file, Record_Size<PEFContainerHeader>() + index * Record_Size<PEFSectionHeader>(),
               header);
}

PEFSectionHeader DataSectionHeader(const LinkState& link) {
  // The container offset and length are left for whoever places the section, as they depend on the
  // packed bytes.
  const bool isPacked = !link.settings.unpackedData;
  return {.totalLength = link.layout.dataSize,
          .unpackedLength = link.layout.initializedSize,
          .kind = isPacked ? PEFSectionKind::PackedData : PEFSectionKind::UnpackedData,
          .share = link.settings.shareData ? PEFShareKind::Global : PEFShareKind::Process};
}

// Packing a byte costs at most a byte and a half, and a run a few more.
size_t MostPackedSize(uint32_t size) { return size_t{size} * 2 + kSectionAlignment; }

// The headers and the loader section go before the code in its image, and the data section after
// it, so that the file is written from the image as it is. False if they don't fit in its room.
bool WriteAroundCode(const LinkState& link, ByteWriter& file, ByteSpan data) {
  const size_t headSize = file.Position();
  const uint32_t codeSize = link.layout.codeSize;
  // Offsets here count from the start of the file, not of the image. A head of 0x1230 and code of
  // 0x105 end at 0x1335, so the data starts at 0x1340.
  const size_t dataOffset = AlignUp(headSize + codeSize, size_t{kSectionAlignment});
  const size_t end = AlignUp(dataOffset + data.size(), size_t{kSectionAlignment});
  // The bytes of the image past the code; they must hold the padding, the data and the final
  // padding.
  const size_t room = link.codeImage->size - link.codeRoom - codeSize;
  // Nothing has been changed up to here, so on false the caller can go on with `file` as it was.
  if (headSize > link.codeRoom || end - headSize - codeSize > room) return false;

  const auto patch = [&](SectionIndex index, PEFSectionHeader header, size_t offset, size_t size) {
    header.containerOffset = offset;
    header.containerLength = size;
    Record_Patch(file, Record_Size<PEFContainerHeader>() + index * Record_Size<PEFSectionHeader>(),
                 header);
  };
  // The headers are patched in `file`, so this must come before the head is copied into the image.
  patch(kCodeSection, {.totalLength = codeSize, .unpackedLength = codeSize}, headSize, codeSize);
  patch(kDataSection, DataSectionHeader(link), dataOffset, data.size());
  // The padding is zero, as the image came.
  uint8_t* const start = link.codeImage->data + link.codeRoom - headSize;
  // The head ends exactly where the code begins, which puts the code at offset headSize without
  // moving it.
  std::memcpy(start, file.Buffer().data, headSize);
  // An empty span may have a null pointer, which memcpy must not be given.
  if (!data.empty()) std::memcpy(start + dataOffset, data.data(), data.size());
  LinkPPC_WriteFile(link.settings.outputFile, ByteSpan(start, end), kFragmentFile,
                    LinkMessage::CantWriteApplication);
  return true;
}

}  // namespace

size_t LinkPPC_FileRoom(const LinkState& link) {
  // The packed size isn't known before packing, so the worst case is used. The extra alignment
  // covers the padding between the code and the data.
  const size_t room =
      kFileHeadRoom + kSectionAlignment + MostPackedSize(link.layout.initializedSize);
  return link.layout.codeSize + room <= kMaxHandleSize ? room : 0;
}

void LinkPPC_WritePEF(const LinkState& link) {
  ByteBuffer contents;
  const size_t expected =
      size_t{link.layout.codeSize} + link.layout.initializedSize + kExpectedLoaderSize;
  if (expected > kMaxHandleSize) OutOfMemory_Raise();
  // Room for the sections, so that the file is written from one buffer that never moves.
  if (link.codeRoom == 0) ByteBuffer_Grow(contents, expected);
  ByteWriter file(contents, Endian::Big);
  Record_Write(file, PEFContainerHeader{.currentVersion = link.settings.currentVersion,
                                        .sectionCount = kPEFSectionCount,
                                        .instantiatedSectionCount = kLoaderSection});
  // Blank section headers, which AddSection or WriteAroundCode patch once the offsets are known.
  file.Zeros(kPEFSectionCount * Record_Size<PEFSectionHeader>());
  file.Align(kSectionAlignment);

  const uint32_t codeSize = link.layout.codeSize;
  // The temporary builder lives to the end of this statement, by which time AddSection has copied
  // its bytes.
  AddSection(file, kLoaderSection, {.kind = PEFSectionKind::Loader}, LoaderBuilder(link).Build());
  const ByteSpan image = link.dataImage->Bytes();
  const ByteBuffer packed = link.settings.unpackedData ? ByteBuffer() : LinkPPC_PackData(image);
  // `data` is a view of `packed` or of the data image, so `packed` has to stay alive until the
  // file is written.
  const ByteSpan data = link.settings.unpackedData ? image : ByteSpan(packed.Bytes());
  if (link.codeRoom > 0 && WriteAroundCode(link, file, data)) return;

  // Asks only for what is still to come. If the loader section outgrew the estimate, min makes
  // this 0 where the subtraction would wrap.
  ByteBuffer_Grow(contents, expected - std::min<size_t>(expected, contents.size));
  // The code doesn't start the image when there is head room, so that room is skipped.
  AddSection(file, kCodeSection, {.totalLength = codeSize, .unpackedLength = codeSize},
             link.codeImage->Bytes().subspan(link.codeRoom, codeSize));
  AddSection(file, kDataSection, DataSectionHeader(link), data);
  LinkPPC_WriteFile(link.settings.outputFile, contents.Bytes(), kFragmentFile,
                    LinkMessage::CantWriteApplication);
}
