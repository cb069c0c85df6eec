// An address inside the initial bytes of a data object.
#pragma once

#include <cstdint>

struct ObjectRecord;

// The 4-byte word at `offset` holds 0, and stands for the address of `object` plus `addend`.
struct DataRelocation {
  DataRelocation* next;
  ObjectRecord* object;
  int32_t offset;
  int32_t addend;
};
