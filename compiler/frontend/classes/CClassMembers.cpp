// The special members and the properties of a class, and the expressions that reach its members.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

constexpr int kBitsPerByte = 8;

bool HasFunctionFlag(const ObjectRecord* object, FunctionFlags flag) {
  return object && IsFunction(object->type) && (object->Function()->flags & flag);
}

// Looks one level down and relies on the flag of each base and member class, so theirs must be
// settled before CClass_UpdateNonSimpleFlag asks about this one.
bool HasNonSimplePart(const ClassType* cls) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (entry->base->flags & kClassNonSimple) return true;
  }
  for (const MemberVar* member = cls->dataMembers; member; member = member->next) {
    const ClassType* memberClass = ElementClass(member->type);
    if (memberClass && (memberClass->flags & kClassNonSimple)) return true;
  }
  return false;
}

bool DeclaresConstructor(const ClassType* cls) {
  for (const ObjectList* cell = CClass_GetConstructors(cls); cell; cell = cell->next) {
    // An entry that is not an ObjectRecord arrives as null, has no flag, and so counts as
    // declared.
    if (!HasFunctionFlag(cell->object->TryAs<ObjectRecord>(), kFuncGenerated)) return true;
  }
  return false;
}

// Whether every unit gives the class constructors: it declares one, or it or a part needs them.
bool NeedsConstructors(const ClassType* cls) {
  if (DeclaresConstructor(cls) || cls->vtable || HasVirtualBases(cls)) return true;
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (NeedsConstructors(entry->base)) return true;
  }
  for (const MemberVar* member = cls->dataMembers; member; member = member->next) {
    const ClassType* memberClass = ElementClass(member->type);
    if (memberClass && NeedsConstructors(memberClass)) return true;
  }
  return false;
}

// Of the copy operations, for which `sourceOf` gives an argument, one that accepts a const object
// or else the first.
template <typename SourceOf>
ObjectRecord* FindCopyOperation(const ObjectList* functions, SourceOf sourceOf) {
  ObjectRecord* first = nullptr;
  // One walk does both jobs: the predicate notes the first copy operation in `first`, and accepts
  // one if its source is by value or exactly const. With X(X&) before X(const X&), the first is
  // noted and passed over and the second is returned. With X(volatile X&) alone nothing is
  // accepted and `first` is the answer.
  ObjectRecord* ofConst = FindFunction(functions, [&](ObjectRecord* function) {
    const FunctionArgument* source = sourceOf(function->Function());
    if (source && !first) first = function;
    return source && (!IsReference(source->type) || (source->qualifiers & kQualCV) == kQualConst);
  });
  return ofConst ? ofConst : first;
}

// The type of an access of `size` bytes to a field, or null when that would show in the program.
TypeRecord* NarrowAccessType(const BitfieldType* field, int32_t size) {
  // The declared type itself comes back here, and CClass_NarrowBitfield compares pointers to see
  // that nothing changed.
  if (field->base->size == size) return field->base;
  // Overloading sees the type of a field, and so does a conversion to its enumeration.
  if (gOptions.cplusplus || IsEnum(field->base)) return nullptr;
  return CParser_IsUnsignedType(field->base) ? CDecl_UnsignedTypeOfSize(size)
                                             : CDecl_SignedTypeOfSize(size);
}

// A const or volatile object passes these bits on to a member. A pointer keeps its own in its type.
void QualifyMember(ExprNode* node, Qualifiers objectQualifiers, Qualifiers memberQualifiers) {
  if (memberQualifiers & kQualMutable) objectQualifiers &= ~kQualConst;
  if (objectQualifiers && IsPointer(StripArrays(node->type))) {
    // What a reference member refers to is not part of the object.
    if (!IsReference(node->type)) {
      // The type belongs to the member's declaration, so the qualifiers go on a copy; written in
      // place they would qualify the member in other objects too. Reading `int* p` of a const
      // object gives `int* const`, not a pointer to const int.
      node->type = CClass_CopyPointerChain(node->type);
      StripArrays(node->type)->As<PointerType>()->qualifiers |= objectQualifiers;
    }
    objectQualifiers = 0;
  }
  node->flags = objectQualifiers | (memberQualifiers & kQualCV);
}

}  // namespace

ObjectList* CClass_FindMemberObjectEntry(const ClassType* cls, NameEntry* name) {
  ObjectList* list = CScope_FindObjectList(cls->members, name);
  return list && list->object->Is<ObjectRecord>() ? list : nullptr;
}

ObjectList* CClass_GetConstructors(const ClassType* cls) {
  return CClass_FindMemberObjectEntry(cls, gSpecialNames.constructor);
}

ObjectRecord* CClass_FindDefaultConstructor(const ClassType* cls) {
  return FindFunction(CClass_GetConstructors(cls), [](const ObjectRecord* constructor) {
    return !FirstExplicitArgument(constructor->Function());
  });
}

ObjectRecord* CClass_FindCopyConstructor(const ClassType* cls) {
  if (cls->som) return nullptr;
  return FindCopyOperation(CClass_GetConstructors(cls), [cls](const FunctionType* constructor) {
    const FunctionArgument* source = FirstExplicitArgument(constructor);
    // Any further argument needs a default value, or one object is not enough to call the
    // constructor. Looking at the next one will do, because C++ wants defaults on those after it.
    // X(const X&, int = 0) copies; X(const X&, int) does not.
    const bool copies = IsDeclaredArgument(source) && IsReference(source->type) &&
                        StripReference(source->type) == cls &&
                        (!source->next || source->next->defaultArg);
    return copies ? source : nullptr;
  });
}

ObjectRecord* CClass_FindCopyAssignment(const ClassType* cls) {
  const ObjectList* assignments = CClass_FindMemberObjectEntry(cls, gSpecialNames.assignment);
  return FindCopyOperation(assignments, [cls](const FunctionType* assignment) {
    // The first argument is `this`, so the source is the second. A source by value is accepted
    // here, unlike in a copy constructor, and FindCopyOperation treats it as taking const objects.
    const FunctionArgument* source = assignment->args->next;
    const bool copies =
        IsDeclaredArgument(source) && !source->next && StripReference(source->type) == cls;
    return copies ? source : nullptr;
  });
}

ObjectRecord* CClass_FindDestructor(const ClassType* cls) {
  const ObjectList* list = CClass_FindMemberObjectEntry(cls, gSpecialNames.destructor);
  return list ? list->object->As<ObjectRecord>() : nullptr;
}

bool CClass_IsConstructor(const ObjectRecord* object) {
  return HasFunctionFlag(object, kFuncConstructor);
}

bool CClass_IsDestructor(const ObjectRecord* object) {
  return HasFunctionFlag(object, kFuncDestructor);
}

bool CClass_TakesThisArgument(const FunctionType* type) {
  return type->HasThis() || (type->flags & kFuncMemberPointerTarget);
}

bool CClass_IsEmptyClass(const ClassType* cls) {
  if (cls->dataMembers || cls->vtable || cls->virtualBases) return false;
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!CClass_IsEmptyClass(entry->base)) return false;
  }
  return true;
}

void CClass_UpdateNonSimpleFlag(ClassType* cls) {
  if (CClass_FindDestructor(cls) || CClass_FindCopyConstructor(cls) || cls->vtable ||
      cls->virtualBases || HasNonSimplePart(cls))
    cls->flags |= kClassNonSimple;
}

bool CClass_HasSharedConstructors(const ClassType* cls) {
  return CClass_GetConstructors(cls) && NeedsConstructors(cls);
}

// Everything but a generated constructor is shared. A generated one is shared only when
// NeedsConstructors finds a reason: for a struct of two ints the answer is no, and a virtual table
// makes it yes.
bool CClass_IsSharedMember(const ObjectRecord* function) {
  const FunctionType* type = function->Function();
  return !(type->flags & kFuncConstructor) || !(type->flags & kFuncGenerated) ||
         NeedsConstructors(type->cls);
}

bool CClass_IsNonSimpleClass(ClassType* cls) {
  if (cls->size == 0) CTemplate_CompleteClassType(cls);
  // With this option a virtual table, a virtual base or a non-simple part is enough. Otherwise a
  // destructor or a shared copy constructor decides, whatever the flag says.
  if (gOptions.simple_class_byval) return cls->flags & kClassNonSimple;
  const ObjectRecord* copyConstructor = CClass_FindCopyConstructor(cls);
  return CClass_FindDestructor(cls) || (copyConstructor && CClass_IsSharedMember(copyConstructor));
}

ObjectRecord* CClass_LookupThisObject() {
  const bool isObjC = gScope.cls ? gScope.cls->objc != nullptr : !gOptions.cplusplus;
  // Objective-C has `self` in class methods too, so hasThis is asked for in C++ classes alone.
  if (gScope.function && gScope.cls && (isObjC || gScope.hasThis)) {
    if (ObjectRecord* self =
            CFunc_FindArgumentObject(gBody.arguments, isObjC ? gNames.self : gNames.thisName))
      return self;
  }
  CError_Error(isObjC ? ErrorCode::IllegalUseOfSelf : ErrorCode::IllegalUseOfThis);
  return nullptr;
}

ExprNode* CClass_MakeThisValue() {
  ObjectRecord* self = CClass_LookupThisObject();
  if (!self) return nullptr;
  ExprNode* address = CExpr_MakeObjectRef(self);
  // `this` can't be assigned; `self` can.
  const Qualifiers own = CParser_GetCVQualifiers(self->type, 0);
  PointerType* type = CDecl_NewPointerType(gScope.cls, own);
  address->type = CDecl_NewPointerType(type);
  return CExpr_NewIndirectNode(address, type);
}

void CClass_NarrowBitfield(TypeRecord** type, int32_t* offset) {
  const BitfieldType* field = (*type)->As<BitfieldType>();
  // Looks for the smallest access that holds the whole field. For a C int field at bit offset 10
  // with width 5, one byte will do: bits 10 to 14 lie in unit 1, so the byte offset grows by 1 and
  // the bit offset becomes 2.
  for (int32_t size = 1; size <= field->size; size *= 2) {
    const int bits = size * kBitsPerByte;
    const int unit = field->bitOffset / bits;
    // The field straddles two units of this size, as bits 6 to 9 do with bytes; a size of 2 then
    // holds it.
    if (unit != (field->bitOffset + field->bitWidth - 1) / bits) continue;
    TypeRecord* access = NarrowAccessType(field, size);
    if (!access) continue;

    // Both targets number the bits of a unit from the end at its lowest address.
    *offset += unit * size;
    // A field that fills its unit turns into an ordinary access, so callers must test for a
    // bitfield again.
    if (field->bitWidth == bits) {
      *type = access;
    } else if (access != field->base) {
      // A copy, as the field's record also describes the member. What comes off the bit offset
      // matches the `unit * size` bytes added above.
      BitfieldType* narrow = permanentPool.Copy(*field);
      narrow->size = size;
      narrow->base = access;
      narrow->bitOffset -= unit * bits;
      *type = narrow;
    }
    return;
  }
}

TypeRecord* CClass_CopyPointerChain(TypeRecord* type) {
  if (const auto* array = type->TryAs<ArrayType>())
    return CDecl_NewArrayType(CClass_CopyPointerChain(array->element), array->size);
  // The copy stops at the first pointer, the one QualifyMember writes to; what it points at stays
  // shared. Other types are returned as they are, not copied.
  if (const auto* pointer = type->TryAs<PointerType>()) return permanentPool.Copy(*pointer);
  return type;
}

ExprNode* CClass_MakeMemberAccess(ExprNode* object, TypeRecord* type, uint32_t qualifiers,
                                  int32_t offset) {
  CError_Assert(object->kind == EINDIRECT);
  ExprNode* address = object->operand;
  const auto* cls = object->type->TryAs<ClassType>();
  // The operand leads to a handle here, and one more load gives the address that the offset counts
  // from.
  if (cls && (cls->flags & kClassHandleBased))
    address = CExpr_NewIndirectNode(address, CDecl_NewPointerType(object->type));

  // Narrowing can change both type and offset, so it precedes the address arithmetic, and the
  // bitfield test below looks at the new type.
  if (IsBitfield(type)) CClass_NarrowBitfield(&type, &offset);
  address = CExpr_AddByteOffset(address, offset);
  if (const auto* field = type->TryAs<BitfieldType>()) {
    address = CExpr_NewUnaryNode(address, EBITFIELD);
    address->type = type;
    type = field->base;
  }

  // The object's own node is left over, so the member takes it.
  const Qualifiers objectQualifiers = object->flags & kExprCVMask;
  // The object's flags had to be read before this, since its node is overwritten. The caller must
  // not use `object` as the old expression afterwards.
  ExprNode* member = CExpr_RenewAsIndirectNode(object, address, type);
  QualifyMember(member, objectQualifiers, qualifiers);
  return member;
}

ClassType* CClass_ParseClassTypeName() {
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  return decl.type ? decl.type->TryAs<ClassType>() : nullptr;
}
