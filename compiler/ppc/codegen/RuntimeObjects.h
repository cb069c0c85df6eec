// The routines of the run-time library that generated code calls by name.
#pragma once

#include <cstdint>
#include <string_view>

struct ObjectRecord;

enum class RuntimeRoutine : uint8_t {
  PointerGlue,  // calls through the transition vector in r12
  FloatToUnsigned,
  ProfileEntry,
  ProfileExit,
  Divide64,
  DivideUnsigned64,
  Remainder64,
  RemainderUnsigned64,
  ShiftRight64,
  ShiftRightUnsigned64,
  ShiftLeft64,
  Unsigned64ToDouble,
  Signed64ToDouble,
  Unsigned64ToFloat,
  Signed64ToFloat,
  FloatTo64,
};

// The function object of a routine.
ObjectRecord* RuntimeObjects_Get(RuntimeRoutine routine);
// An object for a function with C linkage that is only called or defined, never looked up.
ObjectRecord* RuntimeObjects_NewFunction(std::string_view name);
