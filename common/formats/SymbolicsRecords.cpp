/*
 * Converts type and function records between their byte form and structures. Type records have a
 * layout that depends on their kind, so one function lists the fields for both directions and a
 * callback either loads or appends each; the order and widths therefore can't differ between
 * reading and writing. Function records are read and written by a separate pair of functions that
 * must be changed together.
 */
#include "common/formats/SymbolicsRecords.h"

#include <algorithm>
#include <string>

#include "common/formats/Record.h"
#include "common/support/Text.h"

namespace {

// Passes the fields after the kind and the index to `field`, which reads or writes each.
void TransferType(SymTypeRecord& record, auto field) {
  // Carries a wider value through a 16-bit field. On writing, the low 16 bits go out and come back
  // as the result; on reading, the argument is ignored and the result is what the input held.
  const auto narrow = [&](auto wide) {
    auto value = static_cast<uint16_t>(wide);
    field(value);
    return value;
  };
  std::vector<SymTypeMember>& members = record.members;
  switch (record.kind) {
    case LocType::Pointer: return field(record.pointerLevels), field(record.type);
    case LocType::Array: return field(record.size), field(record.elementSize), field(record.type);
    case LocType::Struct:
      field(record.name), field(record.size);
      // On reading, this makes room for as many members as the input announces. On writing, it
      // cuts the list to the count just written, so the loop below always agrees with it.
      members.resize(narrow(members.size()));
      for (SymTypeMember& member : members) {
        field(member.name), field(member.type), field(member.value);
      }
      return;
    case LocType::Enum:
      field(record.name);
      record.type = narrow(record.type);
      members.resize(narrow(members.size()));
      for (SymTypeMember& member : members) field(member.name), field(member.value);
      return;
    case LocType::PackedArray:
      field(record.isPacked), field(record.size), field(record.indexType);
      return field(record.type), field(record.name);
    case LocType::Range:
      field(record.name), field(record.type), field(record.size);
      return field(record.low), field(record.high);
    case LocType::Set: return field(record.name), field(record.type), field(record.size);
    case LocType::PascalEnum:
      field(record.name);
      narrow(0);  // the unused half of a 32-bit count
      members.resize(narrow(members.size()));
      for (SymTypeMember& member : members) field(member.name);
      return;
    case LocType::String: return field(record.size), field(record.name);
  }
}

}  // namespace

SymFunctionRecord Symbolics_ReadFunction(ByteReader& reader) {
  SymFunctionRecord function;
  function.returnsValue = reader.U16() != 0;
  auto line = Record_Read<SymbolicsLine>(reader);
  // The lines have no count: an entry with the offset kEnd closes them, and its source position is
  // the end of the function.
  for (; line.codeOffset != SymbolicsLine::kEnd; line = Record_Read<SymbolicsLine>(reader)) {
    function.lines.push_back(line);
  }
  function.endPosition = line.sourcePosition;
  function.variables = Record_ReadArray<SymbolicsVariable>(reader, reader.U16());
  return function;
}

void Symbolics_WriteFunction(ByteWriter& writer, const SymFunctionRecord& function) {
  writer.U16(function.returnsValue);
  for (const SymbolicsLine& line : function.lines) Record_Write(writer, line);
  // No line in the list may itself have the offset kEnd, or a reader would stop there and take the
  // rest for variables.
  Record_Write(writer, SymbolicsLine{SymbolicsLine::kEnd, function.endPosition});
  // The count has 16 bits, so of 70,000 variables the first 65,535 are written and the count still
  // matches them.
  const size_t count = std::min<size_t>(function.variables.size(), UINT16_MAX);
  writer.U16(count);
  for (size_t i = 0; i < count; ++i) Record_Write(writer, function.variables[i]);
}

std::vector<SymTypeRecord> Symbolics_ReadTypes(ByteReader block) {
  const auto header = Record_Read<SymbolicsHeader>(block);
  std::vector<SymTypeRecord> records;
  if (header.typeCount > 0) block.Seek(header.typesOffset);
  while (records.size() < header.typeCount) {
    const auto kind = block.Read<LocType>();
    // The length of a record follows from its kind, so after an unknown one the next can't be
    // found. The records read so far are returned, which may be fewer than the header's count.
    if (kind > LocType::String) break;
    SymTypeRecord& record = records.emplace_back(SymTypeRecord{kind, block.S32()});
    TransferType(record, [&]<class Field>(Field& field) { field = block.Read<Field>(); });
  }
  return records;
}

// Takes a copy because TransferType works on a mutable record and may resize its members.
void Symbolics_WriteType(ByteWriter& writer, SymTypeRecord record) {
  const auto write = [&]<class Field>(Field& field) {
    ByteBuffer_AppendInt<Field>(writer.Buffer(), field, writer.Order());
  };
  write(record.kind), write(record.index);
  TransferType(record, write);
}

// Ignores case. The hints count anywhere, but "id" only at the start: "FileName" and "IDList"
// match, "width" doesn't.
bool Symbolics_NameSuggestsString(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(), Text_ToLower);
  for (const char* hint : {"name", "text", "str", "txt"}) {
    if (lower.find(hint) != std::string::npos) return true;
  }
  return lower.starts_with("id");
}
