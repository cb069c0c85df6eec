// The records of variable length in a PowerPC object's symbolics block: one for each function, and
// one for each type that has no fixed index.
#pragma once

#include <string_view>
#include <vector>

#include "common/formats/PowerObject.h"

class ByteReader;
class ByteWriter;

struct SymFunctionRecord {
  bool returnsValue = false;
  std::vector<SymbolicsLine> lines;  // without the one that ends them
  uint32_t endPosition = 0;
  std::vector<SymbolicsVariable> variables;
};

// The type indexes that need no record. Those of records count down from -1 within an object.
enum SymTypeIndex : int32_t {
  kSymVoid,
  kSymPString,
  kSymULong,
  kSymLong,
  kSymFloat10,
  kSymBoolean,
  kSymUByte,
  kSymByte,
  kSymChar,
  kSymWChar,
  kSymUWord,
  kSymWord,
  kSymFloat4,
  kSymFloat8,
  kSymFloat12,
  kSymComp,
  kSymCString,
  kSymAIString,
  kSymVoidPtr = 100,
  kSymVoidHdl,
  kSymCharPtr,
  kSymCharHdl,
  kSymUCharPtr,
  kSymUCharHdl,
  kSymFunc,
  kSymStringPtr,
  kSymPStringPtr,
};

// The name id of a type or member that has none.
inline constexpr int32_t kSymNoName = -1;

enum class LocType : uint16_t {
  Pointer,
  Array,
  Struct,
  Enum,
  PackedArray,
  Range,
  Set,
  PascalEnum,
  String,
};

// A member of a structure or an enumeration.
struct SymTypeMember {
  int32_t name = kSymNoName;
  int32_t type = 0;   // structures only
  int32_t value = 0;  // the offset in a structure; a Pascal enumeration stores none

  // Bits are numbered from the least significant one of the storage unit at `offset`.
  static SymTypeMember BitField(int32_t name, int32_t basicType, uint8_t highBit, uint8_t lowBit,
                                int32_t offset) {
    return {name, basicType << 16 | highBit << 8 | lowBit, ~offset};
  }
  bool IsBitField() const { return value < 0; }
  uint8_t UnitType() const { return type >> 16; }
  uint8_t HighBit() const { return type >> 8; }
  uint8_t LowBit() const { return type; }
};

// Each kind stores only some of the fields.
struct SymTypeRecord {
  LocType kind = LocType::Pointer;
  int32_t index = 0;
  int32_t name = 0;
  uint32_t size = 0;
  int32_t type = 0;  // what is pointed to, the element, or the base
  uint16_t pointerLevels = 0;
  uint32_t elementSize = 0;
  uint32_t isPacked = 0;
  int32_t indexType = 0;
  int32_t low = 0;
  int32_t high = 0;
  std::vector<SymTypeMember> members;  // at most 65535
};

// The readers throw MalformedInput for a record that is cut short.
SymFunctionRecord Symbolics_ReadFunction(ByteReader& reader);
void Symbolics_WriteFunction(ByteWriter& writer, const SymFunctionRecord& function);

// The type records of a block, up to the first of an unknown kind.
std::vector<SymTypeRecord> Symbolics_ReadTypes(ByteReader block);
void Symbolics_WriteType(ByteWriter& writer, SymTypeRecord record);

// Whether a variable of this name that holds characters is to be shown as a text.
bool Symbolics_NameSuggestsString(std::string_view name);
