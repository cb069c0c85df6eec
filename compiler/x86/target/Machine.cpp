// Where the x86's description differs from the shared one.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Implicitly declared special members count too, but only those that every unit declares: the
// exporting and the importing unit must agree on how the class is returned.
bool HasMemberFunctions(const ClassType* cls) {
  ObjectIterator members;
  CScope_InitObjectIterator(&members, cls->members);
  while (const ObjectRecord* member = CScope_NextObject(&members)) {
    if (IsFunction(member->type) && CClass_IsSharedMember(member)) return true;
  }
  return false;
}

bool ReturnsInRegisters(const TypeRecord* aggregate) {
  int32_t size = aggregate->size;
  if (size != 1 && size != 2 && size != 4 && size != 8) return false;
  const auto* cls = aggregate->TryAs<ClassType>();
  return !cls || !(cls->bases || cls->virtualBases || cls->vtable || HasMemberFunctions(cls));
}

}  // namespace

CInt64 CMachine_FloatToIntConst(const TypeRecord* type, double value) {
  return CMachine_NormalizeIntConst(
      type, CParser_IsUnsignedType(type) ? CInt64_FromDoubleU(value) : CInt64_FromDouble(value));
}

int CMachine_IntegerAlignment(int32_t size) { return size == 4 ? 4 : 2; }

int CMachine_MemberAlignment(const TypeRecord* type, bool) { return CMachine_TypeAlignment(type); }

bool CMachine_IsStructReturn(const FunctionType* type) {
  const TypeRecord* result = type->returnType;
  if (IsStructOrClass(result)) return !ReturnsInRegisters(result);
  return IsMemberPointer(result) && result->size != kPointerSize;
}
