// The sections, symbols and relocations of the unit's object, and the image that is made of them.
// Until then a symbol is known by its ordinal, which doesn't count auxiliary records.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/formats/COFF.h"
#include "common/support/ByteBuffer.h"

struct NameEntry;

// Of a section that is for the linker alone.
constexpr uint32_t kLinkerInfoFlags = kCOFFLinkInfo | kCOFFLinkRemove | COFF_AlignmentFlags(1);

struct CoffSection {
  std::string_view name;
  uint32_t flags = 0;
  int32_t number = 0;
  COFFSelection selection = COFFSelection::None;
  int32_t associated = 0;  // the section that an associative one goes with
  uint32_t symbol = 0;     // its own, if it has one

  ByteBuffer data;
  std::span<uint8_t> stored;  // the data, once it has moved to the unit's store
  uint32_t uninitializedSize = 0;
  std::vector<COFFLineNumber> lines;        // the first names a symbol by its ordinal
  std::vector<COFFRelocation> relocations;  // each names its target by number

  std::span<uint8_t> Data() const { return stored.data() ? stored : data.Bytes(); }
  uint32_t Size() const { return uint32_t(Data().size()) + uninitializedSize; }
};

struct CoffSymbol {
  // What its auxiliary record describes.
  enum class Aux : uint8_t { None, File, Section, Function, Boundary };

  NameEntry* name = nullptr;
  // Without a name, the symbol is called this and the number of its section: there is one such
  // for each function, and as nothing looks them up by name they stay out of the name table.
  const char* sectionPrefix = nullptr;
  COFFStorageClass storageClass = COFFStorageClass::External;
  int32_t section = 0;
  uint32_t value = 0;
  bool isFunction = false;
  Aux aux = Aux::None;

  NameEntry* fileName = nullptr;  // File
  uint32_t line = 0;              // Boundary
  uint32_t begin = 0;             // Function: its ".bf"
  uint32_t next = 0;              // File, Function, Boundary: the next of its kind
  uint32_t replacedBy = 0;        // the definition that took the place of this reference
};

// What a relocation's target comes to once the unit is finished: a symbol, and for a place within
// a section the place's offset, which the field holds beside its addend.
struct CoffTarget {
  uint32_t symbol = 0;  // by ordinal
  uint32_t offset = 0;
  bool isPlace = false;
};

struct CoffSizes {
  uint32_t code = 0, initializedData = 0, uninitializedData = 0;
};

// Starts an object without sections or symbols.
void COFF_InitUnit();
// Frees them.
void COFF_FreeUnit();

// Appends a section; a selection makes it a COMDAT. The name must outlive the unit.
CoffSection* COFF_NewSection(std::string_view name, uint32_t flags,
                             COFFSelection selection = COFFSelection::None, int32_t associated = 0);
// Gives a section its own symbol, and returns the section.
CoffSection* COFF_AddSectionSymbol(CoffSection* section);
// Moves the data of a section that is complete, but for the addends of its fixups, into the unit's
// store, where the finished sections lie packed one after the other, away from the heap's small
// records, and hands its buffer back empty, for the next section to fill.
ByteBuffer COFF_StoreData(CoffSection* section);

// Appends a symbol and returns its ordinal.
uint32_t COFF_NewSymbol(const CoffSymbol& symbol);
// The ordinal for a link name. A reference finds any earlier symbol of that name; a definition is
// always new, and takes the place of an earlier reference.
uint32_t COFF_FindOrAddSymbol(const CoffSymbol& symbol);
// The symbol of that ordinal, until the next one is added.
CoffSymbol& COFF_Symbol(uint32_t ordinal);
// Appends a ".file" symbol, unless the last one has this name.
void COFF_AddFileSymbol(NameEntry* path);

struct CoffImage {
  ByteBuffer bytes;
  CoffSizes sizes;  // of what the object adds to a program
};

// Lays the object out, with each relocation's target by its number in `targets`, and gives back
// the room of its records as they go into the image: the object is left without sections or
// symbols.
CoffImage COFF_BuildImage(std::span<const CoffTarget> targets);
