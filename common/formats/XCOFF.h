// The parts of 32-bit XCOFF that the PowerPC tools import. Everything is big-endian. The records
// are read through Record.h; one that starts with a name lists the fields after it.
#pragma once

#include <cstdint>

#include "common/formats/PowerObject.h"

// A name field holds the name, or a zero word and the name's offset in a string table.
inline constexpr uint32_t kXCOFFNameSize = 8;

struct XCOFFFileHeader {
  static constexpr uint16_t kMagic = 0x01DF;
  static constexpr uint16_t kLinesStripped = 0x0004;
  static constexpr uint16_t kSharedObject = 0x2000;

  uint16_t magic = 0;
  uint16_t sectionCount = 0;
  uint32_t timeStamp = 0;
  uint32_t symbolsOffset = 0;  // the string table follows the symbols
  uint32_t symbolCount = 0;    // with the auxiliary entries
  uint16_t auxHeaderSize = 0;
  uint16_t flags = 0;

  void Fields(auto&& field) {
    field(magic), field(sectionCount), field(timeStamp), field(symbolsOffset), field(symbolCount);
    field(auxHeaderSize), field(flags);
  }
};

// Where the auxiliary header has the 16-bit number of the loader section.
inline constexpr uint32_t kXCOFFLoaderSectionField = 40;

// Sections are numbered from 1.
struct XCOFFSectionHeader {
  static constexpr uint32_t kDebug = 0x2000;  // holds the stab strings

  uint64_t name = 0;
  uint32_t physicalAddress = 0;
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t dataOffset = 0;
  uint32_t relocationsOffset = 0;
  uint32_t linesOffset = 0;
  uint16_t relocationCount = 0;
  uint16_t lineCount = 0;
  uint32_t flags = 0;

  void Fields(auto&& field) {
    field(name), field(physicalAddress), field(address), field(size), field(dataOffset);
    field(relocationsOffset), field(linesOffset), field(relocationCount), field(lineCount);
    field(flags);
  }
};

enum class XCOFFRelocationType : uint8_t {
  Positive = 0,
  TOC = 3,
  Branch = 10,
  Reference = 15,
  TOCLoad = 18,
  ModifiableBranch = 26,
};

struct XCOFFRelocation {
  uint32_t address = 0;  // of the field
  uint32_t symbolIndex = 0;
  uint8_t signAndLength = 0;
  XCOFFRelocationType type = XCOFFRelocationType::Positive;

  int Sign() const { return signAndLength >> 7; }
  int Bits() const { return (signAndLength & 0x1F) + 1; }

  void Fields(auto&& field) {
    field(address), field(symbolIndex), field(signAndLength), field(type);
  }
};

enum class XCOFFStorage : uint8_t {
  External = 2,
  FunctionMark = 101,
  File = 103,
  HiddenExternal = 107,
  BeginInclude = 108,
  EndInclude = 109,
  GlobalStab = 128,
  LocalStab = 129,
  ParameterStab = 130,
  RegisterStab = 131,
  RegisterParameterStab = 132,
  StaticStab = 133,
  DeclarationStab = 140,
  FunctionStab = 142,
  BeginStatics = 143,
  EndStatics = 144,
};

// After the name. Auxiliary entries of the same size follow a symbol.
struct XCOFFSymbol {
  static constexpr uint32_t kSize = 18;

  uint32_t value = 0;
  int16_t section = 0;
  uint16_t type = 0;
  XCOFFStorage storage = XCOFFStorage::External;
  uint8_t auxCount = 0;

  bool HasCsectEntry() const {
    return storage == XCOFFStorage::External || storage == XCOFFStorage::HiddenExternal;
  }

  void Fields(auto&& field) {
    field(value), field(section), field(type), field(storage), field(auxCount);
  }
};

enum class XCOFFSymbolType : uint8_t { Reference, Definition, Label, Common };

// The last auxiliary entry of an external symbol.
struct XCOFFCsectEntry {
  uint32_t length = 0;  // of a label: the symbol index of its csect
  uint32_t parameterHash = 0;
  uint16_t parameterHashSection = 0;
  uint8_t alignmentAndType = 0;
  MappingClass mappingClass = MappingClass::PR;

  XCOFFSymbolType Type() const { return static_cast<XCOFFSymbolType>(alignmentAndType & 7); }
  int AlignmentPower() const { return alignmentAndType >> 3; }

  void Fields(auto&& field) {
    field(length), field(parameterHash), field(parameterHashSection);
    field(alignmentAndType), field(mappingClass);
  }
};

// Offsets in other auxiliary entries.
inline constexpr uint32_t kXCOFFFileNameSize = 14;       // then a byte that is 0 for the source
inline constexpr uint32_t kXCOFFFunctionLinesField = 8;  // 32 bits: where its line numbers are
inline constexpr uint32_t kXCOFFStartLineField = 4;      // of ".bf", 16 bits

struct XCOFFLine {
  uint32_t address = 0;
  uint16_t line = 0;  // 0 begins the next function

  void Fields(auto&& field) { field(address), field(line); }
};

struct XCOFFLoaderHeader {
  uint32_t version = 0;
  uint32_t symbolCount = 0;  // they follow this header
  uint32_t relocationCount = 0;
  uint32_t importsLength = 0;
  uint32_t importFileCount = 0;
  uint32_t importsOffset = 0;
  uint32_t stringsLength = 0;
  uint32_t stringsOffset = 0;

  void Fields(auto&& field) {
    field(version), field(symbolCount), field(relocationCount), field(importsLength);
    field(importFileCount), field(importsOffset), field(stringsLength), field(stringsOffset);
  }
};

// After the name.
struct XCOFFLoaderSymbol {
  static constexpr uint8_t kExported = 0x10;

  uint32_t value = 0;
  int16_t section = 0;
  uint8_t type = 0;
  MappingClass mappingClass = MappingClass::PR;
  uint32_t importFile = 0;
  uint32_t parameters = 0;

  void Fields(auto&& field) {
    field(value), field(section), field(type), field(mappingClass);
    field(importFile), field(parameters);
  }
};
