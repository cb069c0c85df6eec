/*
 * Reads and writes archive members as a text header followed by data padded to an even length.
 * Reading yields the name field as stored, and a separate call turns it into the real name, since
 * a long one needs the table of long names. Malformed numbers and names throw.
 */
#include "common/formats/Archive.h"

#include <charconv>

namespace {

constexpr uint32_t kSizeField = 48;
constexpr uint32_t kSizeFieldSize = 10;

std::string_view WithoutPadding(std::string_view field) {
  // For a field of spaces alone, npos + 1 wraps to 0 and the result is empty.
  return field.substr(0, field.find_last_not_of(' ') + 1);
}

uint32_t Decimal(std::string_view text) {
  uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  // Empty text, overflow and trailing characters all fail here.
  if (error != std::errc() || end != text.end()) throw MalformedInput();
  return number;
}

}  // namespace

ArchiveEntry Archive_ReadMember(ByteReader& reader) {
  const std::string_view header = AsText(reader.Bytes(kArchiveHeaderSize));
  const uint32_t size = Decimal(WithoutPadding(header.substr(kSizeField, kSizeFieldSize)));
  const ArchiveEntry member = {WithoutPadding(header.substr(0, kArchiveNameSize)),
                               reader.Bytes(size)};
  if (size % 2 && !reader.AtEnd()) reader.Skip(1);
  return member;
}

std::string_view Archive_MemberName(std::string_view nameField, ByteSpan longNames) {
  const size_t slash = nameField.find('/');
  if (slash == nameField.npos) throw MalformedInput();
  if (slash > 0) return nameField.substr(0, slash);
  // A field of "/12" means the name at offset 12 of the long names.
  return ByteReader(longNames, Endian::Little).At(Decimal(nameField.substr(1))).CString();
}

void Archive_WriteMember(ByteWriter& writer, const ArchiveEntry& member, uint32_t timeStamp) {
  // The name, the date, the owner and the group, the mode, the size.
  ByteBuffer_AppendFormat(writer.Buffer(), "%-16.*s%-12u%12s%-8d%-10zu`\n",
                          int(member.nameField.size()), member.nameField.data(), timeStamp, "", 0,
                          member.data.size());
  writer.Bytes(member.data);
  writer.Align(2);
}
