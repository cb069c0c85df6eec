// The model of a link. Each section of an object is a contribution to the output section that its
// name begins with; within that, the text after a '$' names the group by which it is ordered. Names
// and data are views of the input files, which stay in memory until the link ends.
#pragma once

#include <deque>
#include <map>
#include <unordered_map>

#include "common/formats/Record.h"
#include "linker/common/LinkHeap.h"
#include "linker/x86/X86LinkOptions.h"

struct ObjFile;
struct OutSection;
struct SymbolEntry;

struct Contribution {
  std::string_view name;      // with its group
  ObjFile* object = nullptr;  // none for what the linker makes
  uint32_t flags = 0;
  uint32_t size = 0;
  ByteSpan data;  // empty for zeros
  ByteSpan lines;
  std::span<const COFFRelocation> relocations;

  COFFSelection selection = COFFSelection::None;
  uint32_t comdatSymbol = 0;               // its index; 0 for none
  Contribution* associatedWith = nullptr;  // what an associative COMDAT comes and goes with
  Contribution* firstAssociate = nullptr;
  Contribution* nextAssociate = nullptr;

  OutSection* section = nullptr;  // none for a COMDAT that lost to another
  bool included = false;
  uint32_t address = 0;

  // Whether it is included only when something needs it.
  bool IsOptional() const { return comdatSymbol || associatedWith; }
  bool IsInImage() const;
  uint32_t OffsetInSection() const;
  std::string_view ObjectName() const;
};

// One for each record of an object's symbol table; an auxiliary record has the class None.
struct InputSymbol {
  std::string_view name;
  uint32_t value = 0;  // in a section, the offset there
  uint16_t section = COFFSymbol::kUndefined;
  COFFStorageClass storageClass = COFFStorageClass::None;
  bool definesSection = false;
  SymbolEntry* entry = nullptr;  // of an external or weak symbol

  bool IsLocal() const {
    return storageClass == COFFStorageClass::Static || storageClass == COFFStorageClass::Label;
  }
};

struct ObjFile {
  std::string_view name;       // of the file or the member
  uint32_t archiveNumber = 0;  // from 1; 0 for an object on the command line
  ByteSpan data;               // up to the end of the string table
  std::span<Contribution> sections;
  std::span<InputSymbol> symbols;
  ByteSpan symbolRecords;

  // Null for a number that is no section's.
  Contribution* Section(uint16_t number) const {
    return number >= 1 && number <= sections.size() ? &sections[number - 1] : nullptr;
  }

  // A reader of the auxiliary records of one of `symbols`.
  ByteReader Aux(const InputSymbol& symbol) const {
    ByteReader reader(symbolRecords, Endian::Little);
    reader.Seek((&symbol - symbols.data()) * COFFSymbol::kSize);
    return {reader.Bytes(Record_Read<COFFSymbol>(reader).auxCount * COFFSymbol::kSize),
            Endian::Little};
  }

  template <class Record>
  Record AuxRecord(const InputSymbol& symbol) const {
    ByteReader reader = Aux(symbol);
    return Record_Read<Record>(reader);
  }
};

using SectionGroup = std::vector<Contribution*>;

struct OutSection {
  std::string_view name;
  std::optional<uint32_t> flags;   // those of its first contribution
  std::optional<uint32_t> access;  // what a .DEF file puts in their top bits
  std::map<std::string_view, SectionGroup> groups;

  // Set by the layout.
  std::vector<Contribution*> contents;  // the included ones, with what was merged into it
  uint16_t number = 0;                  // 0 for a section that is left out
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t fileOffset = 0;

  bool Has(uint32_t flag) const { return flags.value_or(0) & flag; }
};

inline bool Contribution::IsInImage() const { return included && section->number; }
inline uint32_t Contribution::OffsetInSection() const { return address - section->address; }
inline std::string_view Contribution::ObjectName() const { return object ? object->name : ""; }

struct MergeRequest {
  std::string_view source;
  std::string_view target;
};

struct ArchiveFile {
  struct IndexEntry {
    std::string_view name;
    uint32_t member;
  };
  struct Member {
    uint32_t offset;
    bool loaded = false;
  };

  std::string_view name;
  ByteSpan data;
  ByteSpan longNames;
  std::vector<Member> members;
  std::vector<IndexEntry> index;  // sorted by name
};

enum class SymbolKind : uint8_t { Undefined, Common, Alias, Absolute, InSection };

struct SymbolEntry {
  std::string_view name;
  SymbolKind kind = SymbolKind::Undefined;
  bool isOwnCommon = false;  // an object on the command line has it as a common
  Contribution* contribution = nullptr;
  uint32_t value = 0;             // the offset in the contribution; a common's size
  std::string_view targetName;    // of an alias, until it is bound
  SymbolEntry* target = nullptr;  // where its chain of aliases ends

  bool IsDefined() const { return kind == SymbolKind::Absolute || kind == SymbolKind::InSection; }

  // The entry that gives this one its address; null if there is none.
  const SymbolEntry* Definition() const {
    const SymbolEntry* entry = kind == SymbolKind::Alias ? target : this;
    return entry && entry->IsDefined() ? entry : nullptr;
  }

  // From the image's base; an absolute symbol's value; 0 for an undefined one.
  uint32_t Address() const {
    const SymbolEntry* entry = Definition();
    return !entry ? 0 : entry->value + (entry->contribution ? entry->contribution->address : 0);
  }
};

struct ExportEntry {
  std::string_view name;
  std::string_view internalName;  // in the end, the symbol by which an importer knows it
  uint32_t ordinal = 0;
  bool isData = false;
  const SymbolEntry* symbol = nullptr;
};

struct LinkState {
  explicit LinkState(X86LinkOptions& settings) : options(settings) {}

  X86LinkOptions& options;
  bool isSharedLibrary = options.projectType == ProjectType::SharedLibrary;
  LinkHeap heap;

  std::vector<ObjFile*> objects;
  std::vector<ArchiveFile> archives;

  std::deque<OutSection> sections;  // in the order in which their names were met
  std::unordered_map<std::string_view, OutSection*> sectionsByName;
  std::vector<MergeRequest> merges;
  Contribution* debugDirectory = nullptr;

  std::vector<SymbolEntry*> symbols;  // in the order of their creation
  std::unordered_map<std::string_view, SymbolEntry*> symbolsByName;
  std::vector<SymbolEntry*> wanted;  // those that began as references

  std::vector<ExportEntry> exports;
  uint32_t unusedExportBytes = 0;  // the names of repeated exports keep their room

  std::vector<OutSection*> layout;  // the sections of the image
  uint32_t headersSize = 0;
  uint32_t imageSize = 0;

  bool HasExports() const { return !exports.empty() || options.exportAll; }
};
