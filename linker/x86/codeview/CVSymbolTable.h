// The subsections of public, global and static symbols: records with tables by which a debugger
// finds them from a name or an address.
#pragma once

#include "linker/x86/codeview/CVRecords.h"

class CVSymbolTable {
 public:
  struct Place {
    uint16_t section;
    uint32_t offset;

    auto operator<=>(const Place&) const = default;
  };

  void AddPublic(std::string_view name, Place place);

  // Adds a record that leads to the symbol at `symbolOffset` among those of a module.
  void AddReference(CVSymbolKind kind, std::string_view name, Place place, uint16_t module,
                    uint32_t symbolOffset);

  void Write(ByteWriter& out, uint16_t sectionCount) const;

 private:
  struct Entry {
    uint32_t recordOffset;
    uint32_t checksum;
    Place place;
  };

  ByteWriter BeginRecord(CVSymbolKind kind, std::string_view name, Place place);
  void WriteNameTable(ByteWriter& out) const;
  void WriteAddressTable(ByteWriter& out, uint16_t sectionCount) const;

  ByteBuffer records_;
  std::vector<Entry> entries_;
};
