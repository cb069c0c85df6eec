// What SOM keeps for the length of a unit.
#pragma once

#include <cstdint>

struct NameEntry;
struct ObjectRecord;

// A function that dispatches through one slot of a class's data.
struct SOMGlue {
  SOMGlue* next;
  ObjectRecord* function;
  ObjectRecord* routine;    // the run-time routine that it hands the slot to
  ObjectRecord* classData;  // of the class that introduced the method
  int32_t offset;
};

struct SOMUnit {
  NameEntry* initName;
  NameEntry* uninitName;
  NameEntry* environmentName;
  NameEntry* selfName;
  SOMGlue* glue;  // newest first
};
extern SOMUnit gSOMUnit;
