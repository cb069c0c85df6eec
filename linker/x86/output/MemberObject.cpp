#include "linker/x86/output/MemberObject.h"

#include "linker/x86/LinkFiles.h"

MemberObject::MemberObject(uint16_t sectionCount, bool hasOptionalHeader)
    : header_{.sectionCount = sectionCount,
              .timeStamp = LinkX86_TimeStamp(),
              .optionalHeaderSize = uint16_t(hasOptionalHeader ? PEOptionalHeader::kSize : 0),
              .flags = COFFFileHeader::k32BitMachine} {
  out_.Zeros(COFFFileHeader::kSize);
  if (hasOptionalHeader) Record_Write(out_, PEOptionalHeader());
  out_.Zeros(sectionCount * COFFSectionHeader::kSize);
}

void MemberObject::AddSection(std::string_view name, uint32_t flags, ByteSpan data,
                              std::initializer_list<COFFRelocation> relocations) {
  COFFSectionHeader section = {.name = name,
                               .size = uint32_t(data.size()),
                               .dataOffset = out_.Position(),
                               .relocationCount = uint16_t(relocations.size()),
                               .flags = flags};
  out_.Bytes(data);
  if (section.relocationCount) section.relocationsOffset = out_.Position();
  for (const COFFRelocation& relocation : relocations) Record_Write(out_, relocation);

  const uint32_t table = COFFFileHeader::kSize + header_.optionalHeaderSize;
  Record_Patch(out_, table + sections_.size() * COFFSectionHeader::kSize, section);
  sections_.push_back(section);
  header_.symbolsOffset = out_.Position();
}

void MemberObject::AddSymbol(std::string_view name, uint16_t section,
                             COFFStorageClass storageClass) {
  // A symbol of the class Section has that section's characteristics for its value.
  constexpr uint32_t kWritableData = kCOFFRead | kCOFFWrite | kCOFFInitializedData;
  const uint32_t value = storageClass == COFFStorageClass::Section ? kWritableData : 0;
  WriteSymbol(name, {.value = value, .section = section, .storageClass = storageClass});
}

void MemberObject::AddComdatSymbol(uint16_t section, COFFSelection selection,
                                   uint16_t associatedSection) {
  const COFFSectionHeader& header = sections_[section - 1];
  WriteSymbol(header.name.Text(),
              {.section = section, .storageClass = COFFStorageClass::Static, .auxCount = 1});
  Record_Write(out_, COFFSectionAux{.size = header.size,
                                    .relocationCount = header.relocationCount,
                                    .associatedSection = associatedSection,
                                    .selection = selection});
}

void MemberObject::WriteSymbol(std::string_view name, COFFSymbol symbol) {
  symbol.name = name;
  if (name.size() > COFFName::kSize) {
    symbol.name = COFFName::InStringTable(kCOFFStringTableHeaderSize + strings_.size);
    ByteBuffer_AppendCString(strings_, name);
  }
  Record_Write(out_, symbol);
  header_.symbolCount += 1 + symbol.auxCount;
}

ByteSpan MemberObject::Finish(LinkHeap& heap) {
  out_.U32(kCOFFStringTableHeaderSize + strings_.size);
  out_.Bytes(strings_.Bytes());
  Record_Patch(out_, 0, header_);
  return heap.CopySpan<uint8_t>(bytes_.Bytes());
}
