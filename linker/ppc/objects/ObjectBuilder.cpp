/*
 * Reserves room for the header, writes the records between a start and an end hunk, then lets
 * Finish append the symbolics and names, patch the header and move the buffer out, once.
 */
#include "linker/ppc/objects/ObjectBuilder.h"

ObjectBuilder::ObjectBuilder() {
  writer_.Zeros(ObjFileHeader::kSize);
  AddHunk(HunkKind::Start, MarkerHunk{});
}

ByteBuffer ObjectBuilder::Finish(ByteSpan symbolics) {
  AddHunk(HunkKind::End, MarkerHunk{});
  header_.recordsSize = writer_.Position() - ObjFileHeader::kSize;
  if (!symbolics.empty()) header_.symbolicsOffset = writer_.Position();
  header_.symbolicsSize = symbolics.size();
  writer_.Bytes(symbolics);

  header_.nameTableOffset = writer_.Position();
  header_.nextNameId = names_.NextId();
  names_.Write(buffer_);
  Record_Patch(writer_, 0, header_);
  return std::move(buffer_);
}
