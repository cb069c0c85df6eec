// What the parts of the CodeView writer share.
#pragma once

#include "common/formats/CodeView.h"
#include "common/formats/Record.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/LinkState.h"

// Subsections, and the records in them, start at multiples of this.
inline constexpr uint32_t kCVAlignment = 4;

// The length and the kind.
inline constexpr uint32_t kCVRecordHeaderSize = 4;

// Abandons the link over debugging information that makes no sense.
[[noreturn]] inline void CVWrite_Fail(std::string_view reason) {
  LinkX86_Fatal(LinkError::Internal, {reason});
}

// A count or length for a field of 16 bits.
inline uint16_t CVWrite_Count(size_t count) {
  if (count > UINT16_MAX) CVWrite_Fail("CodeView count is too large");
  return uint16_t(count);
}

// Reads a whole record of a symbol or a type.
inline ByteSpan CVRecord_Read(ByteReader& reader) {
  const uint32_t size = ByteReader(reader).U16() + sizeof(uint16_t);
  if (size < kCVRecordHeaderSize) throw MalformedInput();
  return reader.Bytes(size);
}

// A reader at a record's kind.
inline ByteReader CVRecord_Open(ByteSpan record) {
  return ByteReader(record, Endian::Little).At(sizeof(uint16_t));
}

// Pads the record that was begun at `start`, and sets its length.
inline void CVRecord_End(ByteWriter& out, uint32_t start) {
  out.Align(kCVAlignment);
  out.Patch16(start, CVWrite_Count(out.Position() - start - sizeof(uint16_t)));
}

// Whether an input section is debugging information of that name.
inline bool IsDebugSection(const Contribution& section, std::string_view name) {
  constexpr uint32_t kFlags = kCOFFRead | kCOFFDiscardable | kCOFFInitializedData;
  return section.section && (section.flags & kFlags) == kFlags && section.name == name;
}

// Moves past a section's signature, if it has ours.
inline bool CVSection_SkipSignature(ByteReader& reader) {
  if (reader.Remaining() < sizeof(uint32_t)) return false;
  if (ByteReader(reader).U32() != kCVSectionSignature) return false;
  reader.Skip(sizeof(uint32_t));
  return true;
}
