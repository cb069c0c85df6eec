#include "linker/x86/output/ArchiveWriter.h"

#include <algorithm>

#include "common/formats/Archive.h"
#include "linker/common/LinkFailure.h"
#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/input/ObjectParser.h"

void ArchiveWriter::AddMember(std::string_view name, ByteSpan data) {
  if (name.size() < kArchiveNameSize) {
    members_.push_back({std::string(name) + '/', data});
  } else {
    members_.push_back({'/' + std::to_string(longNames_.size), data});
    ByteBuffer_AppendCString(longNames_, name);
  }
}

void ArchiveWriter::AddSymbol(std::string_view name) {
  if (!symbolNames_.insert(name).second) return;
  symbols_.push_back({name, uint32_t(members_.size() - 1)});
  symbolNamesSize_ += name.size() + 1;
}

void ArchiveWriter::PlaceMembers() {
  constexpr uint32_t kWord = sizeof(uint32_t);
  const uint32_t firstIndexSize = kWord + symbols_.size() * kWord + symbolNamesSize_;
  const uint32_t sortedIndexSize = kWord + members_.size() * kWord + kWord +
                                   symbols_.size() * sizeof(uint16_t) + symbolNamesSize_;
  uint32_t offset = kArchiveSignature.size() + Archive_MemberSize(firstIndexSize) +
                    Archive_MemberSize(sortedIndexSize);
  if (longNames_.size) offset += Archive_MemberSize(longNames_.size);
  for (Member& member : members_) {
    member.offset = offset;
    offset += Archive_MemberSize(member.data.size());
  }
}

ByteBuffer ArchiveWriter::FirstIndex() const {
  ByteBuffer index;
  ByteWriter out(index, Endian::Big);
  out.U32(symbols_.size());
  for (const auto& symbol : symbols_) out.U32(members_[symbol.member].offset);
  for (const auto& symbol : symbols_) out.CString(symbol.name);
  return index;
}

ByteBuffer ArchiveWriter::SortedIndex() const {
  auto sorted = symbols_;
  std::ranges::sort(sorted, {}, &ArchiveFile::IndexEntry::name);
  ByteBuffer index;
  ByteWriter out(index, Endian::Little);
  out.U32(members_.size());
  for (const Member& member : members_) out.U32(member.offset);
  out.U32(sorted.size());
  for (const auto& symbol : sorted) out.U16(symbol.member + 1);
  for (const auto& symbol : sorted) out.CString(symbol.name);
  return index;
}

void ArchiveWriter::Write(const FileSpec& file) {
  if (members_.size() > UINT16_MAX) return LinkX86_Error(LinkError::CantWriteOutput, {file.Path()});
  PlaceMembers();
  ByteBuffer archive;
  ByteWriter out(archive, Endian::Little);
  const auto write = [&](std::string_view nameField, ByteSpan data) {
    Archive_WriteMember(out, {nameField, data}, LinkX86_TimeStamp());
  };
  out.Text(kArchiveSignature);
  write(kArchiveIndexName, FirstIndex().Bytes());
  write(kArchiveIndexName, SortedIndex().Bytes());
  if (longNames_.size) write(kArchiveLongNamesName, longNames_.Bytes());
  for (const Member& member : members_) write(member.nameField, member.data);
  LinkX86_WriteFile(file, archive.Bytes(), kArchiveFile);
}

namespace {

void StaticLib_AddObject(ArchiveWriter& archive, const ObjFile& object) {
  archive.AddMember(object.name, object.data);
  for (const InputSymbol& symbol : object.symbols) {
    const bool isReference = symbol.section == COFFSymbol::kUndefined && symbol.value == 0;
    if (symbol.storageClass == COFFStorageClass::External && !isReference) {
      archive.AddSymbol(symbol.name);
    }
  }
}

}  // namespace

void StaticLib_Write(LinkState& link) {
  ArchiveWriter archive;
  for (const LinkFileEntry& input : link.options.files) {
    if (!IsObjectInput(input)) continue;
    const ByteSpan data = LinkX86_LoadInput(link, input);
    const ObjFile* object = LinkX86_ParseObject(link.heap, data, input.spec.Leaf());
    if (!object) LinkMsg_Abort();
    StaticLib_AddObject(archive, *object);
  }
  archive.Write(link.options.outputFile);
}
