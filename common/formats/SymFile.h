// The .xSYM file, which tells a debugger the modules, statements, variables and types of a PowerPC
// program. It is made of big-endian tables that begin on pages, and no entry crosses a page.
// Indexes count from 1, and 0 means none. The records are written through Record.h.
//
//   NTE    names; an index is a byte offset in the table, halved
//   MTE    modules: the program, a unit for each object, and the routines
//   CMTE   the modules that a module contains
//   FITE   the source files
//   CSNTE  statements
//   CVTE   the variables that a module contains
//   TTE    where each type's entry is
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

inline constexpr uint32_t kSymPageSize = 4096;
inline constexpr uint16_t kSymHashPage = 1;
inline constexpr uint32_t kSymHashBits = 10;
inline constexpr uint16_t kSymFirstTablePage = 3;
inline constexpr uint16_t kSymRootModule = 1;

// The file begins with this as a length-prefixed text in a field of 32 bytes.
inline constexpr std::string_view kSymVersion = "Version 3.3";
inline constexpr uint32_t kSymVersionSize = 32;

// A list entry that starts with one of these is a marker, so no 16-bit index may reach them.
inline constexpr uint16_t kSymFileMarker = 0xFFFE;
inline constexpr uint16_t kSymEndMarker = 0xFFFF;

struct SymTableDescriptor {
  uint16_t firstPage = 0;
  uint16_t pageCount = 0;
  uint32_t objectCount = 0;
};

// After the version.
struct SymFileHeader {
  uint16_t pageSize = kSymPageSize;
  uint16_t hashPage = kSymHashPage;
  uint16_t rootModule = kSymRootModule;
  uint32_t executableTime = 0;
  SymTableDescriptor fileReferences, resources, modules, containedModules, variables, statements,
      labels, containedTypes, types, names, typeInformation, files, constants;
  uint32_t executableCreator = 0;
  uint32_t executableType = 0;

  void Fields(auto&& field) {
    field(pageSize), field(hashPage), field(rootModule), field(executableTime);
    for (SymTableDescriptor* table :
         {&fileReferences, &resources, &modules, &containedModules, &variables, &statements,
          &labels, &containedTypes, &types, &names, &typeInformation, &files, &constants}) {
      field(table->firstPage), field(table->pageCount), field(table->objectCount);
    }
    field(executableCreator), field(executableType);
  }
};

struct SymResource {
  uint32_t type = 0;
  uint16_t number = 1;
  uint32_t name = 0;
  uint16_t firstModule = 0;
  uint16_t lastModule = 0;
  uint32_t size = 0;

  void Fields(auto&& field) {
    field(type), field(number), field(name), field(firstModule), field(lastModule), field(size);
  }
};

enum class SymModuleKind : uint8_t { PlainRoutine, Program, Unit, Procedure, Function };
enum class SymScope : uint8_t { Local, Global };

struct SymModule {
  uint16_t resource = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  SymModuleKind kind = SymModuleKind::PlainRoutine;
  SymScope scope = SymScope::Global;
  uint16_t parent = 0;
  uint16_t fileReference = 0;
  uint32_t sourceStart = 0;
  uint32_t sourceEnd = 0;
  uint32_t name = 0;
  uint16_t containedModules = 0;
  uint32_t variables = 0;
  uint16_t labels = 0;
  uint16_t types = 0;
  uint32_t firstStatement = 0;
  uint32_t lastStatement = 0;

  void Fields(auto&& field) {
    field(resource), field(offset), field(size), field(kind), field(scope), field(parent);
    field(fileReference), field(sourceStart), field(sourceEnd), field(name);
    field(containedModules), field(variables), field(labels), field(types);
    field(firstStatement), field(lastStatement);
  }
};

// Ends a list in any table. Like every short entry it is padded to the table's slot size.
struct SymEndEntry {
  uint16_t marker = kSymEndMarker;

  void Fields(auto&& field) { field(marker); }
};

// An entry of the CMTE (a module) or of the FITE (a file reference).
struct SymNamedIndex {
  uint16_t index = 0;
  uint32_t name = 0;

  void Fields(auto&& field) { field(index), field(name); }
};

// In the file reference table, a file is followed by its routines.
struct SymSourceFile {
  uint16_t marker = kSymFileMarker;
  uint32_t name = 0;
  uint32_t modificationTime = 0;

  void Fields(auto&& field) { field(marker), field(name), field(modificationTime); }
};

struct SymSourceRoutine {
  uint16_t module = 0;
  uint32_t sourceStart = 0;

  void Fields(auto&& field) { field(module), field(sourceStart); }
};

// In the CSNTE and the CVTE: the source position that the next entry's distance counts from.
struct SymFileChange {
  uint16_t marker = kSymFileMarker;
  uint16_t fileReference = 0;
  uint32_t sourceOffset = 0;

  void Fields(auto&& field) { field(marker), field(fileReference), field(sourceOffset); }
};

struct SymStatement {
  uint16_t module = 0;
  int16_t sourceDistance = 0;
  uint32_t codeOffset = 0;

  void Fields(auto&& field) { field(module), field(sourceDistance), field(codeOffset); }
};

struct SymVariable {
  static constexpr uint32_t kSlotSize = 26;
  static constexpr uint8_t kDataSection = 1;  // a storage class

  uint16_t type = 0;
  uint32_t name = 0;
  int16_t sourceDistance = 0;
  SymScope scope = SymScope::Local;
  uint8_t reserved = 0;
  uint8_t storageKind = 0;
  uint8_t storageClass = kDataSection;
  uint32_t location = 0;

  void Fields(auto&& field) {
    field(type), field(name), field(sourceDistance), field(scope), field(reserved);
    field(storageKind), field(storageClass), field(location);
  }
};

// An entry of the type information table is a name, the 16-bit length of its code string, the
// type's size in 16 bits, and the string. This bit in the length makes the size 32 bits wide.
inline constexpr uint16_t kSymLongTypeSize = 0x8000;

enum class SymTypeCode : uint8_t {
  Reference = 0x81,
  Pointer = 0x82,
  Constant = 0x83,
  Enumeration = 0x85,
  Array = 0x86,
  Record = 0x87,
  Range = 0x89,
  Set = 0x8A,
  Named = 0x8B,
  LongNumber = 0xC0,
  PackedArray = 0xC6,
  BitField = 0xCB,
};
