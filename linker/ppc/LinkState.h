// The records of one link: its objects, their symbols and the references between those. The phases
// that LinkDriver.cpp lists fill one LinkState in turn, and it is freed as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/formats/PowerObject.h"
#include "common/support/MemHandle.h"
#include "common/support/NameTable.h"
#include "linker/common/LinkHeap.h"
#include "linker/ppc/LinkSettings.h"
#include "linker/ppc/objects/ObjConvert.h"

struct LinkObject;
struct ObjectFile;

inline constexpr uint32_t kWordSize = 4;

// The parts of the two sections of a fragment.
enum class Section : uint8_t {
  Code,
  InitializedData,
  UninitializedData,
  TOCEntries,
  TOCData,
  Descriptors,
  Glue,
  ReadOnlyData,
  ExceptionIndex,
  ExceptionTables,
};
inline constexpr size_t kSectionCount = 10;

// The parts that have contents, in the order of their addresses.
inline constexpr Section kCodeImageSections[] = {Section::Code, Section::Glue,
                                                 Section::ReadOnlyData, Section::ExceptionIndex};
inline constexpr Section kDataImageSections[] = {Section::TOCEntries, Section::TOCData,
                                                 Section::Descriptors, Section::ExceptionTables,
                                                 Section::InitializedData};

// A reference from the word at `offset` in a symbol.
struct ObjectLink {
  const NameEntry* name = nullptr;
  LinkObject* target = nullptr;  // a local one from the start; else set when the reference is bound
  uint32_t offset = 0;
  HunkKind kind = HunkKind::Xref32Bit;
  MappingClass targetClass = MappingClass::RW;
};

// The virtual methods of one class that a function may call.
struct MethodReference {
  const MethodReference* next = nullptr;
  const NameEntry* className = nullptr;
  std::span<const uint16_t> methods;
};

struct LinkSourceFile {
  const NameEntry* name = nullptr;
  uint32_t modificationTime = 0;
};

// A symbol: a piece of code or data, an entry point into one, or an import.
struct LinkObject {
  const NameEntry* name = nullptr;
  ObjectFile* file = nullptr;
  LinkObject* nextOfName = nullptr;   // in the global or local chain of its name
  LinkObject* parent = nullptr;       // of an entry point
  LinkObject* replacement = nullptr;  // of a TOC entry that was merged
  const NameEntry* segment = nullptr;
  const LinkSourceFile* sourceFile = nullptr;
  const MethodReference* methodReferences = nullptr;
  std::span<ObjectLink> references;   // by offset
  std::span<const uint8_t> contents;  // as in the object; empty if uninitialised
  uint32_t size = 0;
  uint32_t offset = 0;  // in the parent or, after layout, in the code or data section
  uint32_t importIndex = 0;
  uint32_t symbolics = kNoSymbolics;  // code: offset of its routine record; data: type index
  uint32_t declaration = 0;           // source position
  MappingClass mappingClass = MappingClass::PR;
  Section section = Section::Code;
  uint8_t alignment = kWordSize;
  bool live : 1 = false;
  bool imported : 1 = false;
  bool exported : 1 = false;
  bool local : 1 = false;
  bool overridable : 1 = false;
  bool multiDef : 1 = false;
  bool forcedActive : 1 = false;
  bool hasEntryPoints : 1 = false;

  std::string_view Name() const { return name->Text(); }

  // The symbol that holds the bytes.
  LinkObject& Owner() { return parent ? *parent : *this; }

  // Relative to the code or data section.
  uint32_t Address() const { return parent ? parent->offset + offset : offset; }

  bool IsInstructions() const {
    return !imported && (section == Section::Code || section == Section::Glue);
  }

  bool InCodeSection() const {
    return IsInstructions() ||
           (!imported && (section == Section::ReadOnlyData || section == Section::ExceptionIndex));
  }

  bool InDataSection() const { return !imported && !InCodeSection(); }
};

// An input file, a member of a library, a part of an object, or an import container.
struct ObjectFile {
  const NameEntry* leafName = nullptr;
  const NameEntry* fullName = nullptr;
  const ObjectFile* container = nullptr;  // of a library member
  std::vector<LinkObject*> symbols;       // in reading order
  uint32_t fileNumber = 0;                // shared by all records of one input; 0 is the linker's
  uint32_t modificationTime = 0;
  bool live = false;
  bool classOptimized = false;

  bool isImportContainer = false;
  bool weak = false;
  bool initBefore = false;
  uint32_t oldImplementationVersion = 0;
  uint32_t currentVersion = 0;
  uint32_t firstImport = 0;
  uint32_t importCount = 0;

  std::span<const NameEntry* const> nameMap;  // by the object's own name ids
  std::span<const uint8_t> symbolics;
  const LinkSourceFile* sourceFile = nullptr;

  bool IsUsedLibrary() const { return isImportContainer && live; }
};

// A class of an object that was compiled for the removal of unused virtual methods.
struct ClassNode {
  struct Subclass {
    ClassNode* node;
    uint16_t offset;  // of the base in it
  };

  const NameEntry* name = nullptr;
  LinkObject* methodTable = nullptr;
  std::vector<Subclass> subclasses;
  std::vector<bool> usedMethods;  // empty until the class is described
  uint16_t methodCount = 0;
  bool isRoot = true;
};

// The symbols that go by one name, newest first.
struct NameSymbols {
  LinkObject* globals = nullptr;
  LinkObject* locals = nullptr;  // of the object being read, and later of the linker's own
};

struct UndefinedUse {
  const NameEntry* name = nullptr;
  MappingClass mappingClass = MappingClass::PR;
  const LinkObject* user = nullptr;
};

struct LinkerSymbols {
  LinkObject* codeStart = nullptr;
  LinkObject* codeEnd = nullptr;
  LinkObject* dataStart = nullptr;
  LinkObject* dataEnd = nullptr;
  LinkObject* exceptionIndexStart = nullptr;
  LinkObject* exceptionIndexEnd = nullptr;
  LinkObject* staticInit = nullptr;
  LinkObject* ctorTable = nullptr;
  LinkObject* classInfo = nullptr;
  std::vector<LinkObject*> tocAnchors;
};

struct EntryRoutines {
  LinkObject* init = nullptr;
  LinkObject* main = nullptr;
  LinkObject* term = nullptr;
};

struct LinkLayout {
  uint32_t codeSize = 0;
  uint32_t dataSize = 0;
  uint32_t initializedSize = 0;
  uint32_t tocAnchor = 0;
};

// In bytes, for the statistics that -p prints.
struct LinkMemoryUse {
  size_t objectFiles = 0;
  size_t linkObjects = 0;
  size_t objectLinks = 0;
  size_t contents = 0;
  size_t symbolics = 0;
};

struct LinkState {
  explicit LinkState(const LinkSettings& settings) : settings(settings) {}

  const LinkSettings& settings;
  LinkHeap heap;
  NameTable names{heap};
  LinkMemoryUse memory;

  std::deque<ObjectFile> objects;  // the first owns the symbols that the linker makes
  std::unordered_map<const NameEntry*, LinkSourceFile> sourceFiles;
  LinkerSymbols linker;
  bool segmentsSeen = false;

  std::vector<LinkObject*> duplicates;  // the definitions of the first name that has several
  std::vector<UndefinedUse> undefined;

  std::deque<ClassNode> classes;
  std::unordered_map<const NameEntry*, ClassNode*> classesByName;
  bool optimizeClasses = false;

  size_t liveCount = 0;  // tells whether a round of marking found anything
  EntryRoutines entries;

  uint32_t importCount = 0;
  std::array<std::vector<LinkObject*>, kSectionCount> sections;
  LinkLayout layout;
  OwnedHandle codeImage;  // the contents of the sections, relocated
  OwnedHandle dataImage;  // its initialised part
  // The bytes of codeImage before the code, where the headers of the file can go, so that it is
  // written from there with no copy of the code; 0 for an image of the code alone.
  uint32_t codeRoom = 0;

  ObjectFile& LinkerObject() { return objects.front(); }
  std::vector<LinkObject*>& In(Section section) { return sections[static_cast<size_t>(section)]; }
  const std::vector<LinkObject*>& In(Section section) const {
    return sections[static_cast<size_t>(section)];
  }
};
