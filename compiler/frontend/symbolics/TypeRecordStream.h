// The type records that a unit has written so far.
#pragma once

#include <cstdint>
#include <vector>

struct TypeRecordStream {
  std::vector<uint8_t> bytes;
  int32_t recordCount = 0;
  int32_t unnamedCount = 0;
};
extern TypeRecordStream gTypeRecords;
