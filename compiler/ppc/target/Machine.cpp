// Where the PowerPC's description differs from the shared one.
#include <algorithm>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/target/CMachine.h"

// The result keeps 32 bits even for a narrower type.
CInt64 CMachine_FloatToIntConst(const TypeRecord* type, double value) {
  bool isUnsigned = CParser_IsUnsignedType(type);
  if (type->size == 8) return isUnsigned ? CInt64_FromDoubleU(value) : CInt64_FromDouble(value);
  CInt64 truncated = CInt64_FromDouble(value);
  return isUnsigned ? CInt64_ExtendU32(truncated) : CInt64_Extend32(truncated);
}

int CMachine_IntegerAlignment(int32_t size) { return std::min(size, 4); }

// Only a leading double raises an aggregate's alignment to 8.
int CMachine_MemberAlignment(const TypeRecord* type, bool isFirst) {
  int alignment = CMachine_TypeAlignment(type);
  if (gOptions.oldalignment) return alignment;
  if (!isFirst) return std::min(alignment, 4);
  const TypeRecord* element = StripArrays(type);
  return element == &TypeDouble || element == &TypeLongDouble ? 8 : alignment;
}

bool CMachine_IsStructReturn(const FunctionType* type) {
  const TypeRecord* result = type->returnType;
  return IsStructOrClass(result) || (IsMemberPointer(result) && result->size != kPointerSize);
}
