// Implicit conversions. One routine says whether an expression converts to a type and how well,
// and on request performs the conversion; so overload resolution and the code that it picks can't
// disagree.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

using enum ConversionRank;

// Closeness grows as the target gets nearer to the source: MatchBase takes the depth of the base
// off kFullCloseness. With 1 against 0, a pointer going to void* counts as closer than the same
// pointer going to bool, though both rank Standard.
constexpr int32_t kClosenessOfVoidPointer = 1;
constexpr int32_t kClosenessOfPointerToBool = 0;

void ReportCannotConvert(const ExprNode* e, TypeRecord* target, Qualifiers qualifiers) {
  CError_Error(ErrorCode::CannotConvert, e->type, CVOf(e), target, qualifiers);
}

// A conversion that needs no work, or none that is to be done now.
Conversion Ranked(ConversionRank rank, ExprNode* e, int32_t closeness = kFullCloseness) {
  return {.rank = rank, .expr = e, .closeness = closeness};
}

// Classes get an empty result here, which lets CExpr2_MatchArgument go on to their conversion
// functions.
Conversion MatchBool(ExprNode* e, bool perform) {
  const bool isPointer = IsPointer(e->type) || IsMemberPointer(e->type);
  if (!isPointer && !IsArithmetic(e->type)) return {};
  return Ranked(Standard, perform ? CExpr2_ConvertToBool(e, false) : e,
                isPointer ? kClosenessOfPointerToBool : kFullCloseness);
}

// Float promotes to double only. An integer promotes to int from a kind ranked below it, so short
// to int is a promotion while short to long is a plain Standard conversion. An enum also promotes
// to the type that StripEnum gives for it.
bool IsPromotion(const TypeRecord* source, const TypeRecord* target) {
  if (IsFloating(source)) return target == &TypeDouble && RankOf(source) < IntegralKind::Double;
  source = StripEnum(source);
  return !source || source == target || (target == &TypeInt && RankOf(source) < IntegralKind::Int);
}

Conversion MatchArithmetic(ExprNode* e, TypeRecord* target, bool perform) {
  const ConversionRank rank = IsPromotion(e->type, target) ? Promotion : Standard;
  // Two floating types of one size need no conversion node, so even a performed conversion returns
  // the expression with its old type. Callers can't count on the result having exactly the target
  // type.
  const bool sameFormat =
      IsFloating(e->type) && IsFloating(target) && e->type->size == target->size;
  if (!perform || sameFormat) return Ranked(rank, e);
  if (IsEnum(e->type)) e = CExpr_ConvertEnumToInt(e);
  return Ranked(rank, CExpr_ConvertArithmetic(e, target));
}

// In C++ an arithmetic value never converts implicitly to an enum, and the specific error is given
// here, while both types are at hand. In C it is accepted, with a warning on performing if
// extended checks are on.
Conversion MatchEnum(ExprNode* e, TypeRecord* target, bool perform) {
  if (gOptions.cplusplus) {
    if (perform) CError_Error(ErrorCode::IllegalImplicitEnumConversion, e->type, target);
    return {};
  }
  if (!perform) return Ranked(Promotion, e);
  if (gOptions.extended_errorcheck)
    CError_Warning(ErrorCode::IllegalImplicitEnumConversion, e->type, target);
  return Ranked(Promotion, CExpr_ExplicitCast(e, target, 0));
}

// Converts a pointer to a class, or an object of one, to a base.
Conversion MatchBase(ExprNode* e, ClassType* derived, ClassType* base, bool perform) {
  // The search below walks the bases of the derived class, so a class from a template has to be
  // completed first.
  CTemplate_CompleteClassType(derived);
  int depth = 0;
  bool ambiguous = false;
  ClassPath* path = CClass_GetBasePath(derived, base, &depth, &ambiguous);
  if (!path) return {};
  // Ambiguity and access are checked only on performing. While ranking, an ambiguous or
  // inaccessible base still counts as a match, so an overload can be picked for it and the error
  // comes afterwards.
  if (perform) {
    if (ambiguous) CError_Error(ErrorCode::AmbiguousMemberAccess);
    CClass_CheckPathAccess(path, Access::Public);
    // An object is converted by way of its address: &e is moved to the base and the result is read
    // as an object of type base.
    e = IsPointer(e->type)
            ? CExpr2_ConvertToBasePointer(path, e, true)
            : CExpr_NewIndirectNode(CExpr2_ConvertToBasePointer(path, CExpr_MakeAddressOf(e), true),
                                    base);
  }
  // Each level costs one, so a base at depth 1 beats one at depth 2 although both rank Standard.
  return Ranked(Standard, e, kFullCloseness - depth);
}

bool IsFunctionTemplate(const ObjectRecord* object) {
  return IsFunction(object->type) && (object->Function()->flags & kFuncTemplate);
}

Conversion MatchPointer(ExprNode* e, TypeRecord* target, bool perform) {
  // The null constant comes first because it need not have pointer type and would fail the
  // IsPointer test below. When performed it becomes a long, not a value of the target type.
  if (IsNullConstant(e)) return Ranked(Standard, perform ? Retyped(e, &TypeLong) : e);
  if (e->kind == EOBJLIST) return CExpr2_ResolveOverloadedAddress(e->candidates, target, perform);
  if (!IsPointer(e->type)) return {};
  // A lone function template has no single type to compare, so it is wrapped in a list of one and
  // resolved like an overload set.
  if (e->kind == EOBJREF && IsFunctionTemplate(e->object))
    return CExpr2_ResolveOverloadedAddress(NewObjectList(e->object), target, perform);
  if (gOptions.objective_c && CObjC_IsCompatibleObjectPointer(e->type, target))
    return Ranked(Standard, e, kClosenessOfVoidPointer);

  // Equal pointer types and void* have been handled by MatchUnchanged, which leaves the step from
  // a derived class to its base.
  ClassType* derived = PointedClass(e->type);
  ClassType* base = PointedClass(target);
  return derived && base ? MatchBase(e, derived, base, perform) : Conversion{};
}

// The conversions that leave the value as it is. Sets `refused` when no other is to be tried.
Conversion MatchUnchanged(ExprNode* e, TypeRecord* target, bool perform, bool& refused) {
  if (e->type == target) return Ranked(Exact, e);
  if (!gOptions.cplusplus)
    return CParser_IsCompatibleType(e->type, target) ? Ranked(Exact, e) : Conversion{};

  // This flag is shared state that the comparison reports through. It is cleared first so that a
  // result from an earlier comparison isn't taken for this one, and it is read before anything
  // else can compare types.
  ConvertedFromVoidPointer = false;
  const PointerMatch match = CParser_ComparePointerTypes(e->type, target);
  if (match == PointerMatch::Same) return Ranked(Exact, e);
  if (match == PointerMatch::ToVoid) return Ranked(Standard, e, kClosenessOfVoidPointer);
  refused = ConvertedFromVoidPointer;
  if (refused && perform)
    CError_Error(ErrorCode::IllegalImplicitConversion, e->type, CVOf(e), target);
  return {};
}

// Turns the converted value into the address that the reference gets.
void BindReference(Conversion& conversion, bool isConst) {
  // Nothing is required here: an expression that can't become an lvalue comes back without an
  // EINDIRECT on top and goes to a temporary below.
  ExprNode* e = CExpr2_MakeLvalue(conversion.expr, false, false);
  // The read of a const object has been folded to its value, but the reference is to the object.
  if (ExprNode* object = isConst ? CExpr_ConstObjectOf(e) : nullptr) e = object;
  // A bit-field has no address of its own, so its value is copied to a temporary even though it is
  // an lvalue.
  if (e->kind == EINDIRECT && !IsBitfieldValue(e)) {
    // An EINDIRECT may itself read a temporary, whose address can be used directly but must still
    // be recorded. The |= keeps a mark that the conversion already carries.
    conversion.madeTemporary |= !CExpr2_IsLvalue(e);
    conversion.expr = CExpr_MakeAddressOf(e);
  } else {
    conversion.madeTemporary = true;
    conversion.expr = CExpr2_MakeTempForReference(e, isConst);
  }
}

// A non-virtual base lies at a fixed offset. For a virtual one the object holds a pointer to the
// base at that offset, so the address is retyped to point to a pointer and then read. For a SOM
// base the pointer stays as it is.
ExprNode* StepToBase(ExprNode* pointer, const BaseClass* base) {
  if (!base->isVirtual) return CExpr_AddByteOffset(pointer, base->offset);
  if (base->base->som) return pointer;
  PointerType* basePointer = CDecl_NewPointerType(base->base);
  pointer = CExpr_RetypeAddress(CExpr_AddByteOffset(pointer, base->offset), basePointer);
  return CExpr_NewIndirectNode(pointer, basePointer);
}

// Goes down the path one direct base at a time. With non-virtual bases at offsets 8 and then 4,
// the pointer ends up 12 bytes further on. Retyping after each step keeps the pointer's type in
// line with the class reached.
ExprNode* FollowPath(const ClassPath* path, ExprNode* pointer) {
  for (; path->next; path = path->next) {
    ClassType* next = path->next->cls;
    // A path may name the same class twice in a row; that cell is no step and would not be found
    // among the bases.
    if (next == path->cls) continue;
    const BaseClass* base = path->cls->bases;
    while (base && base->base != next) base = base->next;
    if (!base) {
      // The error node gets the type of a pointer to the last class, so callers can go on building
      // the expression.
      return Retyped(ErrorExpression(ErrorCode::IllegalUseOfNonStaticMember),
                     CDecl_NewPointerType(LastClassOf(path)));
    }
    pointer = CExpr_RetypeAddress(StepToBase(pointer, base), next);
  }
  return pointer;
}

// The function of that type that a candidate is or can be instantiated to.
ObjectRecord* FunctionOfType(ObjectRecord* candidate, FunctionType* type, bool instantiate) {
  if (!IsFunctionTemplate(candidate))
    return CParser_IsSameType(candidate->type, type) ? candidate : nullptr;
  candidate = StripAliases(candidate);
  if (!CTemplate_DeduceFromFunctionType(candidate, type)) return nullptr;
  // Ranking must not instantiate anything, so the template itself is returned, merely as a sign
  // that deduction succeeded.
  if (!instantiate) return candidate;
  return CTemplate_InstanceForFunctionType(candidate, type, nullptr, false)->function;
}

// The type that a class becomes when it is tested or switched on; null when it has none.
TypeRecord* FindConditionType(ClassType* cls, bool integralOnly, bool preferBool) {
  TypeRecord* found = nullptr;
  bool ambiguous = false;
  for (const ObjectList* cell = CExpr2_GetConversionFunctions(cls); cell; cell = cell->next) {
    TypeRecord* type = ConvertedTypeOf(cell->object);
    // An exact bool ends the search at once, so other conversion functions can't make the choice
    // ambiguous.
    if (preferBool && type == &TypeBool) return type;
    if (!IsIntegralOrEnum(type) && (integralOnly || !IsScalar(type))) continue;
    // Two functions that convert to the same type don't clash, but operator int beside operator
    // char does. After the error the last type found is still returned.
    ambiguous |= found && !CParser_IsSameType(found, type);
    found = type;
  }
  if (ambiguous) CError_Error(ErrorCode::AmbiguousOverload);
  return found;
}

// Any floating value going to an integer, or to a smaller floating type, counts as changeable. An
// integer going to a floating type does not, whatever the sizes, and neither does one going to a
// larger integer type.
bool CanChangeValue(const ExprNode* e, const TypeRecord* target) {
  const TypeRecord* source = e->type;
  if (IsFloating(source)) return !IsFloating(target) || target->size < source->size;
  if (source == &TypeBool || IsFloating(target) || IsLogicalKind(e->kind)) return false;
  if (target->size > source->size) return false;
  if (target->size == source->size &&
      CParser_IsUnsignedType(target) == CParser_IsUnsignedType(source)) {
    return false;
  }
  if (e->kind != EINTCONST) return true;
  // A constant is judged by a round trip. With 8-bit unsigned char, 300 becomes 44 and stays 44 in
  // int, so it changes; 200 comes back as 200. With 32-bit types, -1 to unsigned int and back is
  // -1 again, so it isn't reported.
  const CInt64 converted = CMachine_NormalizeIntConst(target, e->intValue);
  return CMachine_NormalizeIntConst(source, converted) != e->intValue;
}

}  // namespace

// Handles built-in conversions only; an empty result doesn't rule out a user-defined one. The
// cases are tried in order, and bool comes before the numeric case because pointers convert to it
// as well and it needs a truth test, not a change of format.
Conversion CExpr2_MatchConversion(ExprNode* e, TypeRecord* target, bool perform) {
  bool refused = false;
  const Conversion unchanged = MatchUnchanged(e, target, perform, refused);
  if (unchanged || refused) return unchanged;

  if (target == &TypeBool) return MatchBool(e, perform);
  if (IsArithmetic(e->type) && IsNumeric(target)) return MatchArithmetic(e, target, perform);
  if (IsArithmetic(e->type) && IsEnum(target)) return MatchEnum(e, target, perform);
  if (IsPointer(target)) return MatchPointer(e, target, perform);
  if (IsClass(e->type) && IsClass(target))
    return MatchBase(e, e->type->As<ClassType>(), target->As<ClassType>(), perform);
  if (IsMemberPointer(target))
    return CExpr2_MatchMemberPointer(target->As<MemberPointerType>(), e, perform);
  return {};
}

// Adds to CExpr2_MatchConversion what passing a value needs: completing the type, user-defined
// conversions, errors and reference binding. Call it with perform false to rank, then with perform
// true to get the converted expression.
Conversion CExpr2_MatchArgument(ExprNode* e, TypeRecord* type, uint32_t qualifiers, bool perform,
                                bool allowExplicit) {
  // Functions and arrays have decayed, so a reference to one takes the pointer as it is.
  TypeRecord* target = StripReference(type);
  bool bindsReference = target != type;
  // For example, int (&)[4] is matched as int*, and no further address is taken.
  if (bindsReference && (IsFunction(target) || IsArray(target))) {
    target = CDecl_NewPointerType(IsArray(target) ? target->As<ArrayType>()->element : target);
    bindsReference = false;
  }

  if (target->size == 0) CTemplate_CompleteClassType(target);
  // Size is tested again because completing a template may have supplied it. A reference may still
  // name an incomplete class, since only an address is passed.
  if (target->size == 0 && !bindsReference) {
    if (perform && IsClass(target))
      CError_Error(ErrorCode::IncompleteType, target);
    else if (perform)
      ReportCannotConvert(e, target, qualifiers);
    return {};
  }
  // The warning needs the type from before the conversion, and it is held back while ranking, when
  // candidates are merely tried.
  if (gOptions.warn_implicitconv && perform && !allowExplicit && IsNumeric(e->type) &&
      IsNumeric(target)) {
    CExpr2_WarnImplicitConversion(e, target);
  }

  Conversion conversion = CExpr2_MatchConversion(e, target, perform);
  // Conversion functions and constructors come into play only after the built-in conversions have
  // failed.
  if (!conversion && (IsClass(e->type) || IsClass(target)))
    conversion = CExpr2_UserDefinedConversion(e, target, qualifiers, perform, allowExplicit);
  else if (!conversion && perform)
    ReportCannotConvert(e, target, qualifiers);

  // Binding comes last because the reference is to the converted value: an int passed to const
  // double& is first made a double, which then goes to a temporary.
  if (conversion && perform && bindsReference)
    BindReference(conversion, CParser_IsConstType(target, qualifiers));
  return conversion;
}

// Member pointers convert the opposite way to object pointers: from a member of a base to a member
// of a class derived from it. Hence the target's class is the one searched for the source's class
// as a base.
Conversion CExpr2_MatchMemberPointer(MemberPointerType* target, ExprNode* e, bool perform) {
  if (IsNullConstant(e))
    return Ranked(Standard, perform ? CExpr_PrepareMemberPointerValue(e, target, true) : e);

  TypeRecord* sourceClass = nullptr;
  if (e->kind == EMEMBER) {
    if (const ObjectRecord* function = CExpr_FindMemberFunctionFor(e, target))
      sourceClass = function->Function()->cls;
  } else if (const MemberPointerType* source = e->type->TryAs<MemberPointerType>()) {
    if (CParser_IsCompatibleMemberPointerTarget(source->target, target->target))
      sourceClass = source->cls;
  }
  if (!sourceClass || !IsClass(sourceClass) || !IsClass(target->cls)) return {};

  int depth = 0;
  if (sourceClass != target->cls) {
    if (!CClass_IsBaseClass(target->cls->As<ClassType>(), sourceClass->As<ClassType>(), false,
                            false))
      return {};
    // The depth belongs to the base search just made by CClass_IsBaseClass, so no other search may
    // come between the two calls.
    depth = CClass_GetBasePathDepth();
  }
  if (perform) e = CExpr_CastToMemberPointer(e, target, CVOf(e));
  return Ranked(Standard, e, kFullCloseness - depth);
}

// With nullCheck a null pointer stays null. Without it, an offset of 8 would turn null into
// address 8, and a virtual base would be read through null.
ExprNode* CExpr2_ConvertToBasePointer(ClassPath* path, ExprNode* pointer, bool nullCheck) {
  if (!nullCheck) return FollowPath(path, pointer);
  return UseUnlessNull(pointer, [&](ExprNode* value) { return FollowPath(path, value); });
}

// Non-templates are tried in a first pass, so an ordinary function wins over a template that could
// give the same type. If the target isn't a pointer to function, type is null and no candidate is
// looked at.
Conversion CExpr2_ResolveOverloadedAddress(ObjectList* candidates, TypeRecord* target,
                                           bool perform) {
  FunctionType* type = IsPointer(target) ? PointeeOf(target)->TryAs<FunctionType>() : nullptr;
  for (const bool templates : {false, true}) {
    for (const ObjectList* cell = candidates; type && cell; cell = cell->next) {
      ObjectRecord* candidate = AsFunction(cell->object);
      if (!candidate || IsFunctionTemplate(candidate) != templates) continue;
      // While ranking, a match carries a null expression, so only a performed result may be used
      // as a node.
      if (ObjectRecord* function = FunctionOfType(candidate, type, perform))
        return Ranked(Exact, perform ? CExpr_MakeRValue(CExpr_MakeObjectValue(function)) : nullptr);
    }
  }
  if (perform) CError_Error(ErrorCode::AmbiguousOverload);
  return {};
}

ExprNode* CExpr2_ConvertToBool(ExprNode* e, bool isExplicit) {
  // Member pointers become a comparison with 0 and enums become integers, so what follows has to
  // deal with plain scalars only.
  if (IsMemberPointer(e->type) || IsEnum(e->type)) e = CExpr2_ConvertCondition(e, false, false);
  if (!IsScalar(e->type)) {
    CError_Error(
        isExplicit ? ErrorCode::IllegalExplicitConversion : ErrorCode::IllegalImplicitConversion,
        {e->type, CVOf(e), &TypeBool});
    return Retyped(CExpr_NewErrorNode(), &TypeBool);
  }
  if (e->kind == EINTCONST || e->kind == EFLOATCONST) return CExpr_ConvertArithmetic(e, &TypeBool);
  if (e->type == &TypeBool && IsLogicalKind(e->kind)) return e;
  // Two negations bring any scalar to 0 or 1: 5 gives 0 and then 1, while a null pointer gives 1
  // and then 0.
  ExprNode* negation = Retyped(CExpr_NewUnaryNode(e, ELOGNOT), &TypeBool);
  return WithFlags(CExpr_NewUnaryNode(negation, ELOGNOT), 0);
}

// A class without a suitable conversion function comes back as a class and without an error, so
// the caller has to check the resulting type.
ExprNode* CExpr2_ConvertCondition(ExprNode* e, bool integralOnly, bool preferBool) {
  e = CExpr_MakeRValue(e);
  if (ClassType* cls = e->type->TryAs<ClassType>()) {
    if (TypeRecord* type = FindConditionType(cls, integralOnly, preferBool)) {
      if (Conversion conversion = CExpr2_UserDefinedConversion(e, type, CVOf(e), true, false))
        e = conversion.expr;
    }
  }
  // Tested after the class step because a conversion function may itself yield an enum or a member
  // pointer.
  if (IsEnum(e->type)) return CExpr_ConvertEnumToInt(e);
  if (IsMemberPointer(e->type))
    return CExpr_MakeMemberPointerEquality(ENOTEQU, e, CExpr_NewIntConstNode(&TypeLong, 0));
  return e;
}

void CExpr2_WarnImplicitConversion(ExprNode* e, TypeRecord* target) {
  if (e->type != target && CanChangeValue(e, target))
    CError_Warning(ErrorCode::ImplicitArithmeticConversion, e->type, target);
}
