// The data definitions of a header that is being precompiled. Each unit that reads the header
// repeats them.
#pragma once

#include <cstdint>

struct DataRelocation;
struct ObjectRecord;

struct RecordedData {
  RecordedData* next;
  ObjectRecord* object;
  const uint8_t* bytes;  // null for zeros
  DataRelocation* relocations;
};

// Newest first, in the permanent pool.
extern RecordedData* gRecordedData;
