// The name table: an open hash table for look-ups, and beside it the chains and the id order that
// object files and precompiled headers need.
#include "common/support/NameTable.h"

#include <bit>

#include "common/support/ByteWriter.h"
#include "common/support/MemPool.h"

namespace {

constexpr size_t kFirstSlotCount = 1024;

// The look-up key: a multiplicative hash over eight characters at a time.
uint32_t KeyOf(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t key = text.size();
  for (; text.size() >= sizeof key; text.remove_prefix(sizeof key)) {
    key = std::rotl((key ^ ByteOrder_Load<uint64_t>(text.data(), kHostEndian)) * kMultiplier, 32);
  }
  uint64_t rest = 0;
  for (char c : text) rest = rest << 8 | uint8_t(c);
  key = (key ^ rest) * kMultiplier;
  return uint32_t((key ^ key >> 32) * kMultiplier >> 32);
}

}  // namespace

NameTable unitNames(permanentPool);

void NameTable_Init(int hashBits) { unitNames = NameTable(permanentPool, hashBits); }

uint16_t NameTable_Hash(std::string_view text, int hashBits) {
  // The length counts modulo 256; stored files depend on that.
  uint8_t length = uint8_t(text.size());
  uint8_t sum = 0;
  for (char c : text.substr(0, length)) sum = uint8_t(std::rotl(sum, 5) + uint8_t(c));
  return uint16_t((length << 8 | sum) & ((1 << hashBits) - 1));
}

NameTable::NameTable(MemPool& pool, int hashBits)
    : pool_(&pool),
      hashBits_(hashBits),
      slots_(pool.NewArray<Slot>(kFirstSlotCount), kFirstSlotCount),
      heads_(kNameBucketCount),
      tails_(kNameBucketCount) {}

NameEntry* NameTable::Find(std::string_view text) const {
  return slots_[SlotOf(text, KeyOf(text))].entry;
}

NameEntry* NameTable::Intern(std::string_view text) {
  uint32_t key = KeyOf(text);
  if (NameEntry* entry = slots_[SlotOf(text, key)].entry) return entry;
  return Insert(NewEntry(text, NameTable_Hash(text, hashBits_)), key);
}

NameEntry* NameTable::InternNumbered(std::string_view text) {
  return InternWithHash(text, NameTable_Hash(text, hashBits_));
}

NameEntry* NameTable::InternWithHash(std::string_view text, uint16_t hash) {
  uint32_t key = KeyOf(text);
  if (NameEntry* entry = slots_[SlotOf(text, key)].entry) return entry;
  NameEntry* entry = Insert(NewEntry(text, hash), key);
  GetId(entry);
  return entry;
}

int32_t NameTable::GetId(NameEntry* entry) {
  if (entry->id == kNoNameId) {
    entry->id = NextId();
    numbered_.push_back(entry);
  }
  return entry->id;
}

void NameTable::Write(ByteBuffer& buffer) const {
  ByteWriter writer(buffer, Endian::Big);
  for (const NameEntry* entry : numbered_) {
    writer.U16(entry->hash);
    writer.CString(entry->Text());
  }
  writer.Align(2);
}

void NameTable::Reserve(size_t count) {
  const size_t needed = (count_ + count) * 2;
  if (needed > slots_.size()) Rehash(std::bit_ceil(needed));
}

NameEntry* NameTable::Adopt(NameEntry* stored) {
  const uint32_t key = KeyOf(stored->Text());
  if (NameEntry* entry = slots_[SlotOf(stored->Text(), key)].entry) return entry;
  stored->next = nullptr;
  stored->binding = nullptr;
  stored->id = kNoNameId;
  stored->tag = 0;
  return Insert(stored, key);
}

// The slot that holds the text, or the free one where it belongs.
size_t NameTable::SlotOf(std::string_view text, uint32_t key) const {
  size_t mask = slots_.size() - 1;
  size_t index = key & mask;
  while (slots_[index].entry && (slots_[index].key != key || slots_[index].entry->Text() != text)) {
    index = (index + 1) & mask;
  }
  return index;
}

NameEntry* NameTable::NewEntry(std::string_view text, uint16_t hash) {
  auto* entry = pool_->New<NameEntry>(text.size() + 1);
  entry->id = kNoNameId;
  entry->length = uint32_t(text.size());
  entry->hash = hash;
  text.copy(entry->name, text.size());
  return entry;
}

NameEntry* NameTable::Insert(NameEntry* entry, uint32_t key) {
  Reserve(1);
  ++count_;
  slots_[SlotOf(entry->Text(), key)] = {entry, key};

  size_t bucket = entry->hash % kNameBucketCount;
  (tails_[bucket] ? tails_[bucket]->next : heads_[bucket]) = entry;
  return tails_[bucket] = entry;
}

void NameTable::Rehash(size_t slotCount) {
  const std::span<Slot> old = std::exchange(slots_, {pool_->NewArray<Slot>(slotCount), slotCount});
  size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.entry) continue;
    size_t index = slot.key & mask;
    while (slots_[index].entry) index = (index + 1) & mask;
    slots_[index] = slot;
  }
}
