// Interned names. Each text has one NameEntry, so names are compared by pointer. A name that ends
// up in an object file gets a small id, and the table writes those names in id order.
//
// The compiler uses one table for a translation unit, through the NameTable_* functions. A linker
// makes as many NameTable objects as it needs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class MemPool;
struct ByteBuffer;

constexpr int32_t kNoNameId = -1;

struct NameEntry {
  NameEntry* next;  // the next younger name with the same `hash` (see NameTable::Buckets)
  void* binding;    // free for the table's owner; the preprocessor keeps the name's macro here
  int32_t id;       // kNoNameId until the name is numbered
  uint32_t length;
  uint16_t hash;  // as object files store it
  uint8_t tag;    // likewise free; the tokenizer marks its keywords with it
  char name[];    // NUL-terminated

  std::string_view Text() const { return {name, length}; }
};

// Names of at most this many characters, nearly all, are looked up without a call.
constexpr size_t kMaxShortName = 16;

// The width of the stored hash, unless a target says otherwise, and the most it can be.
constexpr int kNameHashBits = 11;
constexpr size_t kNameBucketCount = size_t(1) << kNameHashBits;

// The hash that object files and precompiled headers store with a name.
uint16_t NameTable_Hash(std::string_view text, int hashBits);

class NameTable {
 public:
  // The entries come from `pool`, and live as long as its contents.
  explicit NameTable(MemPool& pool, int hashBits = kNameHashBits);
  // A table that holds nothing and takes no memory, to be replaced by one of the others before use.
  constexpr NameTable() = default;

  // The entry of a text, or null.
  NameEntry* Find(std::string_view text) const;
  // The entry of a text; a new one has no id.
  NameEntry* Intern(std::string_view text);
  // The same for a text of at most kMaxShortName bytes that the caller has loaded as two words,
  // `low` from its first byte and `high` from its ninth, zero past its end.
  NameEntry* InternShort(std::string_view text, uint64_t low, uint64_t high);
  // The entry of a text; a new one gets the next id, an old one stays as it is.
  NameEntry* InternNumbered(std::string_view text);
  // As InternNumbered, but a new entry takes the hash that was stored with the name.
  NameEntry* InternWithHash(std::string_view text, uint16_t hash);

  // The id of an entry, which gets the next one if it has none.
  int32_t GetId(NameEntry* entry);
  // The id that the next numbered name will get; ids start at 1.
  int32_t NextId() const { return int32_t(numbered_.size()) + 1; }
  // The numbered names; the one with id n is at n - 1.
  std::span<NameEntry* const> Numbered() const { return numbered_; }
  int HashBits() const { return hashBits_; }

  // Appends the name section of an object: each numbered name's big-endian hash, text and NUL,
  // and a byte of padding if the buffer's length is then odd.
  void Write(ByteBuffer& buffer) const;

  // For each stored hash, the oldest name that has it. The names made since the last call are
  // linked into these chains here, not as each is made, which would write to the last name of its
  // hash, an old record that is seldom in the cache; so no two threads may ask at once.
  std::span<NameEntry* const> Buckets() const;
  // Makes room for `count` more names.
  void Reserve(size_t count);
  // The entry of a stored name's text. If there is none, the stored record becomes it, unnumbered.
  NameEntry* Adopt(NameEntry* stored);

 private:
  // The stored hash is too narrow to look names up quickly, so they are also kept in an open
  // table under a wider one.
  struct Slot {
    NameEntry* entry;
    uint32_t key;
    // The table made the entry, with room for kMaxShortName bytes of text and zeros after it, so
    // that a short text is compared as two words.
    bool hasWords;
  };

  // A name that is '@' and a number, as the compiler names its temporaries.
  struct SerialName {
    uint32_t number;
    NameEntry* entry;
  };

  size_t SlotOf(std::string_view text, uint32_t key) const;
  size_t FirstCandidate(std::string_view text, uint32_t key) const;
  static bool IsShortMatch(const Slot& slot, std::string_view text);
  static bool IsSameShortName(const NameEntry& entry, size_t size, uint64_t low, uint64_t high);
  // InternShort's search past the text's own slot.
  [[gnu::noinline]] NameEntry* InternShortSearched(std::string_view text, uint32_t key,
                                                   uint64_t low, uint64_t high);
  // Intern's search from the start, and the new entry when there is none.
  [[gnu::noinline]] NameEntry* InternSearched(std::string_view text, uint32_t key);
  NameEntry* NewEntry(std::string_view text, uint16_t hash);
  NameEntry* Insert(NameEntry* entry, uint32_t key, bool hasWords);
  NameEntry* Chain(NameEntry* entry);
  NameEntry* FindSerial(uint32_t number) const;
  NameEntry*& SerialEntry(uint32_t number);
  void Rehash(size_t slotCount);

  MemPool* pool_ = nullptr;
  int hashBits_ = kNameHashBits;
  size_t count_ = 0;
  std::span<Slot> slots_;  // in the pool, whose large blocks have cheap pages
  // A unit makes thousands of serial names, each once, and seldom looks one up again. Hashed, each
  // would take a slot at random, in a table that they would make several times as large; here they
  // are in the order of their numbers, which is mostly the order in which they come.
  std::vector<SerialName> serialNames_;
  std::vector<NameEntry*> numbered_;
  // The names not yet in a chain, from the oldest on, linked by `next` in the order they came.
  mutable NameEntry* firstUnchained_ = nullptr;
  mutable NameEntry* lastUnchained_ = nullptr;
  mutable std::vector<NameEntry*> heads_;
  mutable std::vector<NameEntry*> tails_;
};

// The table of the translation unit, whose entries come from the permanent pool; usable from
// NameTable_Init on.
extern NameTable unitNames;

// Empties the unit's table; call it after MemPool_InitAll.
void NameTable_Init(int hashBits = kNameHashBits);

// The operations of the unit's table.
inline uint16_t NameTable_Hash(std::string_view text) {
  return NameTable_Hash(text, unitNames.HashBits());
}
inline NameEntry* NameTable_Intern(std::string_view text) { return unitNames.Intern(text); }
inline NameEntry* NameTable_InternNumbered(std::string_view text) {
  return unitNames.InternNumbered(text);
}
inline int32_t NameTable_GetId(NameEntry* entry) { return unitNames.GetId(entry); }
inline int32_t NameTable_NextId() { return unitNames.NextId(); }
inline void NameTable_Write(ByteBuffer& buffer) { unitNames.Write(buffer); }
