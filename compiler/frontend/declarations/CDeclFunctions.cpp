// Function declarations: which function a declaration is about, what it adds to the earlier ones,
// and whether a body follows.

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The qualifiers in which two declarations of one function must agree.
constexpr Qualifiers kQualOfFunctionIdentity =
    kQualConst | kQualPascal | kQualFastcall | kQualStdcall;

// Callers must have made sure that the declared type is a function type, because the cast has no
// other outcome to report.
FunctionType* TypeOf(const DeclInfo* decl) { return decl->type->As<FunctionType>(); }

// Names are bound to lists that may hold other things than functions, so loops over candidates
// pass each entry through here and skip the nulls.
ObjectRecord* AsFunction(ObjectBase* object) {
  return CScope_IsFunctionObject(object) ? object->As<ObjectRecord>() : nullptr;
}

// The null result also serves functions that return bool, such as ParseSpecialMemberType, where it
// converts to false.
ObjectRecord* Fail(ErrorCode code) {
  CError_Error(code);
  return nullptr;
}

// Used after a default argument error on whole lists, so that later steps see a list without
// defaults rather than one with gaps.
void DropDefaults(FunctionArgument* argument) {
  for (; IsDeclaredArgument(argument); argument = argument->next) argument->defaultArg = nullptr;
}

// ---- New functions ----

// A new overload may not be told from the others by its name alone.
void CheckOverloadable(const ObjectList* candidates, const ObjectRecord* function) {
  // Without C++ no function counts as having C linkage here, so the second test below is limited
  // to C++.
  const bool hasCLinkage = gOptions.cplusplus && !(function->qualifiers & kQualCppLinkage);
  for (; candidates; candidates = candidates->next) {
    const ObjectRecord* other = AsFunction(candidates->object);
    if (!other) continue;
    if (CParser_IsPascalFunction(function) && CParser_IsPascalFunction(other)) {
      CError_Error(ErrorCode::OverloadedPascalFunction);
    }
    // Two functions of C linkage cannot share a name: `extern "C"` versions of f(int) and f(long)
    // would both be linked as f. One of them may have C linkage if the other has C++ linkage.
    if (hasCLinkage && !(other->qualifiers & kQualCppLinkage)) {
      CError_Error(ErrorCode::IllegalFunctionOverloading);
    }
  }
}

// The errors reported here do not stop the declaration: the object is still made and bound, so
// that later uses of the name find something. `overloads` is null when the name is new to the
// scope.
ObjectRecord* DeclareNewFunction(const DeclInfo* decl, const ObjectList* overloads) {
  // A qualified name can refer to a function of that scope but cannot add one to it.
  if (decl->qualifyingScope) CError_Error(ErrorCode::NameNotDeclaredInScope);
  ObjectRecord* function = CParser_NewFunctionObject(decl);
  // An inline function gets static storage below as well, so this qualifier is what still tells
  // that `static` was written.
  if (decl->storage == StorageClass::Static) function->qualifiers |= kQualDeclaredStatic;
  if (decl->qualifiers & kQualInline) {
    if (decl->storage != StorageClass::None && decl->storage != StorageClass::Static) {
      CError_Error(ErrorCode::IllegalInlineDefinition);
    }
    function->storage = StorageClass::Static;
  }
  CDecl_CheckDefaultArguments(TypeOf(decl)->args);
  // Runs before the function is added to the scope, so that it is compared with the earlier ones
  // and not with itself.
  CheckOverloadable(overloads, function);
  CScope_AddObject(CDecl_TargetScope(decl), decl->name, function);
  return function;
}

// ---- Finding the earlier declaration ----

OverloadMatch CompareWithCandidate(const FunctionType* type, const FunctionType* candidate,
                                   OverloadMode mode) {
  const FunctionArgument* arguments = candidate->args;
  // A class member was found where a non-member is declared, or the reverse. After the error the
  // argument lists are still compared.
  if (candidate->IsMember() == (mode == OverloadMode::NonMember)) {
    CError_Error(ErrorCode::IllegalFunctionOverloading);
  } else if (mode == OverloadMode::OutOfClass) {
    // Outside the class it is not yet known whether the declaration is of a static member, so its
    // list has no `this`. For a member f(int) the candidate's list is (this, int) and the declared
    // one (int); stepping over `this` leaves int against int. A static candidate has nothing to
    // step over.
    if (!candidate->isStatic) {
      // A const or volatile member needs that qualifier after the declarator, and
      // MatchOverloadedMember sends such declarations through the NonStatic mode instead.
      if (arguments->qualifiers & kQualCV) return OverloadMatch::Different;
      arguments = arguments->next;
    }
  } else if (candidate->IsMember() && candidate->isStatic != (mode == OverloadMode::Static)) {
    return OverloadMatch::Different;
  }
  return CParser_CompareOverloadArgumentLists(type->args, arguments);
}

// The exclusive or leaves the bits in which the two differ, and the mask keeps those that matter.
// Results qualified `const volatile` and `const` differ in volatile alone, which is not in the
// mask, so they pass; `const` against nothing does not.
bool HaveSameResultAndConvention(const FunctionType* a, const FunctionType* b) {
  return CParser_IsSameType(a->returnType, b->returnType) &&
         !((a->returnQualifiers ^ b->returnQualifiers) & kQualOfFunctionIdentity) &&
         !((a->flags ^ b->flags) & kFuncConventionMask);
}

void CheckExceptionSpecifications(const ObjectRecord* earlier, const FunctionType* type) {
  // The compiler's own declarations of new and delete say nothing about exceptions.
  if (earlier->name == gRuntime.operatorNew->name) return;
  if (earlier->name == gRuntime.operatorDelete->name) return;
  const ExceptionSpec* specification = earlier->Function()->exceptions;
  // With no specification on either side there is nothing to compare; one on a single side is
  // enough for the check.
  if (specification || type->exceptions) {
    CException_CheckSpecificationMatch(specification, type->exceptions);
  }
}

// The candidate with the declaration's arguments. One that differs in too little is reported.
ObjectRecord* FindSameOverload(const ObjectList* candidates, const FunctionType* type,
                               OverloadMode mode) {
  for (; candidates; candidates = candidates->next) {
    ObjectRecord* candidate = AsFunction(candidates->object);
    // Templates are left to CDecl_FindFunctionDeclaration, which turns to them when no ordinary
    // function matches.
    if (!candidate || (candidate->Function()->flags & kFuncTemplate)) continue;
    const bool isBorrowed = candidate->dataKind == DataKind::Alias;
    if (isBorrowed && mode != OverloadMode::NonMember) continue;  // a class may hide its base's

    const OverloadMatch match = CompareWithCandidate(type, candidate->Function(), mode);
    if (match == OverloadMatch::Different) continue;
    // The arguments are too close for a separate overload, or they are the same while the result
    // or convention differs, as in `int f(int)` and `long f(int)`. Neither can stand as a new
    // overload.
    if (match != OverloadMatch::Same || !HaveSameResultAndConvention(type, candidate->Function())) {
      return Fail(ErrorCode::IllegalFunctionOverloading);
    }
    CheckExceptionSpecifications(candidate, type);
    // An alias stands for a function of another scope, and the redeclaration must change that
    // function, not the alias.
    return isBorrowed ? candidate->aliased : candidate;
  }
  return nullptr;
}

bool HoldsTemplate(const ObjectList* candidates) {
  for (; candidates; candidates = candidates->next) {
    const ObjectRecord* candidate = AsFunction(candidates->object);
    if (candidate && (candidate->Function()->flags & kFuncTemplate)) return true;
  }
  return false;
}

// An extension lets a later declaration leave out the convention and the result's const.
void InheritConvention(DeclInfo* decl, const ObjectRecord* earlier) {
  // Bits are added and none removed. If the declaration states a convention that the earlier one
  // lacks, the two still differ afterwards and the comparison that follows reports it.
  FunctionType* type = TypeOf(decl);
  decl->qualifiers |= earlier->qualifiers & kQualOfFunctionIdentity;
  type->returnQualifiers |= earlier->Function()->returnQualifiers & kQualOfFunctionIdentity;
  type->flags |= earlier->Function()->flags & (kFuncCdecl | kFuncStdcall);
}

// Compares the complete types, hidden arguments included, so those must have been added to the
// declaration before a member is tested.
bool AgreesWith(const DeclInfo* decl, const ObjectRecord* earlier) {
  return CParser_IsSameType(decl->type, earlier->type) &&
         !((decl->qualifiers ^ earlier->qualifiers) & kQualOfFunctionIdentity);
}

// ---- Members that are named outside their class ----

ObjectRecord* MatchOverloadedMember(ObjectList* candidates, DeclInfo* decl, ClassType* cls) {
  // The current token is the one after the argument list. In `int A::f() const` it is `const`,
  // which settles that a non-static member is meant, so `this` can be added before the search and
  // take part in the comparison.
  if (CParser_CVQualifierOf(gToken.code)) {
    CDecl_AddThisArgument(TypeOf(decl), cls, true);
    // The null for isNew makes a failed search an error: a declaration outside the class cannot
    // add a member to it.
    return CDecl_FindFunctionDeclaration(candidates, decl, nullptr, OverloadMode::NonStatic, false);
  }
  ObjectRecord* member =
      CDecl_FindFunctionDeclaration(candidates, decl, nullptr, OverloadMode::OutOfClass, false);
  // Whether the member is static is known from the match alone, so `this` is added after the
  // search here. Without it the declaration would lack an argument that the member's type has.
  if (member && member->Function()->HasThis()) CDecl_AddThisArgument(TypeOf(decl), cls, false);
  return member;
}

ObjectRecord* MatchOnlyMember(ObjectRecord* member, DeclInfo* decl, ClassType* cls) {
  FunctionType* type = TypeOf(decl);
  // The sole binding of the name may be a data member, for which this is null; the conflict is
  // then reported with the types as they are.
  auto* earlier = member->type->TryAs<FunctionType>();
  if (earlier) {
    // With one candidate its own kind decides which hidden argument the declaration gets, so no
    // overload search is needed.
    if (!earlier->isStatic) {
      CDecl_AddThisArgument(type, cls, true);
    } else if (cls->som) {
      CSOM_AddClassArgument(type);
    }
    // Must come before the comparison, which would otherwise count an omitted convention as a
    // difference.
    if (gOptions.cpp_extensions) InheritConvention(decl, member);
    // An alias is refused even if the types agree, since the function it stands for belongs to
    // another scope.
    if (AgreesWith(decl, member) && member->dataKind != DataKind::Alias) return member;

    // So that the message leaves out the hidden arguments of both.
    type->flags |= earlier->flags & (kFuncMember | kFuncConstructor | kFuncDestructor);
    // The type is rejected by now; these fields are filled in for the sake of the error text.
    type->cls = cls;
    type->isStatic = earlier->isStatic;
  }
  CDecl_ReportTypeConflict(member, decl);
  return nullptr;
}

ObjectRecord* RedeclareMember(DeclInfo* decl, ClassType* cls) {
  ObjectList* bound = CScope_FindObject(cls->members, decl->name);
  if (!bound) {
    CError_Error(ErrorCode::UndefinedIdentifier, decl->name);
    return nullptr;
  }
  // The second entry decides: a name with a single function, or with a function followed by
  // something else, goes through the simpler match, which can report both types in a conflict.
  const bool isOverloaded = bound->next && CScope_IsFunctionObject(bound->next->object);
  ObjectRecord* member = isOverloaded
                             ? MatchOverloadedMember(bound, decl, cls)
                             : MatchOnlyMember(bound->object->As<ObjectRecord>(), decl, cls);
  if (!member) return nullptr;
  // Members are merged whether or not the caller of CDecl_DeclareFunction passed isNew, as they
  // exist before this declaration in either case.
  CDecl_MergeFunctionRedeclaration(member, decl, false);
  CDecl_NoteMemberSpecialization(decl);
  return member;
}

// ---- Other functions ----

// After a conflict the declaration gets an unbound function of its own, so that its body can still
// be checked while the earlier one stays as it is.
ObjectRecord* RedeclareCFunction(DeclInfo* decl, ObjectBase* bound, bool merge) {
  // C has no overloading, so the caller passes just the first binding of the name, and that one
  // must agree.
  auto* earlier = bound->TryAs<ObjectRecord>();
  if (!earlier) {
    CError_Error(ErrorCode::IllegalNameOverloading);
    return CParser_NewFunctionObject(decl);
  }
  // A data object may be bound to the name, and it has no function type to inherit from; the
  // comparison below then rejects it.
  if (IsFunction(earlier->type) && gOptions.cpp_extensions && kTarget.hasCallingConventions) {
    InheritConvention(decl, earlier);
  }
  if (!AgreesWith(decl, earlier)) {
    CDecl_ReportTypeConflict(earlier, decl);
    return CParser_NewFunctionObject(decl);
  }
  // Without merging, the declaration is merely checked against the earlier function, which stays
  // unchanged.
  if (merge) CDecl_MergeFunctionRedeclaration(earlier, decl, false);
  return earlier;
}

// The overload that is declared again stays __stdcall without saying so.
void InheritStdcall(DeclInfo* decl, const ObjectList* overloads) {
  for (; overloads; overloads = overloads->next) {
    const ObjectRecord* earlier = AsFunction(overloads->object);
    // The argument lists must match as well, because another overload of the same name may have a
    // different convention.
    if (earlier && (earlier->Function()->flags & kFuncStdcall) &&
        CParser_IsSameArgumentList(TypeOf(decl)->args, earlier->Function()->args)) {
      return InheritConvention(decl, earlier);
    }
  }
}

bool HasDefaultArguments(const FunctionType* type) {
  const FunctionArgument* argument = type->args;
  while (IsDeclaredArgument(argument) && !argument->defaultArg) argument = argument->next;
  return IsDeclaredArgument(argument);
}

// A declaration in a block is about the enclosing name space's function of that type, which may be
// static or inline, or have C linkage. Default arguments are the block's own affair.
void BindOuterFunction(NameSpace* block, const DeclInfo* decl) {
  // With `void f(int a = 3);` in a block, nothing is bound here. The block gets a function object
  // of its own from DeclareNonMember, and the default does not reach the outer function.
  if (HasDefaultArguments(TypeOf(decl))) return;
  const ObjectList* outer = CScope_FindObjectList(CScope_FindGlobalScope(block), decl->name);
  for (; outer; outer = outer->next) {
    ObjectRecord* function = AsFunction(outer->object);
    if (!function || (function->Function()->flags & kFuncTemplate) || !AgreesWith(decl, function)) {
      continue;
    }
    // A block may repeat the declaration; the function must not be entered twice. In C one entry
    // of that name is enough to count as known, while C++ looks for the same overload.
    const ObjectList* own = CScope_FindOrdinaryObjects(block, decl->name);
    const bool isKnown = own && (!gOptions.cplusplus ||
                                 FindSameOverload(own, TypeOf(decl), OverloadMode::NonMember));
    if (!isKnown) CScope_AddObject(block, decl->name, function);
    return;
  }
}

// Returns null after an error that leaves no function to work with. A null isNew means that the
// function must exist already: nothing is declared and nothing is merged.
ObjectRecord* DeclareNonMember(DeclInfo* decl, bool* isNew, bool allowTemplates) {
  if (decl->operatorToken && !CDecl_CheckOperatorArguments(decl, false)) return nullptr;
  NameSpace* scope = CDecl_TargetScope(decl);
  // Has to precede the lookup in the next line, which then finds the outer function as if it had
  // been declared in the block.
  if (gScope.function && !scope->isPermanent) BindOuterFunction(scope, decl);
  ObjectList* bound = CScope_FindOrdinaryObjects(scope, decl->name);
  if (!bound) {
    if (!isNew) return Fail(ErrorCode::IllegalFunctionDefinition);
    *isNew = true;
    return DeclareNewFunction(decl, nullptr);
  }
  // The pointer is passed as the `merge` flag, so a caller without isNew gets the check alone.
  if (!gOptions.cplusplus) return RedeclareCFunction(decl, bound->object, isNew);

  // Comes before the search because FindSameOverload compares conventions and would report the
  // omitted __stdcall as a conflict.
  if (gOptions.cpp_extensions) InheritStdcall(decl, bound);
  ObjectRecord* function =
      CDecl_FindFunctionDeclaration(bound, decl, isNew, OverloadMode::NonMember, allowTemplates);
  // A function just created goes through the merge too; *isNew then tells it that there is no
  // earlier argument list to combine with.
  if (function && isNew) CDecl_MergeFunctionRedeclaration(function, decl, *isNew);
  return function;
}

// ---- Definitions ----

bool BodyFollows(const DeclInfo* decl) {
  // Old-style names such as `f(a, b)` are meaningful in a definition alone, so they count as one
  // even before the brace is seen.
  if (gToken.code == '{' || decl->hasOldStyleNames) return true;
  // A colon begins a constructor's initializer list. ParseSpecialMemberType sets the flag from the
  // member's constructor flag.
  if (gOptions.cplusplus) return gToken.code == ':' && decl->allowInitializerList;
  // In C a declaration right after the declarator is taken as the start of old-style parameter
  // declarations, as in `int f(a) int a; { }`.
  return CParser_IsDeclarationStart();
}

void CheckDefinition(const ObjectRecord* function, bool isNew) {
  const bool isStatic = function->storage == StorageClass::Static;
  if (function->nameSpace == gGlobalNameSpace && function->name->Text() == "main") {
    // A static main is refused in every mode, a result other than int just under ANSI_strict. As
    // this is the first branch, main gets no prototype warning.
    if (isStatic || (gOptions.ANSI_strict && function->Function()->returnType != &TypeInt)) {
      CError_Error(ErrorCode::IllegalMain);
    }
  } else if (gOptions.require_prototypes && isNew && !isStatic) {
    CError_Warning(ErrorCode::FunctionHasNoPrototype);
  }
}

// The result that a member declared without one has.
void SetImpliedResult(DeclInfo* decl, const FunctionType* member) {
  // At this point decl->type is the result, not the function: CDecl_ParseFunctionSuffix builds the
  // function type around it. This must therefore run before the suffix is parsed.
  decl->type = &TypeInt;
  if (member->flags & (kFuncConstructor | kFuncDestructor | kFuncConversion)) {
    decl->type = member->returnType;
    decl->qualifiers |= member->returnQualifiers;
  }
}

// The current token is the last one of the member's name. False after an error.
bool ParseSpecialMemberType(DeclInfo* decl) {
  // For an overloaded name the first overload stands for all of them; it supplies the class, the
  // name and the kind of member, and the real overload is chosen later by its arguments.
  const ObjectRecord* member =
      AsFunction(decl->namedObject ? decl->namedObject : decl->namedOverloads->object);
  ClassType* cls = member ? member->nameSpace->owner : nullptr;
  // A function outside a class has no owner and is refused before another token is read.
  if (!cls || CPrep_NextToken() != '(') return Fail(ErrorCode::DeclarationSyntaxError);

  const FunctionFlags flags = member->Function()->flags;
  SetImpliedResult(decl, member->Function());
  decl->qualifyingScope = member->nameSpace;
  decl->name = member->name;
  decl->allowInitializerList = flags & kFuncConstructor;
  {
    // Argument types are looked up from within the class, so `A::A(Inner)` can name a type nested
    // in A without qualification.
    ScopeGuard classScope(member->nameSpace);
    CDecl_ParseFunctionSuffix(decl);
  }
  if (!IsFunction(decl->type)) return Fail(ErrorCode::DeclarationSyntaxError);
  // The hidden arguments are added once the written ones are known, and before the declaration is
  // compared with the members of the class.
  if (flags & kFuncConstructor) CABI_AddConstructorArguments(TypeOf(decl), cls);
  if (flags & kFuncDestructor) CABI_AddDestructorArguments(TypeOf(decl), cls);
  return true;
}

void CheckDataMemberDeclarator(const DeclInfo* decl) {
  CDecl_CheckNonFunction(decl);
  const DeclKind kind =
      decl->storage == StorageClass::Typedef ? DeclKind::Typedef : DeclKind::Variable;
  if (decl->qualifiers & ~CDecl_AllowedQualifiers(kind)) {
    CError_Error(ErrorCode::IllegalTypeQualifiers);
  }
}

}  // namespace

// Chooses in order: the same overload, a specialization of a template among the candidates, a new
// overload. The last two are open just to callers that pass isNew; for others a missing overload
// is an error. *isNew is set to true in the last case and false in the others.
ObjectRecord* CDecl_FindFunctionDeclaration(ObjectList* candidates, DeclInfo* decl, bool* isNew,
                                            OverloadMode mode, bool allowTemplates) {
  if (isNew) *isNew = false;
  if (ObjectRecord* same = FindSameOverload(candidates, TypeOf(decl), mode)) return same;
  if (!isNew) return Fail(ErrorCode::IllegalFunctionOverloading);
  if (allowTemplates && HoldsTemplate(candidates)) {
    // An instance of a template counts as declared already, so *isNew stays false for it.
    if (ObjectRecord* instance = CTemplate_FindFunctionSpecialization(decl, candidates)) {
      return instance;
    }
  }
  *isNew = true;
  return DeclareNewFunction(decl, candidates);
}

ObjectRecord* CDecl_DeclareFunction(DeclInfo* decl, NameSpace* friendScope, bool* isNew,
                                    bool allowTemplates) {
  if (isNew) *isNew = false;
  CDecl_CheckQualifiers(decl->qualifiers, DeclKind::Function);
  // A reference, so that the replacement below is written into the function type itself and the
  // rest of the work sees a valid result type.
  TypeRecord*& result = TypeOf(decl)->returnType;
  if (IsFunction(result) || IsArray(result)) {
    CError_Error(ErrorCode::IllegalReturnType);
    result = &TypeInt;
  }

  // A target scope with an owner is a class, where the function must be declared already; *isNew
  // therefore stays false for members.
  if (ClassType* cls = CDecl_TargetScope(decl)->owner) return RedeclareMember(decl, cls);
  ObjectRecord* function = DeclareNonMember(decl, isNew, allowTemplates);
  // A function first declared here is assigned to the friend scope, while one that was known
  // before keeps its name space.
  if (function && friendScope && isNew && *isNew) function->nameSpace = friendScope;
  return function;
}

// Returns true if the declarator list goes on, so that the caller expects a comma or semicolon,
// and false once a body has been read. An error without a function also gives true.
bool CDecl_DeclareOrDefineFunction(DeclInfo* decl, NameSpace* friendScope, bool isFirstDeclarator) {
  // Set by CDecl_DeclareFunction before anything else, so it is valid on each path that reads it.
  bool isNew;
  ObjectRecord* function = CDecl_DeclareFunction(decl, friendScope, &isNew, true);
  if (!function || !BodyFollows(decl)) return true;

  // A body may follow the first declarator alone: `int a, f() { }` is refused, though its body is
  // still parsed outside functions. Inside a function the body is not parsed here.
  if (!isFirstDeclarator || gScope.function) CError_Error(ErrorCode::IllegalFunctionDefinition);
  if (gScope.function) return true;
  CheckDefinition(function, isNew);
  CFunc_ParseFunctionBody(function, *decl);
  // Follows the parsing of the body, because the token offset passed here marks where the function
  // ends.
  if (CDecl_IsBrowsed(decl)) {
    CBrowse_NewFunction(function, decl->sourceFile, decl->browseFile, decl->browseOffset,
                        CPrep_TokenOffset());
  }
  // Accepts a semicolon after the body, as in `void f() { };`. Peeking leaves a different token
  // for the caller to read.
  if (gOptions.cplusplus && CPrep_PeekToken() == ';') CPrep_NextToken();
  return false;
}

// special-member: qualified-name function-suffix
void CDecl_ParseSpecialMemberDeclarator(DeclInfo* decl, bool isDeclaratorList) {
  // The order of the tests matters: parsing fills in the declaration that the next call uses.
  // After a body that call returns false, so no semicolon is demanded.
  if (ParseSpecialMemberType(decl) && isDeclaratorList &&
      CDecl_DeclareOrDefineFunction(decl, nullptr, true)) {
    CParser_Require(';', ErrorCode::SemicolonExpected);
  }
}

// Returns the function that the declarator names, or null after an error and also for data, which
// is checked but not declared.
ObjectRecord* CDecl_CheckMemberDeclarator(DeclInfo* decl) {
  if (decl->namedObject || decl->namedOverloads) {
    if (!ParseSpecialMemberType(decl)) return nullptr;
  } else {
    CDecl_ParseDeclarator(decl);
    if (!decl->name) return Fail(ErrorCode::DeclarationSyntaxError);
    if (decl->storage != StorageClass::None && decl->storage != StorageClass::Extern) {
      CError_Error(ErrorCode::IllegalStorageClass);
    }
  }
  // Without isNew the function has to exist already; an unknown name is an error and adds nothing
  // to the scope.
  if (IsFunction(decl->type)) return CDecl_DeclareFunction(decl, nullptr, nullptr, true);
  CheckDataMemberDeclarator(decl);
  return nullptr;
}

// Folds storage, qualifiers, flags and arguments of the declaration into the function, which stays
// the one object for all its declarations. The caller must have established that the types agree.
void CDecl_MergeFunctionRedeclaration(ObjectRecord* function, DeclInfo* decl, bool isNewOverload) {
  const bool isInline = (function->qualifiers | decl->qualifiers) & kQualInline;
  // For an inline function `static` conflicts with an earlier `extern` alone. For others, `int
  // f(); static int f();` is an error in C++ but accepted in C, and the function becomes static.
  if (decl->storage == StorageClass::Static) {
    const bool conflicts = isInline
                               ? function->storage == StorageClass::Extern
                               : function->storage != StorageClass::Static && gOptions.cplusplus;
    if (conflicts) CError_Error(ErrorCode::InconsistentLinkage);
  }
  if (decl->storage == StorageClass::Static && !function->Function()->cls)
    function->qualifiers |= kQualDeclaredStatic;
  // Storage moves towards static and not back: after `static int f();` a plain `int f() { }`
  // leaves it static.
  if (isInline || decl->storage == StorageClass::Static) function->storage = StorageClass::Static;
  function->qualifiers |= decl->qualifiers;

  FunctionType* type = function->Function();
  FunctionArgument* arguments = TypeOf(decl)->args;
  type->flags |= TypeOf(decl)->flags & (kFuncDllImport | kFuncDllExport);
  if (isNewOverload) {
    CDecl_CheckDefaultArguments(arguments);
  } else {
    // Writes the combined defaults into both lists. It has to run before the list is replaced
    // below, or defaults given earlier would be lost with the old list.
    CDecl_MergeDefaultArguments(type->args, arguments);
  }
  // The body needs the names of its own declarator, but "()" says less than a prototype did.
  const bool saysNothing = arguments == &OldStyleArgumentList && gToken.code != '{';
  // After `int f(int a);` a later `int f();` keeps the old list, while `int f(int b) { }` installs
  // its own, so that the body finds b.
  if (!decl->isOldStyle && !saysNothing) type->args = arguments;
}

// Once an argument has a default, those after it need one too. For (int a = 1, int b) the scan
// reaches b with afterDefault set and drops the default of a as well.
void CDecl_CheckDefaultArguments(FunctionArgument* args) {
  bool afterDefault = false;
  for (const FunctionArgument* arg = args; IsDeclaredArgument(arg); arg = arg->next) {
    if (afterDefault && !arg->defaultArg) {
      DropDefaults(args);
      return CError_Error(ErrorCode::IllegalDefaultArguments);
    }
    afterDefault = arg->defaultArg;
  }
}

// Combines the defaults of two declarations. `f(int a, int b = 2)` followed by `f(int a = 1, int
// b)` gives both lists 1 and 2. Arguments before the first default may lack one in both.
void CDecl_MergeDefaultArguments(FunctionArgument* oldArgs, FunctionArgument* newArgs) {
  // Comparing a list with itself would find each default on both sides and report it as repeated.
  if (oldArgs == newArgs) return;
  bool afterDefault = false;
  for (FunctionArgument *a = oldArgs, *b = newArgs; IsDeclaredArgument(a) && IsDeclaredArgument(b);
       a = a->next, b = b->next) {
    // From the first default on, each argument has one in exactly one of the lists.
    afterDefault |= a->defaultArg || b->defaultArg;
    // Equal here means that both lists give a default, which repeats it, or that neither does,
    // which leaves a gap.
    if (afterDefault && !a->defaultArg == !b->defaultArg) {
      DropDefaults(oldArgs);
      DropDefaults(newArgs);
      return CError_Error(ErrorCode::IllegalDefaultArguments);
    }
    a->defaultArg = b->defaultArg = a->defaultArg ? a->defaultArg : b->defaultArg;
  }
}
