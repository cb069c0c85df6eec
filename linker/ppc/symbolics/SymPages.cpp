/*
 * Lays out a symbol file as pages in one growing buffer. The constructor leaves the pages before
 * the first table blank, the tables follow one after another, and Finish patches the header in.
 * table_ and slotSize_ describe the one open table, so entries go between its BeginTable and
 * EndTable. WriteNames fills nameIndexes_, so NameIndex is of use only after it.
 */
#include "linker/ppc/symbolics/SymPages.h"

#include <algorithm>

#include "linker/ppc/objects/LinkMessages.h"

namespace {

constexpr uint32_t kBucketCount = 1 << kSymHashBits;
constexpr uint16_t kEndOfBucket = 0x0100;
constexpr uint32_t kNameAlignment = 2;

}  // namespace

SymPages::SymPages(const FileSpec& file) : file_(file) {
  writer_.PascalString(kSymVersion, kSymVersionSize);
  writer_.PadTo(kSymFirstTablePage * kSymPageSize);
}

void SymPages::BeginTable(SymTableDescriptor& table, uint32_t slotSize) {
  table_ = &table;
  slotSize_ = slotSize;
  table.firstPage = Narrow(writer_.Position() / kSymPageSize);
  writer_.Zeros(slotSize);
}

void SymPages::EndTable() {
  writer_.Align(kSymPageSize);
  table_->pageCount = Narrow(writer_.Position() / kSymPageSize - table_->firstPage);
}

uint32_t SymPages::AddSlot(uint32_t size) {
  // An entry never straddles two pages, so none may be larger than a page.
  if (writer_.Position() % kSymPageSize + size > kSymPageSize) writer_.Align(kSymPageSize);
  ++table_->objectCount;
  writer_.Zeros(size);
  return writer_.Position() - size;
}

uint32_t SymPages::AddBytes(ByteSpan entry) {
  const uint32_t offset = AddSlot(entry.size());
  // The address is worked out after AddSlot, since growing the buffer may move it.
  std::ranges::copy(entry, bytes_.data + offset);
  return offset;
}

// A name leaves room on its page for the end of its bucket.
uint32_t SymPages::WriteName(const NameEntry& name) {
  // A name of 4 characters takes 5 bytes with its length byte, rounded up to 6.
  const uint32_t size = AlignUp(std::min<uint32_t>(name.length, UINT8_MAX) + 1, kNameAlignment);
  if (writer_.Position() % kSymPageSize + size + sizeof kEndOfBucket >= kSymPageSize) {
    writer_.Align(kSymPageSize);
  }
  // Indexes count 2-byte units from the start of the table. The blank unit from BeginTable makes
  // the first name 1, so 0 can mean none.
  const uint32_t index = (writer_.Position() - table_->firstPage * kSymPageSize) / kNameAlignment;
  writer_.PascalString(name.Text());
  writer_.Align(kNameAlignment);
  return nameIndexes_[name.id] = index;
}

// The file's hash is the name table's, less its top bit.
void SymPages::WriteNames(const NameTable& names) {
  nameIndexes_.resize(names.NextId());
  BeginTable(header_.names, kNameAlignment);
  for (uint32_t bucket = 0; bucket < kBucketCount; ++bucket) {
    uint32_t first = 0;
    // Buckets of the name table that differ only above the file's hash bits are joined into one.
    for (size_t chain = bucket; chain < names.Buckets().size(); chain += kBucketCount) {
      for (const NameEntry* name = names.Buckets()[chain]; name; name = name->next) {
        const uint32_t index = WriteName(*name);
        if (first == 0) first = index;
      }
    }
    if (first != 0) writer_.U16(kEndOfBucket);
    writer_.Patch32(kSymHashPage * kSymPageSize + bucket * sizeof first, first);
  }
  EndTable();
  // Names don't go through AddSlot, so nothing has counted them; the size of the table in bytes is
  // set instead.
  header_.names.objectCount = header_.names.pageCount * kSymPageSize;
}

uint16_t SymPages::Narrow(uint32_t index) const {
  if (index >= kSymFileMarker) {
    LinkMsg_Fatal(LinkMessage::CantWriteSymFile, kLinkFailed, file_.Path());
  }
  return index;
}

ByteSpan SymPages::Finish() {
  Record_Patch(writer_, kSymVersionSize, header_);
  return bytes_.Bytes();
}
