// An XCOFF object as the import sees it: for each source file, the csects (the indivisible pieces
// of a section) with their labels and relocations. Reading throws MalformedInput for anything that
// lies outside the file or its tables.
#pragma once

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "common/formats/XCOFF.h"
#include "common/support/ByteReader.h"

struct Csect;

// A symbol with its auxiliary entries.
struct XCOFFEntry : XCOFFSymbol {
  uint32_t index = 0;
  ByteReader nameField;
  ByteReader aux;
  XCOFFCsectEntry csectEntry;
  Csect* csect = nullptr;  // that it is, or that it labels

  bool IsGlobal() const { return storage == XCOFFStorage::External; }
};

struct Csect {
  const XCOFFEntry* symbol = nullptr;
  std::vector<const XCOFFEntry*> labels;
  std::vector<XCOFFRelocation> relocations;

  uint32_t Address() const { return symbol->value; }
  uint32_t Length() const { return symbol->csectEntry.length; }
  MappingClass Class() const { return symbol->csectEntry.mappingClass; }
  bool IsCode() const { return Class() == MappingClass::PR || Class() == MappingClass::GL; }
};

// The symbols from one file entry up to the next.
struct FileGroup {
  std::string_view sourceName;
  std::span<const XCOFFEntry> symbols;
  std::vector<Csect*> csects;  // by section
  uint32_t tocAnchor = 0;
};

class XCOFFModule {
 public:
  // Reads the headers only.
  explicit XCOFFModule(ByteReader file);

  // Reads the symbols and the relocations. `path` is for the message about an unsupported one.
  void CollectCsects(std::string_view path);

  const ByteReader& File() const { return file_; }
  const XCOFFFileHeader& Header() const { return header_; }
  const std::vector<FileGroup>& Groups() const { return groups_; }
  const XCOFFSectionHeader& SectionNumbered(int number) const;
  const XCOFFEntry& SymbolAt(uint32_t index) const;
  std::string_view NameOf(const XCOFFEntry& symbol) const;
  std::string_view StabOf(const XCOFFEntry& symbol) const;

 private:
  void ReadSymbols();
  size_t PlaceOf(uint32_t index) const;
  size_t CollectGroup(size_t first, size_t from);
  void CollectSymbol(XCOFFEntry& symbol, FileGroup& group);
  std::string_view SourceNameOf(const XCOFFEntry& file) const;
  void AttachRelocations(const XCOFFSectionHeader& section, std::vector<Csect*> csects,
                         std::string_view path);

  ByteReader file_;
  XCOFFFileHeader header_;
  std::vector<XCOFFSectionHeader> sections_;
  ByteReader strings_;
  ByteReader stabStrings_;
  std::vector<XCOFFEntry> symbols_;
  std::deque<Csect> csects_;
  std::vector<FileGroup> groups_;
};

// The name in a name field, or the one in `strings` that it points to.
std::string_view XCOFF_ReadName(ByteReader field, const ByteReader& strings);

// The kind of reference that stands for a relocation; none if there is no such kind.
std::optional<HunkKind> XCOFF_ReferenceKind(const XCOFFRelocation& relocation);
