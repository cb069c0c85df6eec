// PE images: a DOS stub, the signature, a COFF file header, the optional header and COFF section
// headers. Everything is little-endian, and an address counts from the image's base.
#pragma once

#include "common/formats/COFF.h"

// The DOS stub: a header, whose last field says where the signature is, and a program.
inline constexpr uint32_t kPESignatureOffset = 128;
inline constexpr uint32_t kPESignatureOffsetField = 60;
inline constexpr uint16_t kPEDosHeader[] = {0x5A4D, 0x90, 3, 0, 4, 0,   0xFFFF,
                                            0,      0xB8, 0, 0, 0, 0x40};
inline constexpr std::string_view kPEDosProgram = {
    "\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"
    "This program cannot be run in DOS mode.\r\r\n$",
    57};
inline constexpr std::string_view kPESignature = {"PE\0\0", 4};

inline constexpr uint32_t kPESectionAlignment = 4096;
inline constexpr uint32_t kPEFileAlignment = 512;

enum class PESubsystem : uint16_t { Unknown, Native, Windows, Console };

struct PEDirectory {
  enum Index {
    kExports = 0,
    kImports = 1,
    kResources = 2,
    kBaseRelocations = 5,
    kDebug = 6,
    kThreadData = 9,
    kCount = 16,
  };

  uint32_t address = 0;
  uint32_t size = 0;
};

inline constexpr uint32_t kPEThreadDirectorySize = 24;

struct PEOptionalHeader {
  static constexpr uint32_t kSize = 224;

  uint16_t magic = 0x010B;
  uint8_t linkerMajor = 2;
  uint8_t linkerMinor = 50;
  uint32_t codeSize = 0;
  uint32_t dataSize = 0;
  uint32_t uninitializedSize = 0;
  uint32_t entry = 0;
  uint32_t codeBase = 0;
  uint32_t dataBase = 0;
  uint32_t imageBase = 0;
  uint32_t sectionAlignment = kPESectionAlignment;
  uint32_t fileAlignment = kPEFileAlignment;
  uint16_t systemMajor = 1;
  uint16_t systemMinor = 0;
  uint16_t userMajor = 0;
  uint16_t userMinor = 0;
  uint16_t subsystemMajor = 0;
  uint16_t subsystemMinor = 0;
  uint32_t reserved = 0;
  uint32_t imageSize = 0;
  uint32_t headersSize = 0;
  uint32_t checksum = 0;
  PESubsystem subsystem = PESubsystem::Unknown;
  uint16_t libraryFlags = 0;
  uint32_t stackReserve = 0x100000;
  uint32_t stackCommit = 0x1000;
  uint32_t heapReserve = 0x100000;
  uint32_t heapCommit = 0x1000;
  uint32_t loaderFlags = 0;
  uint32_t directoryCount = 0;
  PEDirectory directories[PEDirectory::kCount];

  void Fields(auto&& field) {
    field(magic), field(linkerMajor), field(linkerMinor), field(codeSize), field(dataSize);
    field(uninitializedSize), field(entry), field(codeBase), field(dataBase), field(imageBase);
    field(sectionAlignment), field(fileAlignment), field(systemMajor), field(systemMinor);
    field(userMajor), field(userMinor), field(subsystemMajor), field(subsystemMinor);
    field(reserved), field(imageSize), field(headersSize), field(checksum), field(subsystem);
    field(libraryFlags), field(stackReserve), field(stackCommit), field(heapReserve);
    field(heapCommit), field(loaderFlags), field(directoryCount);
    for (PEDirectory& directory : directories) field(directory.address), field(directory.size);
  }
};

struct PEExportDirectory {
  static constexpr uint32_t kSize = 40;

  uint32_t flags = 0;
  uint32_t timeStamp = 0;
  uint16_t major = 0;
  uint16_t minor = 0;
  uint32_t libraryName = 0;
  uint32_t ordinalBase = 1;
  uint32_t functionCount = 0;
  uint32_t nameCount = 0;
  uint32_t functions = 0;  // addresses, by ordinal
  uint32_t names = 0;      // addresses of the names, which are sorted
  uint32_t ordinals = 0;   // for each name, a 16-bit index of `functions`

  void Fields(auto&& field) {
    field(flags), field(timeStamp), field(major), field(minor), field(libraryName);
    field(ordinalBase), field(functionCount), field(nameCount), field(functions), field(names);
    field(ordinals);
  }
};

// An import descriptor is made of relocations, so only the places of its fields are needed.
inline constexpr uint32_t kPEImportDescriptorSize = 20;
inline constexpr uint32_t kPEImportLookupTableField = 0;
inline constexpr uint32_t kPEImportNameField = 12;
inline constexpr uint32_t kPEImportAddressTableField = 16;

// Followed by a 16-bit entry for each word in the page: the type above the offset in the page.
struct PEBaseRelocationBlock {
  static constexpr uint32_t kSize = 8;
  static constexpr uint32_t kPageSize = 4096;
  static constexpr uint16_t kWordType = 0x3000;

  uint32_t page = 0;
  uint32_t size = kSize;  // with the entries, a multiple of 4

  void Fields(auto&& field) { field(page), field(size); }
};

struct PEDebugDirectory {
  static constexpr uint32_t kSize = 28;
  static constexpr uint32_t kCodeView = 2;

  uint32_t flags = 0;
  uint32_t timeStamp = 0;
  uint16_t major = 0;
  uint16_t minor = 0;
  uint32_t type = kCodeView;
  uint32_t dataSize = 0;
  uint32_t dataAddress = 0;
  uint32_t dataOffset = 0;

  void Fields(auto&& field) {
    field(flags), field(timeStamp), field(major), field(minor), field(type), field(dataSize);
    field(dataAddress), field(dataOffset);
  }
};
