// Reading and writing the KZOB container.
#include "common/formats/ObjContainer.h"

#include "common/support/ByteReader.h"
#include "common/support/ByteWriter.h"

namespace {

constexpr uint32_t kDataAlignment = 4;

struct Entry {
  uint32_t time;
  uint32_t nameOffset;
  uint32_t pathOffset;
  uint32_t dataOffset;
  uint32_t dataSize;
};

// Reads the header up to the member count.
ObjContainerHeader ReadHeader(ByteReader& in) {
  if (!ObjContainer_IsContainer(in.All())) throw MalformedInput();
  ObjContainerHeader header;
  in.Skip(sizeof kObjContainerMagic);
  header.processor = in.U32();
  in.U32();  // reserved
  header.version = in.U32();
  header.codeSize = in.U32();
  header.dataSize = in.U32();
  return header;
}

std::vector<Entry> LayOut(std::span<const ObjContainerMember> members) {
  std::vector<Entry> entries;
  auto offset = uint32_t(kObjContainerHeaderSize + members.size() * kObjContainerEntrySize);
  for (const ObjContainerMember& member : members) {
    auto pathOffset = uint32_t(offset + member.name.size() + 1);
    entries.push_back({member.time, offset, pathOffset, 0, uint32_t(member.data.size())});
    offset = uint32_t(pathOffset + member.path.size() + 1);
  }
  for (Entry& entry : entries) {
    entry.dataOffset = AlignUp(offset, kDataAlignment);
    offset = entry.dataOffset + entry.dataSize;
  }
  return entries;
}

}  // namespace

bool ObjContainer_IsContainer(ByteSpan bytes) {
  if (bytes.size() < sizeof kObjContainerMagic) return false;
  uint32_t magic = ByteReader(bytes, Endian::Big).U32();
  return magic == kObjContainerMagic || magic == ByteOrder_Swap32(kObjContainerMagic);
}

ObjContainerHeader ObjContainer_ReadHeader(ByteSpan bytes) {
  ByteReader in(bytes, Endian::Big);
  return ReadHeader(in);
}

std::vector<ObjContainerMember> ObjContainer_ReadMembers(ByteSpan bytes) {
  ByteReader in(bytes, Endian::Big);
  ReadHeader(in);
  std::vector<ObjContainerMember> members;
  for (uint32_t count = in.U32(); count > 0; --count) {
    Entry entry = {in.U32(), in.U32(), in.U32(), in.U32(), in.U32()};
    // A member that took in the header could hold the container itself, without end.
    if (entry.dataOffset < kObjContainerHeaderSize) throw MalformedInput();
    members.push_back({entry.time, in.At(entry.nameOffset).CString(),
                       in.At(entry.pathOffset).CString(),
                       in.At(entry.dataOffset).Bytes(entry.dataSize)});
  }
  return members;
}

ByteBuffer ObjContainer_WriteHeading(const ObjContainerHeader& header,
                                     std::span<const ObjContainerMember> members) {
  ByteBuffer heading;
  ByteWriter out(heading, Endian::Big);
  for (uint32_t word : {kObjContainerMagic, header.processor, 0u, header.version, header.codeSize,
                        header.dataSize, uint32_t(members.size())}) {
    out.U32(word);
  }
  for (const Entry& entry : LayOut(members)) {
    for (uint32_t word :
         {entry.time, entry.nameOffset, entry.pathOffset, entry.dataOffset, entry.dataSize}) {
      out.U32(word);
    }
  }
  for (const ObjContainerMember& member : members) {
    out.CString(member.name);
    out.CString(member.path);
  }
  if (!members.empty()) out.Align(kDataAlignment);
  return heading;
}

ByteBuffer ObjContainer_Write(const ObjContainerHeader& header,
                              std::span<const ObjContainerMember> members) {
  ByteBuffer container = ObjContainer_WriteHeading(header, members);
  ByteWriter out(container, Endian::Big);
  for (const ObjContainerMember& member : members) {
    out.Align(kDataAlignment);
    out.Bytes(member.data);
  }
  return container;
}
