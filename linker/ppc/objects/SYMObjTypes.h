// Gives the types of an imported object their indexes, and writes the type records that a compiled
// object would have for them.
#pragma once

#include <map>
#include <tuple>

#include "linker/ppc/objects/ObjectBuilder.h"
#include "linker/ppc/objects/StabTypes.h"

class SYMObjTypes {
 public:
  explicit SYMObjTypes(ObjectBuilder& object) : object_(object) {}

  // The index for a variable or member, whose name tells a text from an array of characters.
  int32_t GetTypeIndex(std::string_view name, const StabType& type);

  // The index of a type as such.
  int32_t TypeIndex(std::string_view name, const StabType& type);

  // Appends the records to a symbolics block, and fills in its header.
  void WriteRecords(ByteWriter& block);

 private:
  int32_t PointerType(std::string_view name, const StabType& pointer);
  int32_t ShareRecord(SymTypeRecord record);
  int32_t TaggedType(const StabType& type);
  int32_t TagId(const StabType& type);
  SymTypeRecord StructRecord(const StabType& type);
  SymTypeRecord EnumRecord(const StabType& type);
  SymTypeMember DescribeField(const StabMember& field);

  ObjectBuilder& object_;
  int32_t nextIndex_ = -1;
  uint32_t anonymousCount_ = 0;
  std::vector<SymTypeRecord> records_;
  std::map<std::tuple<LocType, int32_t, uint32_t>, int32_t> derivedIndexes_;
  std::unordered_map<const StabType*, int32_t> taggedIndexes_;
  std::vector<const StabType*> pending_;  // structures and enumerations with an index but no record
};
