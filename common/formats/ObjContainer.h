// The KZOB container: a PowerPC object file is one with a single member, and a library one with
// several. It is big-endian: a header, an entry for each member, each member's leaf name and full
// path with their NULs, and then the members' data, each at a multiple of 4.
#pragma once

#include <vector>

#include "common/support/ByteBuffer.h"
#include "platform/kernel/FourCC.h"

constexpr type_code kObjContainerMagic = FourCC("KZOB");
constexpr type_code kObjContainerProcessor = FourCC("PPC ");
constexpr uint32_t kObjContainerVersion = 1;

constexpr size_t kObjContainerHeaderSize = 28;
constexpr size_t kObjContainerEntrySize = 20;

struct ObjContainerHeader {
  type_code processor = kObjContainerProcessor;
  uint32_t version = kObjContainerVersion;
  uint32_t codeSize = 0;
  uint32_t dataSize = 0;

  // Whether it is of the processor and version that the tools know.
  bool IsKnown() const {
    return processor == kObjContainerProcessor && version == kObjContainerVersion;
  }
};

// The views lead into the bytes that were read, or to what is to be written.
struct ObjContainerMember {
  uint32_t time = 0;  // when its source was modified
  std::string_view name;
  std::string_view path;
  ByteSpan data;  // an object, or another container
};

// Whether bytes begin with the magic, in either byte order.
bool ObjContainer_IsContainer(ByteSpan bytes);

// These throw MalformedInput for what is no container, or points outside itself.
ObjContainerHeader ObjContainer_ReadHeader(ByteSpan bytes);
std::vector<ObjContainerMember> ObjContainer_ReadMembers(ByteSpan bytes);

// The bytes of a container.
ByteBuffer ObjContainer_Write(const ObjContainerHeader& header,
                              std::span<const ObjContainerMember> members);
// Its bytes up to the first member's data, for a writer that has the data at hand.
ByteBuffer ObjContainer_WriteHeading(const ObjContainerHeader& header,
                                     std::span<const ObjContainerMember> members);
