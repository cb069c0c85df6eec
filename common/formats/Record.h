// Reads and writes the fixed-size records of the file formats. A record lists its fields in file
// order in a member `Fields`; a field is an integer or an enumeration of the width it has on disk.
#pragma once

#include <type_traits>
#include <vector>

#include "common/support/ByteReader.h"
#include "common/support/ByteWriter.h"

// The number of bytes that a record takes in a file.
template <class Record>
uint32_t Record_Size() {
  uint32_t size = 0;
  Record().Fields([&](auto& field) { size += sizeof field; });
  return size;
}

template <class Record>
Record Record_Read(ByteReader& reader) {
  Record record;
  const uint8_t* next = reader.Bytes(Record_Size<Record>()).data();
  record.Fields([&]<class Field>(Field& field) {
    field = ByteOrder_Load<Field>(next, reader.Order());
    next += sizeof field;
  });
  return record;
}

// Reads `count` records in a row. A count that the input can't hold allocates nothing.
template <class Record>
std::vector<Record> Record_ReadArray(ByteReader& reader, uint32_t count) {
  ByteReader table(reader.Bytes(uint64_t{count} * Record_Size<Record>()), reader.Order());
  std::vector<Record> records(count);
  for (Record& record : records) record = Record_Read<Record>(table);
  return records;
}

// Overwrites a record that was written, or left room for, at `offset`.
template <class Record>
void Record_Patch(ByteWriter& writer, size_t offset, Record record) {
  if (offset + Record_Size<Record>() > writer.Position()) throw std::out_of_range("Record_Patch");
  uint8_t* next = writer.Buffer().data + offset;
  record.Fields([&]<class Field>(Field& field) {
    ByteOrder_Store<Field>(next, field, writer.Order());
    next += sizeof field;
  });
}

template <class Record>
void Record_Write(ByteWriter& writer, const Record& record) {
  const uint32_t offset = writer.Position();
  ByteBuffer_Extend(writer.Buffer(), Record_Size<Record>());
  Record_Patch(writer, offset, record);
}
