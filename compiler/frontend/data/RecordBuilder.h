// Builds the data that the compiler itself describes things with: a run of words and addresses, in
// the target's byte order.
#pragma once

#include "common/support/ByteWriter.h"
#include "compiler/frontend/data/CInit.h"

class RecordBuilder : public ByteWriter {
 public:
  RecordBuilder();
  RecordBuilder(const RecordBuilder&) = delete;
  RecordBuilder& operator=(const RecordBuilder&) = delete;

  // Appends the address of an object, or 0 without one.
  void Address(ObjectRecord* object);
  // Makes the record the value of an object of its size.
  void Define(ObjectRecord* object) const;
  // The anonymous constant that holds a record without addresses.
  ObjectRecord* Pool() const;

 private:
  ByteBuffer bytes_;
  DataRelocation* relocations_ = nullptr;
};

// An unbound data object of so many bytes, aligned for words.
ObjectRecord* CInit_NewRecordObject(std::string_view prefix, std::string_view suffix, int32_t size);
