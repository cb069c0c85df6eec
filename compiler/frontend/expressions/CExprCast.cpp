// Turns one tree into another of a given form or type: values, addresses, the conversion for an
// assignment, and casts.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/TargetTraits.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// An lvalue is an EINDIRECT node whose operand is an address, so decay, address-taking and some
// pointer casts work by taking that operand and retyping it, while a computed value gets a
// conversion node around it. An explicit cast deals with the cases that depend on the operand's
// form first, and then CastValue picks a helper by the target type. An assignment decays its
// operand, resolves a member name against the target, and leaves the choice of conversion to
// CExpr2_MatchArgument. Some steps write to the node they are given, so a caller goes on with the
// returned tree, not with the one it passed.
void CheckAddressable(const ExprNode* address) {
  if (address->kind == EOBJREF && address->object->dataKind == DataKind::HeldData)
    CError_Error(ErrorCode::IllegalUseOfInlineFunction);
}

// Reuses the array's own address as the pointer. For `int a[4]` the address of `a` gets the type
// pointer to int, and the flags of the array carry over as the qualifiers of its elements.
ExprNode* DecayArray(ExprNode* array) {
  ExprNode* address = CExpr_RetypeAddress(array->operand, array->type->As<ArrayType>()->element);
  return WithFlags(address, array->flags);
}

// Both cases are warnings, so the reference is bound whatever is found here. A temporary binds
// quietly to a reference to const; for any other target the warning says that writes go to the
// temporary.
void CheckReferenceBinding(const Conversion& conversion, Qualifiers source, Qualifiers target) {
  if (conversion.madeTemporary) {
    if (!(target & kQualConst)) CError_Warning(ErrorCode::ReferenceToTemporary);
  } else if (source > target) {
    CError_Warning(ErrorCode::IllegalQualifiedReferenceInit);
  }
}

// Casts.

ExprNode* IllegalCast(const ExprNode* e, TypeRecord* type, Qualifiers qualifiers) {
  CError_Error(ErrorCode::IllegalExplicitConversion, e->type, CVOf(e), type, qualifiers);
  return CExpr_NewErrorNode();
}

// A cast that changes only the qualifiers. It doesn't take the volatile off the read of an object.
ExprNode* Requalify(ExprNode* e, Qualifiers qualifiers) {
  // A pointer is left out: the flags on it describe what it points at, so the cast replaces them
  // entirely.
  if (e->kind == EINDIRECT && !IsPointer(e->type)) qualifiers |= e->flags & kExprVolatile;
  return WithFlags(e, qualifiers);
}

// Looks for a conversion function that returns a reference to exactly the target type. The
// operand's own class and its bases are turned down first, since a cast of the address reaches
// those without a call.
bool ConvertsToReference(const ExprNode* e, const TypeRecord* target) {
  ClassType* cls = e->type->TryAs<ClassType>();
  if (!cls || cls == target || (IsClass(target) && CClass_IsBaseOf(cls, target->As<ClassType>())))
    return false;
  for (const ObjectList* cell = CExpr2_GetConversionFunctions(cls); cell; cell = cell->next) {
    const FunctionType* type = AsFunction(cell->object)->Function();
    // The function must accept the object's qualifiers. A const object leaves the const bit set
    // after masking with a function that isn't const, and so rules that function out.
    if (IsReference(type->returnType) && !(CVOf(e) & ~type->args->qualifiers) &&
        CParser_IsSameType(PointeeOf(type->returnType), target))
      return true;
  }
  return false;
}

// Takes the type referred to, not the reference type. Without a fitting conversion function `(T
// &)x` is built as `*(T *)&x`, so the pointer cast adjusts class addresses and the result is still
// an lvalue.
ExprNode* CastToReference(ExprNode* e, TypeRecord* target, Qualifiers qualifiers) {
  if (ConvertsToReference(e, target))
    return CExpr2_UserDefinedConversion(e, target, qualifiers, true, true).expr;
  ExprNode* address =
      CExpr_ExplicitCast(CExpr_MakeAddressOf(e), CDecl_NewPointerType(target), qualifiers);
  return CExpr_NewIndirectNode(address, target);
}

ExprNode* CastInvolvingClass(ExprNode* e, TypeRecord* type, Qualifiers qualifiers) {
  // A size of 0 can mean a class template that isn't instantiated yet. It has to be completed
  // before its constructors are looked up.
  if (type->size == 0) CTemplate_CompleteClassType(type);
  // CastValue comes here when either side is a class, so equal types mean that both are, and the
  // As below holds.
  if (e->type == type && !CClass_FindCopyConstructor(type->As<ClassType>()))
    return CExpr_MakeTemporaryCopy(type->As<ClassType>(), e);
  // The call with false just asks whether there is a conversion; the call with true then gives the
  // tree. The base class lookup below works in the same two steps.
  if (CExpr2_UserDefinedConversion(e, type, qualifiers, false, true))
    return CExpr2_UserDefinedConversion(e, type, qualifiers, true, true).expr;
  // A base without constructors is copied from the subobject.
  if (IsClass(type) && CExpr2_MatchConversion(e, type, false))
    return CExpr_MakeTemporaryCopy(type->As<ClassType>(),
                                   CExpr2_MatchConversion(e, type, true).expr);
  return IllegalCast(e, type, qualifiers);
}

ExprNode* CastPointerToInteger(ExprNode* e, TypeRecord* type) {
  // A constant address is folded instead of converted at run time. With an 8-bit unsigned target,
  // `(char *)0x1234` is first 0x1234 as an unsigned long and then 0x34.
  if (e->kind == ETYPCON && e->operand->kind == EINTCONST)
    return CExpr_ConvertArithmetic(CExpr_ConvertArithmetic(e->operand, &TypeULong), type);
  // For a type of another size the pointer becomes an unsigned long first, so that the widening or
  // narrowing happens between two integers.
  if (type->size != kPointerSize) e = CExpr_NewConversionNode(e, &TypeULong);
  return CExpr_NewConversionNode(e, type);
}

ExprNode* CastToArithmetic(ExprNode* e, TypeRecord* type, Qualifiers qualifiers) {
  // An enum becomes an integer here and then passes the numeric test below. A pointer is accepted
  // for integral targets alone, so a cast from a pointer to a floating type is an error.
  if (IsEnum(e->type)) e = CExpr_ConvertEnumToInt(e);
  if (IsNumeric(e->type)) return CExpr_ConvertArithmetic(e, type);
  if (IsPointer(e->type) && IsIntegral(type)) return CastPointerToInteger(e, type);
  return IllegalCast(e, type, qualifiers);
}

ExprNode* CastToEnum(ExprNode* e, EnumType* type, Qualifiers qualifiers) {
  // An enum with no underlying type gives the value nothing to be converted to.
  if (!type->underlying) return IllegalCast(e, type, qualifiers);
  e = CastToArithmetic(e, type->underlying, qualifiers);
  // A constant stays an EINTCONST with the enum's type, so that code testing for constants still
  // recognizes it.
  return e->kind == EINTCONST ? Retyped(e, type) : CExpr_NewConversionNode(e, type);
}

// As an extension, a pointer variable can still be assigned after a cast.
bool CastKeepsLvalue(const ExprNode* e) {
  // The marathon option allows this even under ANSI_strict. A volatile read is left out and gets a
  // conversion node, which isn't an lvalue.
  return e->kind == EINDIRECT && (!gOptions.ANSI_strict || gOptions.marathon) &&
         !CParser_IsVolatileNode(e);
}

ExprNode* CastToPointer(ExprNode* e, TypeRecord* type, Qualifiers qualifiers) {
  if (IsIntegralOrEnum(e->type)) return CExpr_NewConversionNode(CExpr_ToOffsetInteger(e), type);
  if (!IsPointer(e->type)) return IllegalCast(e, type, qualifiers);

  ClassType* from = PointedClass(e->type);
  ClassType* to = PointedClass(type);
  // Related classes can lie at different addresses within one object, so the pointer is adjusted
  // before it is retyped. This can replace the node, which is why the form of `e` is tested after
  // it.
  if (from && to && from != to) e = CExpr_ConvertClassPointerOrNull(e, from, to);

  if (e->kind == ETYPCON) return Retyped(e, type);
  if (!CastKeepsLvalue(e)) return CExpr_NewConversionNode(e, type);
  // Changes the existing node: its operand becomes the address of a variable of the new pointer
  // type. The node stays an EINDIRECT, so `(char *)p = q` stores into `p` itself.
  e->operand = CExpr_RetypeAddress(e->operand, type);
  return Retyped(e, type);
}

// The order of the tests matters. References come before classes, because `(T &)x` has to refer to
// the object and not copy it. Bool comes before the numeric types, because it asks whether the
// value is non-zero: 256 gives true, where cutting it to a byte would give 0.
ExprNode* CastValue(ExprNode* e, TypeRecord* type, Qualifiers qualifiers) {
  if (IsVoid(type)) return CExpr_NewConversionNode(e, type);
  if (IsReference(type)) return CastToReference(e, PointeeOf(type), qualifiers);
  if (IsClass(type) || IsClass(e->type)) return CastInvolvingClass(e, type, qualifiers);
  if (IsStruct(type) && type == e->type && gOptions.cplusplus) return e;
  if (type == &TypeBool) return CExpr2_ConvertToBool(e, true);
  if (IsEnum(type)) return CastToEnum(e, type->As<EnumType>(), qualifiers);
  if (IsNumeric(type)) return CastToArithmetic(e, type, qualifiers);
  if (IsPointer(type)) return CastToPointer(e, type, qualifiers);
  return IllegalCast(e, type, qualifiers);
}

// With the extensions, a cast to the operand's own type leaves an lvalue one. A bit-field is
// converted all the same, because the cast decides how it is promoted.
bool IsCastToOwnType(const ExprNode* e, const TypeRecord* type) {
  // EOBJLIST is left out because a function still has to be picked from the list by the target
  // type.
  return gOptions.cpp_extensions && e->kind != EOBJLIST && CParser_IsSameType(e->type, type) &&
         !CExpr_IsNarrowUnsignedBitfield(e);
}

// Even a cast to its own type takes the excess precision from a computed value.
bool CastRounds(const ExprNode* e, const TypeRecord* type) {
  // Constants and reads from memory are left out, as they hold no more than the precision of their
  // type. A product of two floats is computed, so `(float)(a * b)` gets a conversion node although
  // its type is float already.
  return kTarget.hasExcessPrecision && IsFloating(type) && e->type == type &&
         e->kind != EFLOATCONST && e->kind != EINDIRECT;
}

}  // namespace

ExprNode* CExpr_DereferenceReference(ExprNode* e) {
  return IsReference(e->type) ? CExpr_NewIndirectNode(e, PointeeOf(e->type)) : e;
}

// Decays without the check of CheckAddressable, which CExpr_DecayArrayOrFunction adds for uses
// other than a call.
ExprNode* CExpr_DecayForCall(ExprNode* e) {
  if (e->kind != EINDIRECT) return e;
  if (IsArray(e->type)) return DecayArray(e);
  // The address of a function can have come from a reference.
  return IsFunction(e->type) ? CExpr_RetypeAddress(e->operand, e->type) : e;
}

ExprNode* CExpr_DecayArrayOrFunction(ExprNode* e) {
  if (e->kind == EINDIRECT && IsFunction(e->type)) CheckAddressable(e->operand);
  return CExpr_DecayForCall(e);
}

ExprNode* CExpr_MakeRValue(ExprNode* e) {
  if (e->kind != EINDIRECT) return e;
  // Most values are neither arrays nor functions, and decay to themselves.
  if (!IsArray(e->type) && !IsFunction(e->type)) return CExpr_FoldConstObjectRead(e);
  return CExpr_FoldConstObjectRead(CExpr_DecayArrayOrFunction(e));
}

ExprNode* CExpr_MakeAddressOf(ExprNode* e, bool checkRegister) {
  // The operand gets one chance to become an lvalue. If that fails the error node is returned
  // without a further message from here.
  if (e->kind != EINDIRECT) e = CExpr2_MakeLvalue(e, false, true);
  if (e->kind != EINDIRECT) return CExpr_NewErrorNode();
  if (IsBitfieldValue(e)) return ErrorExpression(ErrorCode::IllegalOperand);

  CheckAddressable(e->operand);
  if (e->operand->kind == EOBJREF) {
    ObjectRecord* object = e->operand->object;
    if (object->dataKind == DataKind::Local) object->useFlags |= kUseNeeded;
    // C forbids taking the address of a register variable, but C++ allows it.
    if (checkRegister && !gOptions.cplusplus && object->storage == StorageClass::Register)
      CError_Error(ErrorCode::IllegalUseOfRegisterVariable);
  }
  // The address is copied before it is retyped, so that the tree of `e` keeps its own operand.
  ExprNode* address = CExpr_RetypeAddress(CExpr_CopyNode(e->operand), e->type);
  // A pointer has its own qualifiers in its type; those of a structure around it don't reach on to
  // what it points at.
  return WithFlags(address, IsPointer(e->type) ? address->flags & e->flags : e->flags);
}

void CExpr_CheckConstPointerConversion(ExprNode* e, TypeRecord* type, uint32_t qualifiers) {
  // The const flag of a pointer describes what it points at. A `const char *` given to a `char *`
  // warns, and given to a `const char *` it doesn't.
  if (!IsPointer(e->type) || !(e->flags & kExprConst) || (qualifiers & kQualConst)) return;
  // A pointer to a pointer may go to `void *` without a warning.
  if (!IsPointer(type) || (IsVoid(PointeeOf(type)) && IsPointer(PointeeOf(e->type)))) return;
  CError_Warning(ErrorCode::IllegalConstPointerConversion);
}

ExprNode* CExpr_AssignmentConversion(ExprNode* e, TypeRecord* type, uint32_t qualifiers) {
  const bool bindsReference = IsReference(type);
  if (bindsReference) {
    // As an lvalue, `c ? a : b` lets the reference bind to the chosen object itself.
    if (e->kind == ECOND) e = CExpr2_MakeLvalue(e, false, false);
    e = CExpr_DecayArrayOrFunction(e);
  } else {
    e = CExpr_MakeRValue(e);
    if (e->type == type && IsNumeric(type)) return e;
  }
  // Taken before a member name or the match replaces `e`, because the check of the reference needs
  // the qualifiers of the source.
  const Qualifiers sourceQualifiers = CParser_GetCVQualifiers(e->type, e->flags);

  TypeRecord* target = StripReference(type);
  // The name of a member function can stand for several overloads. The target type picks one, and
  // this has to happen before the types are matched.
  if (e->kind == EMEMBER) e = CExpr_MakeMemberFunctionPointer(e, target, true);
  CExpr_CheckConstPointerConversion(e, target, qualifiers);

  const Conversion conversion = CExpr2_MatchArgument(e, type, qualifiers, true, false);
  // The operand comes back unconverted here, so a caller can't rely on the result having the
  // target type.
  if (!conversion) return e;
  if (bindsReference)
    CheckReferenceBinding(conversion, sourceQualifiers,
                          CParser_GetCVQualifiers(target, qualifiers));
  return conversion.expr;
}

ExprNode* CExpr_ConvertArgument(ExprNode* e, TypeRecord* type, uint32_t qualifiers) {
  ClassType* cls = type->TryAs<ClassType>();
  // The result takes two forms: the converted value, or for a class that isn't simple the address
  // of a temporary.
  if (!cls || !CClass_IsNonSimpleClass(cls)) return CExpr_AssignmentConversion(e, type, qualifiers);

  // Such a class is passed as the address of a copy, and a fresh temporary already is one.
  if (ExprNode* construction = CExpr2_RetargetConstructorCall(e, cls, nullptr)) {
    if (construction->call.arguments->expr->kind == ETEMP) return construction;
  }
  return CExpr_MakeAddressOf(CExpr_MakeTemporaryCopy(cls, e));
}

ExprNode* CExpr_MakeTemporaryCopy(ClassType* cls, ExprNode* value) {
  return CExpr2_MakeConstructorCall(cls, CFunc_MakeTempObjectRef(cls), CExpr_NewList(value),
                                    /*wantObject=*/true, /*mostDerived=*/true,
                                    /*noCopyShortcut=*/false, /*checkAccess=*/true,
                                    /*allowExplicit=*/false);
}

// Without a copy constructor `e` itself comes back, so the result can still be the original
// object. The type of `e` must be a class.
ExprNode* CExpr_CopyToClassTemp(ExprNode* e) {
  ClassType* cls = e->type->As<ClassType>();
  return CClass_FindCopyConstructor(cls) ? CExpr_MakeTemporaryCopy(cls, e) : e;
}

// Null has to stay null. With a base at offset 8, adjusting a null pointer without the test would
// give the address 8.
ExprNode* CExpr_ConvertClassPointerOrNull(ExprNode* pointer, ClassType* from, ClassType* to) {
  return UseUnlessNull(pointer, [&](ExprNode* value) {
    return CClass_ConvertClassPointer(value, from, to, false, true);
  });
}

ExprNode* CExpr_ExplicitCast(ExprNode* e, TypeRecord* type, uint32_t qualifiers) {
  qualifiers &= kQualCV;
  // Has to come before the test for the operand's own type, which would return the value without a
  // conversion and so without the rounding.
  if (CastRounds(e, type)) return WithFlags(CExpr_NewConversionNode(e, type), qualifiers);
  if (IsCastToOwnType(e, type)) return Requalify(e, qualifiers);
  if (IsArray(type)) {
    IllegalCast(e, type, qualifiers);
    return e;
  }
  // A class operand goes on to CastValue instead, where its conversion functions are considered.
  if (IsMemberPointer(type) && !IsClass(e->type))
    return CExpr_CastToMemberPointer(e, type->As<MemberPointerType>(), qualifiers);
  // The assignment conversion picks the function from the list that fits the target type.
  if (e->kind == EOBJLIST) return CExpr_AssignmentConversion(e, type, qualifiers);
  if (e->kind == EOBJREF && IsNonStaticMemberFunction(e->object))
    return ErrorExpression(ErrorCode::IllegalUseOfNonStaticMember);
  // The flags are set last, so the qualifiers of the cast replace those that the helpers left on
  // the tree.
  return WithFlags(CastValue(e, type, qualifiers), qualifiers);
}
