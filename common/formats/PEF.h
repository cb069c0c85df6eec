// PEF, the format of PowerPC programs and shared libraries ("fragments"): a header, the section
// headers, and the sections. The loader section lists imports, relocations and exports. Everything
// is big-endian. The records are read and written through Record.h.
#pragma once

#include <cstdint>
#include <string_view>

struct PEFContainerHeader {
  uint32_t tag1 = 0x4A6F7921;          // "Joy!"
  uint32_t tag2 = 0x70656666;          // "peff"
  uint32_t architecture = 0x70777063;  // "pwpc"
  uint32_t formatVersion = 1;
  uint32_t timeStamp = 0;
  uint32_t oldDefinitionVersion = 0;
  uint32_t oldImplementationVersion = 0;
  uint32_t currentVersion = 0;
  uint16_t sectionCount = 0;
  uint16_t instantiatedSectionCount = 0;
  uint32_t reserved = 0;

  bool HasValidTags() const {
    const PEFContainerHeader valid;
    return tag1 == valid.tag1 && tag2 == valid.tag2 && architecture == valid.architecture;
  }

  void Fields(auto&& field) {
    field(tag1), field(tag2), field(architecture), field(formatVersion), field(timeStamp);
    field(oldDefinitionVersion), field(oldImplementationVersion), field(currentVersion);
    field(sectionCount), field(instantiatedSectionCount), field(reserved);
  }
};

enum class PEFSectionKind : uint8_t { Code = 0, UnpackedData = 1, PackedData = 2, Loader = 4 };
enum class PEFShareKind : uint8_t { Process = 1, Global = 4 };

struct PEFSectionHeader {
  int32_t nameOffset = -1;
  uint32_t defaultAddress = 0;
  uint32_t totalLength = 0;
  uint32_t unpackedLength = 0;
  uint32_t containerLength = 0;
  uint32_t containerOffset = 0;
  PEFSectionKind kind = PEFSectionKind::Code;
  PEFShareKind share = PEFShareKind::Global;
  uint8_t alignmentPower = 4;
  uint8_t reserved = 0;

  void Fields(auto&& field) {
    field(nameOffset), field(defaultAddress), field(totalLength), field(unpackedLength);
    field(containerLength), field(containerOffset);
    field(kind), field(share), field(alignmentPower), field(reserved);
  }
};

inline constexpr int16_t kPEFNoSection = -1;
inline constexpr int16_t kPEFReexportedImport = -3;  // the value is then an import index

struct PEFEntryPoint {
  int32_t section = kPEFNoSection;
  uint32_t offset = 0;
};

// The imported libraries, the imported symbols and the relocation headers follow it directly.
// Offsets count from the start of the loader section.
struct PEFLoaderHeader {
  PEFEntryPoint main, init, term;
  uint32_t importedLibraryCount = 0;
  uint32_t importedSymbolCount = 0;
  uint32_t relocationSectionCount = 0;
  uint32_t relocationsOffset = 0;
  uint32_t stringsOffset = 0;
  uint32_t exportHashOffset = 0;  // the keys follow the hash table, and the exports the keys
  uint32_t exportHashPower = 0;
  uint32_t exportCount = 0;

  void Fields(auto&& field) {
    for (PEFEntryPoint* entry : {&main, &init, &term}) field(entry->section), field(entry->offset);
    field(importedLibraryCount), field(importedSymbolCount), field(relocationSectionCount);
    field(relocationsOffset), field(stringsOffset);
    field(exportHashOffset), field(exportHashPower), field(exportCount);
  }
};

struct PEFImportedLibrary {
  static constexpr uint8_t kInitBefore = 0x80;
  static constexpr uint8_t kWeak = 0x40;

  uint32_t nameOffset = 0;
  uint32_t oldImplementationVersion = 0;
  uint32_t currentVersion = 0;
  uint32_t symbolCount = 0;
  uint32_t firstSymbol = 0;
  uint8_t options = 0;
  uint8_t reservedA = 0;
  uint16_t reservedB = 0;

  void Fields(auto&& field) {
    field(nameOffset), field(oldImplementationVersion), field(currentVersion);
    field(symbolCount), field(firstSymbol), field(options), field(reservedA), field(reservedB);
  }
};

enum class PEFSymbolClass : uint8_t { Code, Data, TransitionVector, TOC, Glue };

// The whole of an imported symbol, and the first word of an exported one.
struct PEFSymbolWord {
  static constexpr uint32_t kWeak = 0x80000000;
  static constexpr uint32_t kNameOffsetMask = 0x00FFFFFF;

  uint32_t bits = 0;

  static PEFSymbolWord Make(PEFSymbolClass symbolClass, uint32_t nameOffset, bool weak) {
    return {(weak ? kWeak : 0) | static_cast<uint32_t>(symbolClass) << 24 | nameOffset};
  }
  PEFSymbolClass Class() const { return static_cast<PEFSymbolClass>(bits >> 24 & 0x0F); }
  uint32_t NameOffset() const { return bits & kNameOffsetMask; }

  void Fields(auto&& field) { field(bits); }
};

struct PEFRelocationHeader {
  uint16_t section = 0;
  uint16_t reserved = 0;
  uint32_t count = 0;  // of 16-bit blocks
  uint32_t firstOffset = 0;

  void Fields(auto&& field) { field(section), field(reserved), field(count), field(firstOffset); }
};

// The opcode bits of the relocation instructions that we write.
enum class PEFRelocation : uint16_t {
  BySectDWithSkip = 0x0000,  // 8 bits of words to skip, 6 bits of words to relocate
  BySectC = 0x4000,          // this and the next four: 9 bits of run length less one
  BySectD = 0x4200,
  TVector12 = 0x4400,
  TVector8 = 0x4600,
  ImportRun = 0x4A00,
  SmByImport = 0x6000,    // 9 bits of index
  IncrPosition = 0x8000,  // 12 bits of distance less one
  SetPosition = 0xA000,   // this and the next: a 26-bit operand that runs into a second block
  LgByImport = 0xA400,
};

// The upper three bits of an instruction of packed data. The lower five are a count.
enum class PEFPattern : uint8_t { Zero = 0, BlockCopy = 1, RepeatZero = 4 };

// A slot of the export hash table holds the length of its chain above the index of its first key.
inline constexpr int kPEFChainCountShift = 18;

struct PEFExportKey {
  uint16_t nameLength = 0;
  uint16_t hash = 0;

  static constexpr PEFExportKey Of(std::string_view name) {
    uint32_t hash = 0;
    for (const unsigned char c : name) hash = ((hash << 1) - (int32_t(hash) >> 16)) ^ c;
    return {uint16_t(name.size()), uint16_t(hash ^ hash >> 16)};
  }

  constexpr uint32_t Slot(uint32_t hashPower) const {
    const uint32_t word = uint32_t{nameLength} << 16 | hash;
    return (word ^ word >> hashPower) & ((1u << hashPower) - 1);
  }

  void Fields(auto&& field) { field(nameLength), field(hash); }
};

// Its name has no NUL: the key tells the length.
struct PEFExportedSymbol {
  PEFSymbolWord symbol;
  uint32_t value = 0;
  int16_t section = 0;

  void Fields(auto&& field) { field(symbol.bits), field(value), field(section); }
};
