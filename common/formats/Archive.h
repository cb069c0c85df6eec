// The "!<arch>" archives of the x86 tools. Each member is a header of text fields and its data,
// padded to an even length. The first members are:
//
//   "/"    big-endian: the symbol count, the offset of each symbol's member, the names
//   "/"    little-endian: the member count, their offsets, the symbol count, the 16-bit number of
//          each symbol's member (from 1), the names; the symbols are sorted by name
//   "//"   if any member's name is too long for its header: those names, each ended by a NUL
#pragma once

#include "common/support/ByteReader.h"
#include "common/support/ByteWriter.h"

inline constexpr std::string_view kArchiveSignature = "!<arch>\n";
inline constexpr std::string_view kArchiveIndexName = "/";
inline constexpr std::string_view kArchiveLongNamesName = "//";
inline constexpr uint32_t kArchiveHeaderSize = 60;
inline constexpr uint32_t kArchiveNameSize = 16;

struct ArchiveEntry {
  std::string_view nameField;  // without its padding: "name/", or "/" and a long name's offset
  ByteSpan data;
};

// Reads a member and moves past its padding. Throws MalformedInput.
ArchiveEntry Archive_ReadMember(ByteReader& reader);

// The name that a header's field stands for. Throws MalformedInput.
std::string_view Archive_MemberName(std::string_view nameField, ByteSpan longNames);

// Writes a member with its padding.
void Archive_WriteMember(ByteWriter& writer, const ArchiveEntry& member, uint32_t timeStamp);

// The room that a member of `dataSize` bytes takes.
constexpr uint32_t Archive_MemberSize(uint32_t dataSize) {
  return kArchiveHeaderSize + AlignUp(dataSize, 2);
}
