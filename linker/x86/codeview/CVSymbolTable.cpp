/*
 * Collects symbol records in one buffer and writes them with two lookup tables, one by name
 * checksum and one by address. Each added record also leaves an entry with its offset, checksum
 * and place, and both tables are built from these entries when the subsection is written. Adding a
 * record takes two steps: BeginRecord leaves the length at 0, and CVRecord_End has to set it.
 */
#include "linker/x86/codeview/CVSymbolTable.h"

#include <algorithm>

namespace {

constexpr size_t kEntriesPerBucket = 10;
constexpr size_t kFewestBuckets = 2;
constexpr size_t kMostBuckets = 1024;

// It is the same for names that differ only in case.
uint32_t NameChecksum(std::string_view name) {
  constexpr uint32_t kCaseMask = 0xDFDFDFDF;
  uint32_t tail = 0;
  for (; name.size() % sizeof(uint32_t); name.remove_suffix(1)) {
    // The bytes beyond the last whole word are taken from the end, and the mask clears the bit
    // that tells cases apart. For "abcde", 'e' becomes 0x45 and the tail 0x4500; "abcd" gives
    // 0x44434241, rotated to 0x44342414, and the result is 0x44346114.
    tail = (tail | uint8_t(name.back() & kCaseMask)) << 8;
  }
  uint32_t sum = 0;
  for (ByteReader words(AsBytes(name), Endian::Little); !words.AtEnd();) {
    sum = std::rotl(sum ^ (words.U32() & kCaseMask), 4);
  }
  return sum ^ tail;
}

// A record's offset, and its checksum or its offset in a section.
using Bucket = std::vector<std::pair<uint32_t, uint32_t>>;

void WriteBuckets(ByteWriter& out, const std::vector<Bucket>& buckets) {
  out.U16(buckets.size());
  out.U16(0);
  uint32_t offset = 0;
  for (const Bucket& bucket : buckets) {
    out.U32(offset);
    // An entry takes 8 bytes and offsets count from the first entry, so buckets of 2, 0 and 1
    // entries start at 0, 16 and 16.
    offset += bucket.size() * 2 * sizeof(uint32_t);
  }
  for (const Bucket& bucket : buckets) out.U32(bucket.size());
  for (const Bucket& bucket : buckets) {
    for (const auto& [recordOffset, key] : bucket) out.U32(recordOffset), out.U32(key);
  }
}

}  // namespace

ByteWriter CVSymbolTable::BeginRecord(CVSymbolKind kind, std::string_view name, Place place) {
  // The entry is made before anything is written, while the size of the buffer is still the offset
  // of the new record. The checksum covers at most 255 bytes, which is as much as a one-byte
  // length can count.
  entries_.push_back({records_.size, NameChecksum(name.substr(0, UINT8_MAX)), place});
  ByteWriter out(records_, Endian::Little);
  out.U16(0);
  out.U16(uint16_t(kind));
  return out;
}

void CVSymbolTable::AddPublic(std::string_view name, Place place) {
  ByteWriter out = BeginRecord(CVSymbolKind::Public, name, place);
  Record_Write(out, CVDataSymbol{.offset = place.offset, .section = place.section});
  out.PascalString(name);
  CVRecord_End(out, entries_.back().recordOffset);
}

void CVSymbolTable::AddReference(CVSymbolKind kind, std::string_view name, Place place,
                                 uint16_t module, uint32_t symbolOffset) {
  ByteWriter out = BeginRecord(kind, name, place);
  out.U32(entries_.back().checksum);
  out.U32(symbolOffset);
  out.U16(module);
  CVRecord_End(out, entries_.back().recordOffset);
}

void CVSymbolTable::WriteNameTable(ByteWriter& out) const {
  // 45 entries give 4 buckets, and 5 entries give the minimum of 2, so the remainder below never
  // divides by zero.
  std::vector<Bucket> buckets(
      std::clamp(entries_.size() / kEntriesPerBucket, kFewestBuckets, kMostBuckets));
  for (const Entry& entry : entries_) {
    buckets[entry.checksum % buckets.size()].emplace_back(entry.recordOffset, entry.checksum);
  }
  WriteBuckets(out, buckets);
}

void CVSymbolTable::WriteAddressTable(ByteWriter& out, uint16_t sectionCount) const {
  std::vector<Entry> sorted = entries_;
  // Places compare by section and then by offset, so each section's bucket is filled in rising
  // order.
  std::ranges::stable_sort(sorted, {}, &Entry::place);
  std::vector<Bucket> sections(sectionCount);
  for (const Entry& entry : sorted) {
    // A symbol outside the numbered sections is left out here but can still be found by name.
    if (entry.place.section == 0 || entry.place.section > sectionCount) continue;
    sections[entry.place.section - 1].emplace_back(entry.recordOffset, entry.place.offset);
  }
  WriteBuckets(out, sections);
}

void CVSymbolTable::Write(ByteWriter& out, uint16_t sectionCount) const {
  const uint32_t start = out.Position();
  CVHashedSymbolsHeader header = {.symbolsSize = records_.size};
  // The header holds the place until the sizes of both tables are known, and is then overwritten.
  Record_Write(out, header);
  out.Bytes(records_.Bytes());
  const uint32_t nameTable = out.Position();
  WriteNameTable(out);
  const uint32_t addressTable = out.Position();
  WriteAddressTable(out, sectionCount);
  header.nameTableSize = addressTable - nameTable;
  header.addressTableSize = out.Position() - addressTable;
  Record_Patch(out, start, header);
}
