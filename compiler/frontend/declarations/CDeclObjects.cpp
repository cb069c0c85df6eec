// From declarators to bindings: the declarator list, typedefs and data objects. Functions are in
// CDeclFunctions.cpp.

#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The qualifiers in which two declarations of one name must agree.
constexpr Qualifiers kQualOfDataIdentity = kQualCV | kQualPascal;
constexpr Qualifiers kQualOfTypedefIdentity =
    kQualCV | kQualPascal | kQualReference | kQualFastcall | kQualStdcall | kQualDll;

void ReportWrongKindOfName(const ObjectBase* bound) {
  CError_Error(bound->Is<NameSpaceObject>() ? ErrorCode::IllegalUseOfNamespaceName
                                            : ErrorCode::IllegalNameOverloading);
}

// ---- Typedefs ----

void CheckRepeatedTypedef(const TypedefObject* earlier, const DeclInfo* decl) {
  // Both the type and the qualifiers have to match before the repetition itself is judged. C++
  // accepts it silently; C gives an error under ANSI_strict, a warning under extended_errorcheck
  // and otherwise nothing.
  if (!CParser_IsSameType(earlier->type, decl->type) ||
      ((earlier->qualifiers ^ decl->qualifiers) & kQualOfTypedefIdentity)) {
    return CError_Error(ErrorCode::RedeclaredWithOtherType, decl->name, earlier->type,
                        earlier->qualifiers, decl->type, decl->qualifiers);
  }
  if (gOptions.cplusplus) return;
  if (gOptions.ANSI_strict) {
    CError_Error(ErrorCode::IdentifierRedeclared, decl->name);
  } else if (gOptions.extended_errorcheck) {
    CError_Warning(ErrorCode::IdentifierRedeclared, decl->name);
  }
}

// An unnamed class or enumeration is linked under the name of its first typedef.
void NameUnnamedType(TypeRecord* type, NameEntry* name) {
  // The test for an internal name makes the first typedef win: in `typedef struct { } A, B;` the
  // class is called A by the time B is declared.
  if (auto* cls = type->TryAs<ClassType>(); cls && CParser_IsInternalName(cls->name)) {
    // The class and its member name space each hold the name, and the two must stay equal.
    cls->name = cls->members->name = name;
  } else if (auto* e = type->TryAs<EnumType>(); e && CParser_IsInternalName(e->name)) {
    e->name = name;
  }
}

// ---- Data ----

bool InitializerFollows() {
  // In C++ `int a(3)` initializes as `int a = 3` does; elsewhere a parenthesis does not start an
  // initializer.
  return gToken.code == '=' || (gToken.code == '(' && gOptions.cplusplus);
}

// The storage class that the declaration has in effect.
StorageClass EffectiveStorage(const DeclInfo* decl, const ObjectRecord* earlier) {
  // An `extern` with an initializer is a definition, so `extern int a = 1;` has no storage class
  // in effect. If `static int a;` came before, it remains static. This is decided ahead of the
  // rule for constants, so `extern const int n = 3;` is not made private.
  if (decl->storage == StorageClass::Extern && InitializerFollows()) {
    const bool staysStatic =
        earlier && earlier->storage == StorageClass::Static && !earlier->nameSpace->owner;
    return staysStatic ? StorageClass::Static : StorageClass::None;
  }
  if (decl->storage != StorageClass::None) return decl->storage;

  // A constant of C++ is private to its unit unless it has been declared otherwise.
  const bool isShared =
      earlier && (earlier->storage == StorageClass::Extern || earlier->nameSpace->owner);
  // `const int n = 3;` becomes static, but after `extern const int n;` it keeps its shared
  // linkage, and so does a member of a class.
  if (gOptions.cplusplus && !isShared && CParser_IsConstType(decl->type, decl->qualifiers)) {
    return StorageClass::Static;
  }
  // `int a[];` cannot be defined without a size and is treated as a mere declaration. With `=`
  // after it the initializer can supply the size, so that form remains a definition.
  const bool lacksBound = IsArray(decl->type) && decl->type->size == 0 && gToken.code != '=';
  return lacksBound ? StorageClass::Extern : StorageClass::None;
}

// Whether a declaration that is not `extern` may follow the earlier one.
bool MayRedefine(const ObjectRecord* object, StorageClass written) {
  if (object->qualifiers & kQualHasValue) return false;
  if (object->storage == StorageClass::Extern) return true;
  if (written == StorageClass::None || written == StorageClass::Extern) return true;
  return written == object->storage && !gOptions.cplusplus;  // tentative definitions
}

// Folds a later declaration into the object; false when nothing remains to be defined.
bool RedeclareData(ObjectRecord* object, const DeclInfo* decl, StorageClass written) {
  if (!CParser_IsSameType(object->type, decl->type) ||
      ((object->qualifiers ^ decl->qualifiers) & kQualOfDataIdentity)) {
    CDecl_ReportTypeConflict(object, decl);
    return false;
  }
  // Completes an array declared without a bound: after `extern int a[];` a later `int a[4];` gives
  // the object its size. A later declaration without a size does not take it away.
  if (object->type->size == 0 && decl->type->size != 0) object->type = decl->type;
  if (decl->storage == StorageClass::Extern) return gToken.code == ':';  // a fixed address

  // A member whose class gave its value is emitted wherever it is needed.
  const bool endsHere = gToken.code == ',' || gToken.code == ';';
  // With `static const int n = 3;` in class A, a following `const int A::n;` ends here quietly. If
  // it has an initializer of its own, as in `const int A::n = 4;`, the current token is `=` and
  // MayRedefine refuses it, because the value is already there.
  if ((object->qualifiers & kQualHasValue) && object->nameSpace->owner && endsHere) return false;
  if (!MayRedefine(object, written)) {
    CError_Error(ErrorCode::ObjectRedefined, object);
    return false;
  }
  object->storage = decl->storage;
  // The object is defined in this unit now, so an earlier dllimport is dropped unless this
  // declaration states it too. Other qualifiers accumulate.
  object->qualifiers = (object->qualifiers & ~kQualDllImport) | decl->qualifiers;
  CParser_UpdateObject(object, decl);
  return true;
}

ObjectRecord* NewData(DeclInfo* decl, NameSpace* scope, Access access) {
  if (decl->qualifyingScope) CError_Error(ErrorCode::NameNotDeclaredInScope);
  if (IsSOMClass(decl->type)) CError_Error(ErrorCode::SomGlobalObject);
  // An unacceptable type is replaced by int before the object is created, so that the object and
  // its initializer are handled with a usable type.
  if (!CDecl_CheckParameterType(decl->type)) decl->type = &TypeInt;
  ObjectRecord* object = CParser_NewDataObject(decl);
  object->access = access;
  CScope_AddObject(scope, decl->name, object);
  return object;
}

// Reads the initializer of a declaration that has been rejected, so that parsing can go on.
void SkipInitializer() {
  if (!InitializerFollows()) return;
  // Stops in front of a comma outside brackets or a semicolon, where the declarator list resumes.
  // In `= f(1, 2), b;` the comma after 1 is met at depth 1 and passed; the one after the closing
  // parenthesis is met at depth 0 and ends the loop. A closing bracket without a partner ends it
  // too, as depth falls to -1.
  for (int depth = 0; gToken.code != Token::EndOfInput && gToken.code != ';'; CPrep_NextToken()) {
    const TokenCode token = gToken.code;
    if (token == '(' || token == '{') ++depth;
    if (token == ')' || token == '}') --depth;
    if (depth < 0 || (depth == 0 && token == ',')) return;
  }
}

void DefineData(ObjectRecord* object, DeclInfo* decl) {
  {
    // Names in the initializer of `int A::x = y;` are looked up from A, the scope that the
    // declarator names.
    ScopeGuard initializerScope(decl->qualifyingScope);
    CInit_InitializeDataObject(object);
  }
  CDecl_NoteMemberSpecialization(decl);
  // An object that is still extern has been declared and not defined, so there is no definition to
  // record. The end offset is right only after the initializer has been read.
  if (CDecl_IsBrowsed(decl) && object->storage != StorageClass::Extern) {
    CBrowse_NewDataObject(object, decl->sourceFile, decl->browseFile, decl->browseOffset,
                          CPrep_TokenOffset());
  }
}

// constant-initializer: '=' constant-expression
void ParseMemberConstant(ObjectRecord* member) {
  // A value in the class is accepted for constants of integral or enumeration type. After the
  // error the initializer is skipped, so that the member list can be parsed further.
  if (!CParser_IsConstObject(member) || !IsIntegralOrEnum(member->type)) {
    CError_Error(ErrorCode::IllegalInitialization);
    return SkipInitializer();
  }
  CPrep_NextToken();
  const CInt64 value = CExpr_ParseIntegralConstantValue();
  // For bool the value becomes 0 or 1, so `= 4` is stored as 1. Other values are normalized to the
  // member's type, an enumeration counting as its underlying type.
  member->intValue = member->type == &TypeBool
                         ? CInt64(!value.IsZero())
                         : CMachine_NormalizeIntConst(StripEnum(member->type), value);
  // The first qualifier is what RedeclareData and MayRedefine test when a definition follows
  // outside the class.
  member->qualifiers |= kQualHasValue | kQualMultiplyDefinable;
}

// The class only declares the member; some unit defines it.
void DeclareStaticMember(DeclInfo* decl, NameSpace* scope, Access access) {
  // Set before the object is made, so that a later definition outside the class finds an extern
  // object, which it may define.
  decl->storage = StorageClass::Extern;
  ObjectRecord* member = NewData(decl, scope, access);
  if (CDecl_IsBrowsed(decl))
    CBrowse_AddStaticMember(member, decl->browseOffset, CPrep_TokenOffset());
  if (gToken.code == '=') ParseMemberConstant(member);
}

// Each kind of conflict has its own message. The initializer is skipped in all of them, so that
// the caller can go on at the next comma or semicolon.
void RejectDataName(const ObjectBase* bound, const DeclInfo* decl) {
  if (bound->Is<ObjectRecord>()) {
    CError_Error(ErrorCode::IdentifierRedeclared, decl->name);
  } else if (bound->Is<MemberVar>()) {
    CError_Error(ErrorCode::IllegalUseOfNonStaticMember);
  } else {
    ReportWrongKindOfName(bound);
  }
  SkipInitializer();
}

}  // namespace

Qualifiers CDecl_AllowedQualifiers(DeclKind kind) {
  constexpr Qualifiers kOfObject =
      kQualCV | kQualMultiplyDefinable | kQualOverload | kQualConventions | kQualDll;
  switch (kind) {
    case DeclKind::Function: return kOfObject | kQualAsm | kQualPascal | kQualInline;
    // __cdecl may be written on a typedef but is not among the qualifiers that a repeated typedef
    // is compared by.
    case DeclKind::Typedef: return kQualOfTypedefIdentity | kQualCdecl;
    case DeclKind::Variable:
      // Targets with calling conventions allow asm and thread qualifiers on variables; the others
      // allow pascal in their place.
      return kOfObject | (kTarget.hasCallingConventions ? kQualAsm | kQualThread : kQualPascal);
    case DeclKind::Automatic: return kQualCV | kQualPascal | kQualConventions;
  }
  CError_InternalError();
}

void CDecl_CheckQualifiers(Qualifiers qualifiers, DeclKind kind) {
  // Passes on just the bits that this kind of declaration does not permit; the call is made even
  // if none are left.
  CError_QualifierError(qualifiers & ~CDecl_AllowedQualifiers(kind));
}

// A qualified name is declared in the scope it names, whatever the current scope is.
NameSpace* CDecl_TargetScope(const DeclInfo* decl) {
  return decl->qualifyingScope ? decl->qualifyingScope : gScope.nameSpace;
}

void CDecl_ReportTypeConflict(const ObjectRecord* earlier, const DeclInfo* decl) {
  CError_Error(ErrorCode::RedeclaredWithOtherType, CError_GetObjectName(earlier), earlier->type,
               earlier->qualifiers, decl->type, decl->qualifiers);
}

void CDecl_CheckNonFunction(const DeclInfo* decl) {
  // Leaving out the type specifiers, or listing bare parameter names, is tolerated for functions
  // alone.
  if (decl->noSpecifiers || decl->hasOldStyleNames) CError_Error(ErrorCode::DeclarationSyntaxError);
  if (decl->operatorToken) CError_Error(ErrorCode::IllegalOperatorDeclaration);
}

// For a member of a class template's instance, the declaration concerns that member and is not
// counted as a specialization itself.
void CDecl_NoteMemberSpecialization(DeclInfo* decl) {
  const ClassType* cls = decl->qualifyingScope ? decl->qualifyingScope->owner : nullptr;
  if (cls && (cls->flags & kClassInstance)) decl->isSpecialization = false;
}

// declarator-list: declarator initializer? (',' declarator initializer?)* ';'
//                | declarator function-body
void CDecl_ParseDeclaratorList(DeclInfo* decl) {
  // The specifiers already turned out to be the name of a member, such as a constructor, so there
  // is no ordinary declarator left to parse.
  if (decl->namedObject || decl->namedOverloads) {
    return CDecl_ParseSpecialMemberDeclarator(decl, true);
  }

  // Parsing a declarator changes the declaration, so each one starts from this copy. In `int *a,
  // b;` b would otherwise become a pointer as well.
  const DeclInfo specifiers = *decl;
  for (bool isFirst = true;; isFirst = false) {
    CDecl_ParseDeclarator(decl);
    if (!decl->name) return CError_Error(ErrorCode::DeclarationSyntaxError);
    if (decl->storage == StorageClass::Typedef) {
      CDecl_DeclareTypedef(decl);
    } else if (!IsFunction(decl->type)) {
      CDecl_DeclareDataObject(decl, Access::Public, false);
    } else if (!CDecl_DeclareOrDefineFunction(decl, nullptr, isFirst)) {
      return;
    }
    if (!CParser_Accept(',')) break;
    *decl = specifiers;
  }
  CParser_Require(';', ErrorCode::SemicolonExpected);
}

void CDecl_DeclareTypedef(DeclInfo* decl) {
  NameSpace* scope = CDecl_TargetScope(decl);
  CDecl_CheckQualifiers(decl->qualifiers, DeclKind::Typedef);
  CDecl_CheckNonFunction(decl);
  if (const ObjectList* bound = CScope_FindOrdinaryObjects(scope, decl->name)) {
    // Just the first binding is examined. A typedef may be repeated under conditions, while
    // another kind of object with this name is an error.
    auto* earlier = bound->object->TryAs<TypedefObject>();
    return earlier ? CheckRepeatedTypedef(earlier, decl) : ReportWrongKindOfName(bound->object);
  }

  CScope_AddObject(scope, decl->name, CParser_NewTypedefObject(decl->type, decl->qualifiers));
  // Comes after the name is bound and applies to C++ alone; in C an unnamed type keeps its
  // internal name.
  if (gOptions.cplusplus) NameUnnamedType(decl->type, decl->name);
  if (CDecl_IsBrowsed(decl)) {
    CBrowse_NewTypedef(scope, decl->name, decl->sourceFile, decl->browseFile, decl->browseOffset,
                       CPrep_TokenOffset());
  }
}

void CDecl_DeclareDataObject(DeclInfo* decl, Access access, bool isStaticMember) {
  NameSpace* scope = CDecl_TargetScope(decl);
  CDecl_CheckQualifiers(decl->qualifiers, DeclKind::Variable);
  CDecl_CheckNonFunction(decl);
  const ObjectList* bound = CScope_FindOrdinaryObjects(scope, decl->name);
  auto* earlier = bound ? bound->object->TryAs<ObjectRecord>() : nullptr;
  // An existing name is refused if it is not a data object or function record, if a class declares
  // a static member of that name again, or if it is an alias for an object of another scope.
  if (bound && (!earlier || isStaticMember || earlier->dataKind == DataKind::Alias)) {
    return RejectDataName(bound->object, decl);
  }
  if (isStaticMember) return DeclareStaticMember(decl, scope, access);

  // An instance of a class template has to be complete before its size and constructors matter to
  // the definition below.
  if (gOptions.cplusplus) CTemplate_CompleteClassType(decl->type);
  // Saved first, because the next line replaces decl->storage and RedeclareData needs to know what
  // was written.
  const StorageClass written = decl->storage;
  decl->storage = EffectiveStorage(decl, earlier);
  // A false result covers both errors and declarations that add nothing to define. In either case
  // an initializer still in the input has to be passed over.
  if (earlier && !RedeclareData(earlier, decl, written)) {
    CDecl_NoteMemberSpecialization(decl);
    return SkipInitializer();
  }
  DefineData(earlier ? earlier : NewData(decl, scope, access), decl);
}
