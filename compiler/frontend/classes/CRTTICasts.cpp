// `typeid` and the four C++ casts. Each cast checks that the conversion is of its kind, and mostly
// leaves the work to the ordinary explicit conversion.

#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CRTTI.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Turns `typeid` and the cast keywords into expression trees. ParseCast reads the syntax that the
// casts share, gathers the operand and the target in a Cast, and hands it to one of the Make
// functions, which builds the result through ExplicitCast, Retype, RetypeLvalue or a call to the
// runtime. A reference is a kind of pointer type in this model, so IsPointer and Pointee accept
// both, and IsReference has to tell them apart. Errors are reported on the spot and give an error
// node, so the parser can go on.
struct Cast {
  ExprNode* operand;
  TypeRecord* type;
  Qualifiers qualifiers;
};

ExprNode* Fail(ErrorCode code) {
  CError_Error(code);
  return CExpr_NewErrorNode();
}

// Steps over the token only if it is the expected one. Otherwise it stays current for the caller's
// recovery.
bool Expect(TokenCode token, ErrorCode error) {
  if (gToken.code != token) {
    CError_Error(error);
    return false;
  }
  CPrep_NextToken();
  return true;
}

// This is only a warning: the code for the cast or `typeid` is generated all the same.
void WarnIfDisabled() {
  if (!gOptions.RTTI) CError_Warning(ErrorCode::RttiDisabled);
}

TypeRecord* Pointee(TypeRecord* pointer) { return pointer->As<PointerType>()->target; }

// Only a class can fail.
bool RequireCompleteClass(TypeRecord* type) {
  return !IsClass(type) || CDecl_CheckCompleteType(type);
}

// True in either direction, so it covers casts up and down a hierarchy. Two classes that merely
// share a base are not related.
bool AreRelatedClasses(TypeRecord* a, TypeRecord* b) {
  if (!IsClass(a) || !IsClass(b)) return false;
  return CClass_IsBaseOf(a->As<ClassType>(), b->As<ClassType>()) ||
         CClass_IsBaseOf(b->As<ClassType>(), a->As<ClassType>());
}

// A SOM class doesn't count even if it has a virtual table, so it can be neither the source of a
// checked cast nor looked up at run time by `typeid`.
bool IsPolymorphic(const ClassType* cls) { return cls->vtable && !cls->som; }

// The type that a pointer or a pointer to member leads to; null for any other type.
TypeRecord* NextLevel(TypeRecord* type) {
  if (auto* memberPointer = type->TryAs<MemberPointerType>()) return memberPointer->target;
  return IsPointer(type) ? Pointee(type) : nullptr;
}

// Compares the qualifiers of both types level by level. From `const int*` to `int*` the pointers
// themselves match, and the next level finds the lost const. From `int* const` to `int*` nothing
// is lost, since only the copied pointer was const.
void CheckCastAwayConst(const Cast& cast) {
  TypeRecord* from = cast.operand->type;
  TypeRecord* to = StripReference(cast.type);
  // The value that is converted is a copy, unless the cast is to a reference.
  for (bool isShared = IsReference(cast.type);; isShared = true) {
    const Qualifiers had = CParser_GetCVQualifiers(from, cast.operand->flags & kExprCVMask);
    if (isShared && (had & ~CParser_GetCVQualifiers(to, cast.qualifiers)))
      return CError_Error(ErrorCode::ConstnessCastAway);
    // The walk ends where the types differ in kind or lead no further. Below that point the levels
    // no longer correspond.
    if (from->kind != to->kind || !NextLevel(from)) return;
    from = NextLevel(from);
    to = NextLevel(to);
  }
}

ExprNode* ExplicitCast(const Cast& cast) {
  return CExpr_DereferenceReference(CExpr_ExplicitCast(cast.operand, cast.type, cast.qualifiers));
}

// Sees the same address as the cast's pointer, or as the object that its reference names.
ExprNode* Retype(ExprNode* address, const Cast& cast) {
  // A reference is handled as a pointer to its object: the address is converted to that pointer
  // type, and the indirection around it makes the result an lvalue again.
  TypeRecord* referred = IsReference(cast.type) ? Pointee(cast.type) : nullptr;
  ExprNode* result =
      CExpr_NewConversionNode(address, referred ? CDecl_NewPointerType(referred) : cast.type);
  result->flags = cast.qualifiers & kQualCV;
  return referred ? CExpr_NewIndirectNode(result, referred) : result;
}

// Only an indirection has an address as its operand, and that address is what gets the new type. A
// bit-field has no address of its own and is refused with the other non-lvalues.
ExprNode* RetypeLvalue(const Cast& cast) {
  ExprNode* lvalue = CExpr2_MakeLvalue(cast.operand, false, false);
  if (lvalue->kind != EINDIRECT || IsBitfieldValue(lvalue)) return Fail(ErrorCode::NotAnLvalue);
  return Retype(lvalue->operand, cast);
}

// The class must have a virtual table; both callers test IsPolymorphic first.
ExprNode* VTablePointerOffset(const ClassType* cls) {
  return CExpr_NewIntConstNode(&TypeLong, cls->vtable->vptrOffset);
}

ExprNode* TypeInfoAddress(TypeRecord* type, Qualifiers qualifiers = 0) {
  return CExpr_MakeObjectRef(CRTTI_GetTypeInfo(type, qualifiers));
}

ExprNode* MakeDynamicCast(const Cast& cast) {
  WarnIfDisabled();
  CheckCastAwayConst(cast);
  const bool isReference = IsReference(cast.type);
  // The target must be a pointer or a reference, and a pointer target needs a pointer operand too.
  if (!IsPointer(cast.type) || (!isReference && !IsPointer(cast.operand->type)))
    return Fail(ErrorCode::IllegalTypeCast);
  TypeRecord* target = Pointee(cast.type);
  auto* to = target->TryAs<ClassType>();
  auto* from = (isReference ? cast.operand->type : Pointee(cast.operand->type))->TryAs<ClassType>();
  // The source must be a class. The target may also be void, but only through a pointer, as in
  // `dynamic_cast<void*>(p)`.
  if (!from || (!to && (isReference || !IsVoid(target)))) return Fail(ErrorCode::IllegalTypeCast);
  if (!RequireCompleteClass(target) || !RequireCompleteClass(from)) return CExpr_NewErrorNode();

  // A cast to the same class or to a base is known at compile time. It needs no call, and the
  // source need not be polymorphic.
  if (to && (to == from || CClass_IsBaseOf(from, to))) return ExplicitCast(cast);
  if (!IsPolymorphic(from) || IsSOMClass(target)) return Fail(ErrorCode::IllegalTypeCast);
  // Either description may be made here, and the order in which they are made lays out the data:
  // the source class's comes first, whichever order the arguments are evaluated in.
  ExprNode* fromInfo = TypeInfoAddress(from);
  // Zero in place of a type description tells the runtime that the target is `void*`.
  ExprNode* toInfo = to ? TypeInfoAddress(to) : CExpr_NewIntConstNode(&TypeLong, 0);
  // The runtime takes an address in both cases, so the operand of a reference cast is passed by
  // its address. The last argument tells it which kind of cast this is.
  ExprNode* call = CExpr2_NewFunctionCall6(
      gRuntime.dynamicCast, isReference ? CExpr_MakeAddressOf(cast.operand) : cast.operand,
      VTablePointerOffset(from), toInfo, fromInfo, CExpr_NewIntConstNode(&TypeShort, isReference));
  return Retype(call, cast);
}

// Expects a pointer or reference target, which MakeStaticCast has checked. An operand that isn't a
// pointer passes only if it is a constant integral zero, the null pointer.
bool IsStaticPointerCast(const Cast& cast) {
  const bool isReference = IsReference(cast.type);
  if (!isReference && !IsPointer(cast.operand->type))
    return IsIntegral(cast.operand->type) && CExpr_IsConstZero(cast.operand);

  TypeRecord* to = Pointee(cast.type);
  TypeRecord* from = isReference ? cast.operand->type : Pointee(cast.operand->type);
  // `void*` converts to and from any object pointer without a look at the classes.
  if (!isReference && (IsVoid(from) || IsVoid(to))) return true;
  if (CParser_ComparePointerTypes(from, to) == PointerMatch::Same) return true;
  // An incomplete class has been reported; there is no more to say about it.
  return !RequireCompleteClass(to) || !RequireCompleteClass(from) || AreRelatedClasses(from, to);
}

ExprNode* MakeStaticCast(const Cast& cast) {
  CheckCastAwayConst(cast);
  // Targets that aren't pointers or references are not tested here: the ordinary explicit
  // conversion decides about them.
  if (!IsPointer(cast.type) || IsStaticPointerCast(cast)) return ExplicitCast(cast);
  CError_Error(ErrorCode::IllegalExplicitConversion, cast.operand->type,
               cast.operand->flags & kExprCVMask, cast.type, cast.qualifiers);
  return CExpr_NewErrorNode();
}

ExprNode* MakeReinterpretCast(const Cast& cast) {
  CheckCastAwayConst(cast);
  if (IsReference(cast.type)) return RetypeLvalue(cast);
  TypeRecord* from = cast.operand->type;
  // Retype keeps the address as it is, even between a class and its base, where a static cast may
  // have to move it.
  if (IsPointer(cast.type) && IsPointer(from)) return Retype(cast.operand, cast);
  // What is left are conversions that involve a member pointer, or that go between pointers and
  // integers. An integer to an integer, for instance, is refused.
  const bool allowed = IsMemberPointer(cast.type) || (IsIntegral(cast.type) && NextLevel(from)) ||
                       (IsPointer(cast.type) && (IsIntegral(from) || IsMemberPointer(from)));
  return allowed ? ExplicitCast(cast) : Fail(ErrorCode::IllegalTypeCast);
}

// The target must be a pointer, a reference or a member pointer, so `const_cast<int>(x)` is
// refused. CheckCastAwayConst is not called, since dropping const is what this cast is for.
ExprNode* MakeConstCast(const Cast& cast) {
  if (!NextLevel(cast.type) ||
      CParser_ComparePointerTypes(StripReference(cast.type), cast.operand->type) !=
          PointerMatch::Same)
    return Fail(ErrorCode::IllegalTypeCast);
  return IsReference(cast.type) ? RetypeLvalue(cast) : ExplicitCast(cast);
}

// cast: keyword "<" type-id ">" "(" expression ")"
ExprNode* ParseCast(ExprNode* (*build)(const Cast&)) {
  CPrep_NextToken();
  if (!Expect('<', ErrorCode::LessExpected)) return CExpr_NewErrorNode();
  const DeclInfo target = CDecl_ParseTypeId();
  // The type-id parser also accepts a declarator with a name, as in `static_cast<int x>`. This is
  // reported, and parsing goes on.
  if (target.name) CError_Error(ErrorCode::IllegalTypeCast);
  if (!Expect('>', ErrorCode::GreaterExpected) || !Expect('(', ErrorCode::LeftParenExpected))
    return CExpr_NewErrorNode();

  // Inside the parentheses a '>' is an operator again, even if the whole cast stands in a template
  // argument list. The old setting returns when the function is left.
  ScopedValue inParentheses(gExprParser.inTemplateArguments, false);
  // A reference cast needs the object itself, so its operand is not converted to a value.
  ExprNode* operand =
      IsReference(target.type) ? CExpr_ParseExpression() : CExpr_ParseExpressionValue();
  if (gToken.code != ')') return Fail(ErrorCode::RightParenExpected);
  ExprNode* result = build({operand, target.type, target.qualifiers});
  CPrep_NextToken();
  return result;
}

// `typeid` gives a reference to the program's own `type_info`, which must have been defined in the
// global name space. After the error, char stands in for it so that the expression still has a
// type.
TypeRecord* FindTypeInfoClass() {
  NameEntry* name = NameTable_Intern("type_info");
  TypeRecord* type = CScope_FindLocalTag(gGlobalNameSpace, name);
  if (type && IsClass(type) && type->As<ClassType>()->IsComplete()) return type;
  CError_Error(ErrorCode::UndefinedIdentifier, name);
  return &TypeChar;
}

// Gives the address of the type information of a type-id or an expression.
ExprNode* ParseTypeidOperand() {
  if (CParser_IsDeclarationStart(true, true)) {
    const DeclInfo named = CDecl_ParseTypeId();
    // The type of a reference is that of its object. CRTTI_GetTypeInfo drops qualifiers for
    // anything but a pointer, so `const int` gives the same description as `int`, while `const
    // char*` keeps its const.
    return TypeInfoAddress(StripReference(named.type), named.qualifiers & kQualCV);
  }
  ExprNode* value = CExpr_ParseExpression();
  // An array is left alone, so that it is described as an array and not as a pointer to its first
  // element.
  if (!IsArray(value->type)) value = CExpr_MakeRValue(value);
  // A template class must be instantiated before the test below can see whether it has a virtual
  // table.
  CTemplate_CompleteClassType(value->type);
  const auto* cls = value->type->TryAs<ClassType>();
  // The type is known at compile time here. The operand's tree is dropped, so the expression is
  // never evaluated.
  if (!cls || !IsPolymorphic(cls)) return TypeInfoAddress(value->type, value->flags & kExprCVMask);
  // For a polymorphic object the answer depends on what it really is, so the runtime gets its
  // address and the place of its virtual table pointer.
  return CExpr2_NewFunctionCall(gRuntime.getTypeid, CExpr_MakeAddressOf(value),
                                VTablePointerOffset(cls));
}

}  // namespace

// typeid: "typeid" "(" (type-id | expression) ")"
ExprNode* CRTTI_ParseTypeid() {
  WarnIfDisabled();
  TypeRecord* typeInfo = FindTypeInfoClass();
  CPrep_NextToken();
  if (!Expect('(', ErrorCode::LeftParenExpected)) return CExpr_NewErrorNode();
  ExprNode* address = ParseTypeidOperand();
  if (gToken.code == ')')
    CPrep_NextToken();
  else
    CError_ErrorSkip(ErrorCode::RightParenExpected);
  // Retype uses only the type and the qualifiers, so the operand can be null. The result is an
  // lvalue of type `const type_info`, also after a missing parenthesis.
  return Retype(address, {nullptr, CDecl_NewReferenceType(typeInfo), kQualConst});
}

ExprNode* CRTTI_ParseDynamicCast() { return ParseCast(MakeDynamicCast); }

ExprNode* CRTTI_ParseStaticCast() { return ParseCast(MakeStaticCast); }

ExprNode* CRTTI_ParseReinterpretCast() { return ParseCast(MakeReinterpretCast); }

ExprNode* CRTTI_ParseConstCast() { return ParseCast(MakeConstCast); }
