// The name table: an open hash table for look-ups, and beside it the chains and the id order that
// object files and precompiled headers need.
#include "common/support/NameTable.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "common/support/ByteWriter.h"
#include "common/support/MemPool.h"

namespace {

constexpr size_t kFirstSlotCount = 1024;

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;

// Names are short, so they are read eight bytes at a time.
uint64_t Word(const char* p) { return ByteOrder_Load<uint64_t>(p, kHostEndian); }

// Up to eight bytes as a word, zero past the end, so that no byte after a text is read.
uint64_t PaddedWord(const char* p, size_t size) {
  uint64_t word = 0;
  std::memcpy(&word, p, std::min(size, sizeof word));
  return word;
}

// The key of the last kMaxShortName bytes of a text or fewer, zero-padded to two words, once `key`
// has taken in the bytes before them. Short names, nearly all, are only these two words, which the
// tokenizer has in hand.
inline uint32_t FinishKey(uint64_t key, uint64_t low, uint64_t high) {
  key = std::rotl((key ^ low) * kMultiplier, 32);
  key = (key ^ high) * kMultiplier;
  return uint32_t((key ^ key >> 32) * kMultiplier >> 32);
}

// The look-up key: a multiplicative hash over eight characters at a time.
inline uint32_t KeyOf(std::string_view text) {
  const char* p = text.data();
  size_t size = text.size();
  uint64_t key = size;
  for (; size > kMaxShortName; p += sizeof key, size -= sizeof key)
    key = std::rotl((key ^ Word(p)) * kMultiplier, 32);
  const size_t highSize = size > sizeof key ? size - sizeof key : 0;
  return FinishKey(key, PaddedWord(p, size), PaddedWord(p + sizeof key, highSize));
}

// Whether two short texts of `size` bytes are the same. They are compared as two words that may
// overlap, so that no byte outside either text is read.
inline bool SameShortText(const char* a, const char* b, size_t size) {
  if (size >= 8) return Word(a) == Word(b) && Word(a + size - 8) == Word(b + size - 8);
  if (size >= 4) {
    auto half = [](const char* p) { return ByteOrder_Load<uint32_t>(p, kHostEndian); };
    return half(a) == half(b) && half(a + size - 4) == half(b + size - 4);
  }
  return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

// Compared as views: an empty text may point at no bytes at all, which memcmp may not be given.
bool HasText(const NameEntry* entry, std::string_view text) { return entry->Text() == text; }

// The number of a serial name: '@' and a decimal number of 32 bits, written without leading zeros,
// so that each number has one text.
std::optional<uint32_t> SerialNumberOf(std::string_view text) {
  constexpr size_t kMostDigits = 10;
  if (text.size() < 2 || text.size() > 1 + kMostDigits || text[0] != '@') return std::nullopt;
  if (text[1] == '0' && text.size() > 2) return std::nullopt;
  uint64_t number = 0;
  for (char c : text.substr(1)) {
    const auto digit = uint8_t(c - '0');
    if (digit > 9) return std::nullopt;
    number = number * 10 + digit;
  }
  if (number > UINT32_MAX) return std::nullopt;
  return uint32_t(number);
}

}  // namespace

constinit NameTable unitNames;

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
      slots_(pool.NewArray<Slot>(kFirstSlotCount), kFirstSlotCount) {}

// The slot that holds the text, or the free one where it belongs.
inline size_t NameTable::SlotOf(std::string_view text, uint32_t key) const {
  size_t mask = slots_.size() - 1;
  size_t index = key & mask;
  for (;; index = (index + 1) & mask) {
    const Slot& slot = slots_[index];
    if (!slot.entry || (slot.key == key && HasText(slot.entry, text))) return index;
  }
}

// The index of the first slot from the text's own on that is free or holds a name of the same key
// and length.
inline size_t NameTable::FirstCandidate(std::string_view text, uint32_t key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t index = key & mask;; index = (index + 1) & mask) {
    const Slot& slot = slots_[index];
    if (!slot.entry || (slot.key == key && slot.entry->length == text.size())) return index;
  }
}

// Whether the occupied candidate slot holds the text, which is short; false leaves it open.
inline bool NameTable::IsShortMatch(const Slot& slot, std::string_view text) {
  return text.size() <= kMaxShortName && SameShortText(slot.entry->name, text.data(), text.size());
}

// Whether an entry with words holds the short text of these words.
inline bool NameTable::IsSameShortName(const NameEntry& entry, size_t size, uint64_t low,
                                       uint64_t high) {
  return entry.length == size && Word(entry.name) == low && Word(entry.name + sizeof low) == high;
}

NameEntry* NameTable::Find(std::string_view text) const {
  if (const auto number = SerialNumberOf(text)) return FindSerial(*number);
  const uint32_t key = KeyOf(text);
  const Slot& slot = slots_[FirstCandidate(text, key)];
  if (!slot.entry || IsShortMatch(slot, text)) return slot.entry;
  return slots_[SlotOf(text, key)].entry;
}

// Nearly every text that is looked up is short, and the first slot of its key and length holds it:
// that case is settled without a call, and everything else searches again out of line.
NameEntry* NameTable::Intern(std::string_view text) {
  if (text.starts_with('@')) [[unlikely]]
    return InternSearched(text, 0);
  const uint32_t key = KeyOf(text);
  const Slot& slot = slots_[FirstCandidate(text, key)];
  if (slot.entry && IsShortMatch(slot, text)) return slot.entry;
  return InternSearched(text, key);
}

// Only the text's own slot is looked at here, with no loop, so that the look keeps few values at
// once; a name that its slot doesn't hold is searched for out of line. A slot with words has an
// entry.
NameEntry* NameTable::InternShort(std::string_view text, uint64_t low, uint64_t high) {
  const uint32_t key = FinishKey(text.size(), low, high);
  const Slot& slot = slots_[key & (slots_.size() - 1)];
  if (slot.key == key && slot.hasWords && IsSameShortName(*slot.entry, text.size(), low, high))
    return slot.entry;
  return InternShortSearched(text, key, low, high);
}

// A name that the tokenizer reads once it mostly reads again soon, so one that is found past its
// own slot takes that slot, where the quick look finds it. The name that held it goes where this
// one was, which the search from its own slot still reaches, since no slot between is free.
NameEntry* NameTable::InternShortSearched(std::string_view text, uint32_t key, uint64_t low,
                                          uint64_t high) {
  Slot& slot = slots_[FirstCandidate(text, key)];
  if (!slot.entry || !slot.hasWords || !IsSameShortName(*slot.entry, text.size(), low, high))
    return InternSearched(text, key);
  Slot& own = slots_[key & (slots_.size() - 1)];
  std::swap(slot, own);
  return own.entry;
}

// `key` is the text's, unless the text begins with '@'.
NameEntry* NameTable::InternSearched(std::string_view text, uint32_t key) {
  if (text.starts_with('@')) {
    if (const auto number = SerialNumberOf(text)) {
      NameEntry*& entry = SerialEntry(*number);
      if (!entry) entry = Chain(NewEntry(text, NameTable_Hash(text, hashBits_)));
      return entry;
    }
    key = KeyOf(text);
  }
  if (NameEntry* entry = slots_[SlotOf(text, key)].entry) return entry;
  return Insert(NewEntry(text, NameTable_Hash(text, hashBits_)), key, true);
}

NameEntry* NameTable::InternNumbered(std::string_view text) {
  return InternWithHash(text, NameTable_Hash(text, hashBits_));
}

NameEntry* NameTable::InternWithHash(std::string_view text, uint16_t hash) {
  if (const auto number = SerialNumberOf(text)) {
    NameEntry*& entry = SerialEntry(*number);
    if (!entry) GetId(entry = Chain(NewEntry(text, hash)));
    return entry;
  }
  uint32_t key = KeyOf(text);
  if (NameEntry* entry = slots_[SlotOf(text, key)].entry) return entry;
  NameEntry* entry = Insert(NewEntry(text, hash), key, true);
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

std::span<NameEntry* const> NameTable::Buckets() const {
  if (heads_.empty()) {
    heads_.resize(kNameBucketCount);
    tails_.resize(kNameBucketCount);
  }
  for (NameEntry* entry = firstUnchained_; entry;) {
    NameEntry* const following = std::exchange(entry->next, nullptr);
    const size_t bucket = entry->hash % kNameBucketCount;
    (tails_[bucket] ? tails_[bucket]->next : heads_[bucket]) = entry;
    tails_[bucket] = entry;
    entry = following;
  }
  firstUnchained_ = lastUnchained_ = nullptr;
  return heads_;
}

void NameTable::Reserve(size_t count) {
  const size_t needed = (count_ + count) * 2;
  if (needed > slots_.size()) Rehash(std::bit_ceil(needed));
}

NameEntry* NameTable::Adopt(NameEntry* stored) {
  const auto reset = [stored] {
    stored->next = nullptr;
    stored->binding = nullptr;
    stored->id = kNoNameId;
    stored->tag = 0;
    return stored;
  };
  if (const auto number = SerialNumberOf(stored->Text())) {
    NameEntry*& entry = SerialEntry(*number);
    if (!entry) entry = Chain(reset());
    return entry;
  }
  const uint32_t key = KeyOf(stored->Text());
  if (NameEntry* entry = slots_[SlotOf(stored->Text(), key)].entry) return entry;
  return Insert(reset(), key, false);
}

NameEntry* NameTable::NewEntry(std::string_view text, uint16_t hash) {
  // The record ends in room for its text; a short one gets room for two words.
  constexpr size_t kRoomInRecord = sizeof(NameEntry) - offsetof(NameEntry, name);
  const size_t room = std::max(text.size() + 1, kMaxShortName);
  auto* entry = pool_->New<NameEntry>(room - std::min(room, kRoomInRecord));
  entry->id = kNoNameId;
  entry->length = uint32_t(text.size());
  entry->hash = hash;
  text.copy(entry->name, text.size());
  return entry;
}

NameEntry* NameTable::Insert(NameEntry* entry, uint32_t key, bool hasWords) {
  Reserve(1);
  ++count_;
  slots_[SlotOf(entry->Text(), key)] = {entry, key, hasWords};
  return Chain(entry);
}

// Appends a new entry to those that Buckets has yet to link.
NameEntry* NameTable::Chain(NameEntry* entry) {
  // The last name made is still at hand.
  (lastUnchained_ ? lastUnchained_->next : firstUnchained_) = entry;
  return lastUnchained_ = entry;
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

NameEntry* NameTable::FindSerial(uint32_t number) const {
  const auto row = std::ranges::lower_bound(serialNames_, number, {}, &SerialName::number);
  return row != serialNames_.end() && row->number == number ? row->entry : nullptr;
}

// The entry of a serial name, null until the caller makes it.
NameEntry*& NameTable::SerialEntry(uint32_t number) {
  if (serialNames_.empty() || serialNames_.back().number < number)
    return serialNames_.emplace_back(number, nullptr).entry;
  auto row = std::ranges::lower_bound(serialNames_, number, {}, &SerialName::number);
  if (row == serialNames_.end() || row->number != number)
    row = serialNames_.insert(row, {number, nullptr});
  return row->entry;
}
