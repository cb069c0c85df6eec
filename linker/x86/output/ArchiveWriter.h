// Writes archives: static libraries here, and import libraries for ImportLibrary.cpp.
#pragma once

#include <unordered_set>

#include "common/support/ByteWriter.h"
#include "linker/x86/LinkState.h"

// Names and data are not copied.
class ArchiveWriter {
 public:
  void AddMember(std::string_view name, ByteSpan data);

  // Lists a symbol of the last member, unless an earlier member has it.
  void AddSymbol(std::string_view name);

  // A failure is a link error.
  void Write(const FileSpec& file);

 private:
  struct Member {
    std::string nameField;
    ByteSpan data;
    uint32_t offset = 0;
  };

  void PlaceMembers();
  ByteBuffer FirstIndex() const;
  ByteBuffer SortedIndex() const;

  std::vector<Member> members_;
  std::vector<ArchiveFile::IndexEntry> symbols_;
  std::unordered_set<std::string_view> symbolNames_;
  uint32_t symbolNamesSize_ = 0;
  ByteBuffer longNames_;
};

// Packs the objects on the command line into the output file. Other inputs are left out.
void StaticLib_Write(LinkState& link);
