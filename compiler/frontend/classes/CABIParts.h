// What the constructors, the destructors and the generated members of a class share.
#pragma once

#include "compiler/frontend/classes/CABISteps.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/model/Objects.h"

// A base or a data member of the object that is being built or assigned.
struct ObjectPart {
  BaseClass* base = nullptr;  // exactly one of these three is set
  VirtualBase* virtualBase = nullptr;
  MemberVar* member = nullptr;
  TypeRecord* type;
  int32_t offset;  // for a virtual base, in a complete object

  static ObjectPart Of(BaseClass* entry) {
    return {entry, nullptr, nullptr, entry->base, entry->offset};
  }
  static ObjectPart Of(VirtualBase* entry) {
    return {nullptr, entry, nullptr, entry->base, entry->offset};
  }
  static ObjectPart Of(MemberVar* entry) {
    return {nullptr, nullptr, entry, entry->type, entry->offset};
  }

  // That of the part or of its elements, or null.
  ObjectRecord* Destructor() const { return CClass_DestructorOf(StripArrays(type)); }
};

// The prologue of a constructor that copies each part from its argument.
void CABI_MakeCopyConstructorPrologue(ObjectRecord* constructor, Statement* body, ClassType* cls);
// Copies one part from the argument of a generated copy constructor or assignment.
Statement* CABI_CopyPart(Statement* after, ClassType* cls, const ObjectPart& part,
                         bool isConstructor);
// From `statement` on, an exception destroys the part; with a `flag`, only if that is set.
void CABI_RegisterPart(Statement* statement, const ObjectPart& part, ObjectRecord* flag);
// Reports a base or a member whose class has no default constructor.
void CABI_ReportNoDefaultConstructor(const ObjectPart& part);
// The size and the count of the elements of an array, as the run-time library takes them.
ExprNode* CABI_MakeSizeConstant(int32_t size);
