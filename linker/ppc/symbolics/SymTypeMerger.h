// Every object numbers its types from -1 down. This gives them one numbering for the whole program.
#pragma once

#include <map>
#include <optional>

#include "common/formats/SymbolicsRecords.h"
#include "linker/ppc/LinkState.h"

inline constexpr int32_t kFirstMergedType = kSymPStringPtr + 1;

// A type record whose name ids and type indexes are the link's. A name id of 0 is no name.
struct MergedType : SymTypeRecord {
  bool superseded = false;  // a later record with members has taken its index
};

class SymTypeMerger {
 public:
  // Nameless types are given these names in turn, for as long as they last.
  explicit SymTypeMerger(std::span<const NameEntry* const> anonymousNames)
      : anonymousNames_(anonymousNames) {}

  // Adds an object's types. Those that an earlier object has are shared.
  void Merge(const ObjectFile& file);

  // The link's index for a variable's type; a basic one by its size if the type is unknown.
  int32_t MapTypeIndex(const ObjectFile& file, int32_t index, uint32_t size) const;

  const std::vector<MergedType>& Types() const { return types_; }
  int32_t NextIndex() const { return nextIndex_; }

 private:
  // A pointer or an array is known by its element and extent, and any other type by its name.
  using Key = std::tuple<LocType, int32_t, uint32_t>;
  using Translation = std::vector<int32_t>;  // by negated index

  static Key KeyOf(const SymTypeRecord& type);
  int32_t Add(SymTypeRecord record, const ObjectFile& file, const Translation& translation);
  void Publish(size_t position, const Translation& translation);

  std::span<const NameEntry* const> anonymousNames_;
  std::vector<MergedType> types_;
  std::map<Key, size_t> positions_;
  std::unordered_map<const ObjectFile*, Translation> translations_;
  int32_t nextIndex_ = kFirstMergedType;
};
