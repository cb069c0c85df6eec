// The pages of an .xSYM file while it is being put together, and its table of names.
#pragma once

#include "common/formats/Record.h"
#include "common/formats/SymFile.h"
#include "common/host/FileSpec.h"
#include "common/support/NameTable.h"

class SymPages {
 public:
  explicit SymPages(const FileSpec& file);

  SymFileHeader& Header() { return header_; }

  // Starts a table on a new page. One with slots of a fixed size leaves slot 0 empty.
  void BeginTable(SymTableDescriptor& table, uint32_t slotSize = 0);
  void EndTable();

  // The index that the next entry will get.
  uint32_t CurrentIndex() const { return table_->objectCount + 1; }

  // Adds an entry to a table of fixed slots, and returns its index.
  uint32_t AddEntry(const auto& entry) {
    Record_Patch(writer_, AddSlot(slotSize_), entry);
    return table_->objectCount;
  }

  // Adds an entry of any size, and returns its offset in the file.
  uint32_t AddBytes(ByteSpan entry);

  // Writes all the names, and the hash page that leads to them.
  void WriteNames(const NameTable& names);

  // The index of a name that has been written; 0 for null.
  uint32_t NameIndex(const NameEntry* name) const { return name ? nameIndexes_[name->id] : 0; }

  // An index for a 16-bit field. One that doesn't fit abandons the link.
  uint16_t Narrow(uint32_t index) const;

  // Adds the header, and returns the file.
  ByteSpan Finish();

 private:
  uint32_t AddSlot(uint32_t size);
  uint32_t WriteName(const NameEntry& name);

  const FileSpec& file_;
  SymFileHeader header_;
  ByteBuffer bytes_;
  ByteWriter writer_{bytes_, Endian::Big};
  SymTableDescriptor* table_ = nullptr;
  uint32_t slotSize_ = 0;
  std::vector<uint32_t> nameIndexes_;  // by name id
};
