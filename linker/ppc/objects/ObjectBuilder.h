// Writes a PowerPC object in memory. The importers make one of each foreign file, so that the rest
// of the linker, and the dumper, know only one format.
#pragma once

#include "common/formats/PowerObject.h"
#include "common/formats/Record.h"
#include "common/support/MemPool.h"
#include "common/support/NameTable.h"

class ObjectBuilder {
 public:
  ObjectBuilder();

  ObjFileHeader& Header() { return header_; }
  ByteWriter& Writer() { return writer_; }
  uint32_t NameId(std::string_view name) { return names_.InternNumbered(name)->id; }

  void AddHunk(HunkKind kind, const auto& fields) {
    writer_.U16(static_cast<uint16_t>(kind));
    Record_Write(writer_, fields);
  }

  void AddImport(std::string_view name, MappingClass mappingClass) {
    AddHunk(HunkKind::Import, ImportHunk{.mappingClass = mappingClass, .name = NameId(name)});
  }

  // Ends the records, and adds the symbolics block, if there is one, and the names.
  ByteBuffer Finish(ByteSpan symbolics = {});

 private:
  ObjFileHeader header_;
  ByteBuffer buffer_;
  ByteWriter writer_{buffer_, Endian::Big};
  MemPool pool_;
  NameTable names_{pool_};
};
