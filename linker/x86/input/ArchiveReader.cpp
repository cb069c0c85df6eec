/*
 * Opens libraries and takes members from them on demand. Opening passes over the first index,
 * turns the second into a list of members and a list of names, and keeps the table of long names
 * if there is one. A search asks the archives in the order they were added and stops at the first
 * that lists the name. A damaged archive is fatal, while a damaged member is reported as an error.
 */
#include "linker/x86/input/ArchiveReader.h"

#include <algorithm>

#include "common/formats/Archive.h"
#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/input/ObjectLoader.h"

namespace {

// The member offsets come first, then one 16-bit member number for each symbol, then the names.
// The numbers get a reader of their own, so that each can be paired with the name at the main
// reader's position.
void ReadIndex(ArchiveFile& archive, ByteSpan data) {
  ByteReader reader(data, Endian::Little);
  for (uint32_t count = reader.U32(); count > 0; --count) archive.members.push_back({reader.U32()});
  const uint64_t symbolCount = reader.U32();
  ByteReader numbers(reader.Bytes(symbolCount * sizeof(uint16_t)), Endian::Little);
  archive.index.reserve(symbolCount);
  while (!numbers.AtEnd()) {
    // Numbers in the file count from 1, so 3 becomes 2. A 0 wraps to the largest 32-bit value and
    // is caught by the range check.
    const uint32_t member = numbers.U16() - 1u;
    if (member >= archive.members.size()) throw MalformedInput();
    archive.index.push_back({reader.CString(), member});
  }
}

void ReadLongNames(ArchiveFile& archive, ByteReader& reader) {
  // The name is only peeked at, because this member is optional and the reader mustn't move if
  // another one stands here.
  if (!AsText(archive.data.subspan(reader.Position())).starts_with(kArchiveLongNamesName)) return;
  try {
    archive.longNames = Archive_ReadMember(reader).data;
  } catch (const MalformedInput&) {
    LinkX86_Fatal(LinkError::InvalidLibraryMember);
  }
}

void LinkX86_OpenArchive(ArchiveFile& archive) {
  ByteReader reader(archive.data, Endian::Little);
  if (AsText(reader.Bytes(kArchiveSignature.size())) != kArchiveSignature) throw MalformedInput();
  Archive_ReadMember(reader);  // the index that isn't sorted
  const ArchiveEntry index = Archive_ReadMember(reader);
  if (index.nameField != kArchiveIndexName) LinkX86_Fatal(LinkError::InvalidObject, {archive.name});
  ReadIndex(archive, index.data);
  ReadLongNames(archive, reader);
}

ArchiveFile::Member* LinkX86_FindInArchive(ArchiveFile& archive, std::string_view name) {
  // The binary search relies on the order by name of the file's second index, which ReadIndex
  // keeps.
  const auto found =
      std::ranges::lower_bound(archive.index, name, {}, &ArchiveFile::IndexEntry::name);
  if (found == archive.index.end() || found->name != name) return nullptr;
  return &archive.members[found->member];
}

void LinkX86_LoadMemberAt(LinkState& link, const ArchiveFile& archive, uint32_t archiveNumber,
                          uint32_t offset) {
  try {
    ByteReader reader = ByteReader(archive.data, Endian::Little).At(offset);
    const ArchiveEntry member = Archive_ReadMember(reader);
    const std::string_view name = Archive_MemberName(member.nameField, archive.longNames);
    LinkX86_ReadCOFFObject(link, member.data, name, archiveNumber);
  } catch (const MalformedInput&) {
    LinkX86_Error(LinkError::InvalidLibraryMember);
  }
}

}  // namespace

void LinkX86_AddArchive(LinkState& link, const FileSpec& file) {
  ArchiveFile& archive = link.archives.emplace_back(file.Path());
  try {
    if (LinkX86_LoadFile(link, file, archive.data)) throw MalformedInput();
    LinkX86_OpenArchive(archive);
  } catch (const MalformedInput&) {
    LinkX86_Fatal(LinkError::InvalidLibrary, {archive.name});
  }
}

void LinkX86_SearchArchives(LinkState& link, std::string_view name) {
  uint32_t number = 0;
  for (ArchiveFile& archive : link.archives) {
    LinkX86_CheckUserBreak();
    // Counted before the lookup, so that archives without the symbol have numbers too. The first
    // archive is 1, as 0 stands for the command line.
    ++number;
    ArchiveFile::Member* member = LinkX86_FindInArchive(archive, name);
    if (!member) continue;
    // The mark is set before the load, so a member is read at most once, even if reading it fails.
    if (!std::exchange(member->loaded, true)) {
      LinkX86_LoadMemberAt(link, archive, number, member->offset);
    }
    // The search also ends when the member was loaded earlier; later archives that list the name
    // aren't asked.
    return;
  }
}
