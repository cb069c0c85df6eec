// Builds one of the small COFF objects of an import library.
#pragma once

#include "common/formats/Record.h"
#include "linker/x86/LinkState.h"

class MemberObject {
 public:
  MemberObject(uint16_t sectionCount, bool hasOptionalHeader);

  // Sections are numbered from 1 in the order they are added.
  void AddSection(std::string_view name, uint32_t flags, ByteSpan data,
                  std::initializer_list<COFFRelocation> relocations = {});

  // The symbols follow the last section. That of a COMDAT section takes two indexes.
  void AddSymbol(std::string_view name, uint16_t section, COFFStorageClass storageClass);
  void AddComdatSymbol(uint16_t section, COFFSelection selection, uint16_t associatedSection = 0);

  // The finished object, in the heap.
  ByteSpan Finish(LinkHeap& heap);

 private:
  void WriteSymbol(std::string_view name, COFFSymbol symbol);

  COFFFileHeader header_;
  std::vector<COFFSectionHeader> sections_;
  ByteBuffer bytes_;
  ByteBuffer strings_;
  ByteWriter out_{bytes_, Endian::Little};
};
