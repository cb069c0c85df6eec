// The sorted word tables that the syntax styler looks words up in: C and C++ keywords,
// preprocessor directives, the pragmas that the compilers know, and Java keywords.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class KzKeywordTable {
 public:
  struct Entry {
    uint8_t value;
    uint8_t length;
    char name[26];
  };
  static_assert(sizeof(Entry) == 28);

  // A capacity of 0 or less becomes 10.
  void Init(int32_t capacity);
  // Every word of the list: any byte but a letter, a digit or '_' separates words.
  void AddWords(std::string_view list, uint8_t value);
  // Keeps the first 26 bytes of the word; a word already there is left as it is.
  void AddWord(std::string_view word, uint8_t value);
  // The entry's index when found, else the place where the word would go.
  bool Find(std::string_view word, int32_t* index) const;
  bool Lookup(std::string_view word, uint8_t* value) const;

  int32_t Count() const { return int32_t(entries_.size()); }
  const Entry& operator[](int32_t index) const { return entries_[index]; }

 private:
  static int Compare(const Entry& entry, std::string_view word);

  std::vector<Entry> entries_;
};

// The directive table's values.
constexpr uint8_t kDirectiveInclude = 4;
constexpr uint8_t kDirectivePragma = 8;
// The pragma table's values: bit 0, the pragma takes "on", "off" or "reset"; bit 1, also "list".
constexpr uint8_t kPragmaTakesSwitch = 1;
constexpr uint8_t kPragmaTakesList = 2;

// Built by InitKeywordTables.
const KzKeywordTable& CKeywordTable();
const KzKeywordTable& DirectiveTable();
const KzKeywordTable& PragmaTable();
const KzKeywordTable& JavaKeywordTable();
