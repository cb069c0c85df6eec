// The COFF objects of the x86 tools; a PE image has the same file and section headers. Everything
// is little-endian. The records are read and written through Record.h.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

// The name of a section or a symbol, padded with NULs. A symbol's longer name is a zero word and an
// offset in the string table; a section's is "/" and that offset in decimal.
struct COFFName {
  static constexpr uint32_t kSize = 8;

  char bytes[kSize] = {};

  COFFName() = default;
  // Cuts the text to the size of the field.
  COFFName(std::string_view text) { text.copy(bytes, kSize); }

  static COFFName InStringTable(uint32_t offset) {
    COFFName name;
    for (uint32_t i = 4; i < kSize; ++i, offset >>= 8) name.bytes[i] = char(offset);
    return name;
  }

  bool IsInStringTable() const { return !(bytes[0] | bytes[1] | bytes[2] | bytes[3]); }
  uint32_t StringOffset() const {
    uint32_t offset = 0;
    for (uint32_t i = kSize; i-- > 4;) offset = offset << 8 | uint8_t(bytes[i]);
    return offset;
  }
  // The view points into this record.
  std::string_view Text() const {
    const std::string_view field(bytes, kSize);
    return field.substr(0, field.find('\0'));
  }

  void Fields(auto&& field) {
    for (char& byte : bytes) field(byte);
  }
};

// The string table follows the symbols. It starts with its size, which includes that field.
inline constexpr uint32_t kCOFFStringTableHeaderSize = 4;

struct COFFFileHeader {
  static constexpr uint32_t kSize = 20;
  static constexpr uint16_t kMachineUnknown = 0;
  static constexpr uint16_t kMachineI386 = 0x014C;

  static constexpr uint16_t kExecutable = 0x0002;
  static constexpr uint16_t kLinesStripped = 0x0004;
  static constexpr uint16_t kLocalSymbolsStripped = 0x0008;
  static constexpr uint16_t k32BitMachine = 0x0100;
  static constexpr uint16_t kSharedLibrary = 0x2000;

  uint16_t machine = kMachineI386;
  uint16_t sectionCount = 0;
  uint32_t timeStamp = 0;
  uint32_t symbolsOffset = 0;
  uint32_t symbolCount = 0;         // with the auxiliary records
  uint16_t optionalHeaderSize = 0;  // the section headers follow that header
  uint16_t flags = 0;

  void Fields(auto&& field) {
    field(machine), field(sectionCount), field(timeStamp), field(symbolsOffset), field(symbolCount);
    field(optionalHeaderSize), field(flags);
  }
};

// The characteristics of a section.
inline constexpr uint32_t kCOFFNoPad = 0x00000008;
inline constexpr uint32_t kCOFFCode = 0x00000020;
inline constexpr uint32_t kCOFFInitializedData = 0x00000040;
inline constexpr uint32_t kCOFFUninitializedData = 0x00000080;
inline constexpr uint32_t kCOFFLinkInfo = 0x00000200;
inline constexpr uint32_t kCOFFLinkRemove = 0x00000800;
inline constexpr uint32_t kCOFFComdat = 0x00001000;
inline constexpr uint32_t kCOFFAlignmentMask = 0x00F00000;
inline constexpr uint32_t kCOFFManyRelocations = 0x01000000;  // the first one holds their count
inline constexpr uint32_t kCOFFDiscardable = 0x02000000;
inline constexpr uint32_t kCOFFShared = 0x10000000;
inline constexpr uint32_t kCOFFExecute = 0x20000000;
inline constexpr uint32_t kCOFFRead = 0x40000000;
inline constexpr uint32_t kCOFFWrite = 0x80000000;

inline constexpr int kCOFFAlignmentShift = std::countr_zero(kCOFFAlignmentMask);

// The alignment field for a power of two, and the power of two for a section's characteristics.
constexpr uint32_t COFF_AlignmentFlags(uint32_t bytes) {
  return uint32_t(std::countr_zero(bytes) + 1) << kCOFFAlignmentShift;
}
constexpr uint32_t COFF_Alignment(uint32_t flags) {
  const uint32_t code = (flags & kCOFFAlignmentMask) >> kCOFFAlignmentShift;
  return code ? 1u << (code - 1) : 1;
}

// Sections are numbered from 1.
struct COFFSectionHeader {
  static constexpr uint32_t kSize = 40;

  COFFName name;
  uint32_t virtualSize = 0;
  uint32_t address = 0;
  uint32_t size = 0;  // of the raw data
  uint32_t dataOffset = 0;
  uint32_t relocationsOffset = 0;
  uint32_t linesOffset = 0;
  uint16_t relocationCount = 0;
  uint16_t lineCount = 0;
  uint32_t flags = 0;

  void Fields(auto&& field) {
    name.Fields(field), field(virtualSize), field(address), field(size), field(dataOffset);
    field(relocationsOffset), field(linesOffset), field(relocationCount), field(lineCount);
    field(flags);
  }
};

enum class COFFRelocationType : uint16_t {
  None = 0,
  Absolute = 6,
  ImageRelative = 7,
  SectionNumber = 10,  // the only one with a 16-bit field
  SectionRelative = 11,
  Relative = 20,  // to the end of the field
};

struct COFFRelocation {
  static constexpr uint32_t kSize = 10;

  uint32_t offset = 0;
  uint32_t symbolIndex = 0;
  COFFRelocationType type = COFFRelocationType::None;

  void Fields(auto&& field) { field(offset), field(symbolIndex), field(type); }
};

// A function's first entry has line 0, and its symbol's index in place of the offset. The other
// lines count from the line of the function's ".bf".
struct COFFLineNumber {
  static constexpr uint32_t kSize = 6;

  uint32_t offset = 0;
  uint16_t line = 0;

  void Fields(auto&& field) { field(offset), field(line); }
};

enum class COFFStorageClass : uint8_t {
  None = 0,
  External = 2,
  Static = 3,
  Label = 6,
  Function = 101,  // ".bf", ".lf" and ".ef"
  File = 103,      // the name is in the auxiliary records
  Section = 104,
  WeakExternal = 105,
};

// Each auxiliary record that follows a symbol has the same size, and takes an index of its own.
struct COFFSymbol {
  static constexpr uint32_t kSize = 18;
  static constexpr uint16_t kUndefined = 0;  // or a common, whose size is the value
  static constexpr uint16_t kAbsolute = 0xFFFF;
  static constexpr uint16_t kDebug = 0xFFFE;
  static constexpr uint16_t kFunctionType = 0x20;

  COFFName name;
  uint32_t value = 0;
  uint16_t section = kUndefined;
  uint16_t type = 0;
  COFFStorageClass storageClass = COFFStorageClass::None;
  uint8_t auxCount = 0;

  void Fields(auto&& field) {
    name.Fields(field), field(value), field(section), field(type), field(storageClass);
    field(auxCount);
  }
};

// Which of several COMDAT sections with the same symbol the linker takes.
enum class COFFSelection : uint8_t {
  None,
  NoDuplicates,
  Any,
  SameSize,
  ExactMatch,
  Associative,  // it goes with another section
  Largest,
};

// Follows the symbol of a section.
struct COFFSectionAux {
  uint32_t size = 0;
  uint16_t relocationCount = 0;
  uint16_t lineCount = 0;
  uint32_t checksum = 0;
  uint16_t associatedSection = 0;
  COFFSelection selection = COFFSelection::None;
  uint8_t unused[3] = {};

  void Fields(auto&& field) {
    field(size), field(relocationCount), field(lineCount), field(checksum);
    field(associatedSection), field(selection);
    for (uint8_t& byte : unused) field(byte);
  }
};

// Follows the symbol of a function that has line numbers.
struct COFFFunctionAux {
  uint32_t beginIndex = 0;  // of its ".bf"
  uint32_t size = 0;
  uint32_t linesOffset = 0;
  uint32_t nextFunctionIndex = 0;
  uint16_t unused = 0;

  void Fields(auto&& field) {
    field(beginIndex), field(size), field(linesOffset), field(nextFunctionIndex), field(unused);
  }
};

// Follows ".bf" and ".ef".
struct COFFBoundaryAux {
  uint32_t unused1 = 0;
  uint16_t line = 0;
  uint16_t unused2 = 0;
  uint32_t unused3 = 0;
  uint32_t nextBeginIndex = 0;  // of the next ".bf"
  uint16_t unused4 = 0;

  void Fields(auto&& field) {
    field(unused1), field(line), field(unused2), field(unused3), field(nextBeginIndex);
    field(unused4);
  }
};

// Follows a weak external.
struct COFFWeakAux {
  uint32_t defaultIndex = 0;
  uint32_t search = 0;
  uint64_t unused1 = 0;
  uint16_t unused2 = 0;

  void Fields(auto&& field) { field(defaultIndex), field(search), field(unused1), field(unused2); }
};
