// How the values of a type are held: in a general register, in a pair of them, in a floating-point
// register, or only in memory.
#pragma once

#include "compiler/frontend/model/Types.h"

inline constexpr int32_t kWordSize = 4;
inline constexpr int kWordBits = 32;

// long long and unsigned long long: a pair.
inline bool Is64Bit(const TypeRecord* type) { return type->size == 8 && IsIntegralOrEnum(type); }

// One general register. The bits above a narrow type's width are undefined there, and whoever
// needs them extends the value.
inline bool IsWordScalar(const TypeRecord* type) {
  return type->size <= kWordSize &&
         (IsIntegralOrEnum(type) || IsPointer(type) || IsMemberPointer(type));
}

// Any of the three kinds of register value.
inline bool FitsRegisters(const TypeRecord* type) {
  return IsWordScalar(type) || Is64Bit(type) || IsFloating(type);
}

// float; the other floating types have double precision.
inline bool IsSingle(const TypeRecord* type) { return IsFloating(type) && type->size == kWordSize; }

// The words that a value takes among the arguments of a call.
inline int32_t WordCount(const TypeRecord* type) {
  return type->size / kWordSize + (type->size % kWordSize != 0);
}
