// Declarators: the pointers, arrays and functions that a declaration wraps around its base type,
// and the name in their midst.
//
// Prefixes wrap the type as they are read; suffixes are applied from the last to the first. What
// stands in parentheses applies after the suffixes that follow it, so it is built around a
// placeholder, which the outer type then replaces: in `int (*p)[3]`, "pointer to <hole>" is
// completed with "array of 3 int".

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/statements/CException.h"

namespace {

constexpr int32_t kUnknownBound = 0;

struct ConventionFlag {
  Qualifiers qualifier;
  FunctionFlags flag;
};

constexpr ConventionFlag kConventionFlags[] = {
    {kQualStdcall, kFuncStdcall},
    {kQualCdecl, kFuncCdecl},
    {kQualDllExport, kFuncDllExport},
    {kQualDllImport, kFuncDllImport},
};

void SyntaxError() { CError_Error(ErrorCode::DeclarationSyntaxError); }

// conventions: ("__stdcall" | "__cdecl" | "__fastcall")*
void ParseConventions(DeclInfo* decl) {
  for (; CParser_ConventionOf(gToken.code); CPrep_NextToken()) {
    decl->qualifiers |= CParser_ConventionOf(gToken.code);
  }
}

// cv-qualifiers: ("const" | "volatile")*
// With `decl`, calling conventions may stand among them.
Qualifiers ParseCVQualifiers(DeclInfo* decl = nullptr) {
  for (Qualifiers qualifiers = 0;; CPrep_NextToken()) {
    if (decl) ParseConventions(decl);
    const Qualifiers next = CParser_CVQualifierOf(gToken.code);
    if (!next) return qualifiers;
    if (qualifiers & next) SyntaxError();
    qualifiers |= next;
  }
}

void PrependThis(FunctionType* function, TypeRecord* target, Qualifiers qualifiers) {
  CDecl_PrependArgument(function, CDecl_NewPointerType(target, kQualConst));
  function->args->name = gNames.thisName;
  function->args->qualifiers = qualifiers;
}

// ---- Pointers ----

bool CheckPointerTarget(const TypeRecord* target, Qualifiers pointerQualifiers) {
  if (!IsReference(target) && !(IsVoid(target) && (pointerQualifiers & kQualReference)))
    return true;
  CError_Error(ErrorCode::IllegalReference);
  return false;
}

void SetMemberPointerTarget(MemberPointerType* pointer, TypeRecord* target) {
  pointer->target = target;
  pointer->size = kPointerSize;
  if (!IsFunction(target)) return;
  FunctionType* function = CDecl_CopyFunctionType(target->As<FunctionType>());
  CDecl_MakeMemberFunctionPointerType(function);
  pointer->target = function;
  pointer->size = kMemberFunctionPointerSize;
}

void WrapInMemberPointer(DeclInfo* decl, TypeRecord* cls, Qualifiers qualifiers) {
  auto* pointer = permanentPool.New<MemberPointerType>();
  pointer->kind = TypeKind::MemberPointer;
  pointer->cls = cls;
  pointer->qualifiers = qualifiers;
  SetMemberPointerTarget(pointer, decl->type);
  decl->type = pointer;
}

// pointer-prefix: ('*' | '&') cv-qualifiers
// `memberOf` is the class or template parameter in front of the '*', or null.
bool ParsePointerPrefix(DeclInfo* decl, TypeRecord* memberOf) {
  Qualifiers qualifiers = gToken.code == '&' ? kQualReference : 0;
  CPrep_NextToken();
  qualifiers |= ParseCVQualifiers(decl);
  if (!CheckPointerTarget(decl->type, qualifiers)) return false;

  if (!memberOf) {
    CDecl_MakePointerToDeclType(decl, qualifiers);
  } else if (IsClass(memberOf)) {
    CDecl_MakeMemberPointerType(decl, memberOf->As<ClassType>(), qualifiers);
  } else {
    WrapInMemberPointer(decl, memberOf, qualifiers);
  }
  return true;
}

// The current token is a type's name, which can only be the T of "T::*".
bool ParseTemplateParamMemberPointer(DeclInfo* decl, TypeRecord* type) {
  if (IsTemplateParam(type) && CPrep_NextToken() == Token::ColonColon && CPrep_NextToken() == '*') {
    return ParsePointerPrefix(decl, type);
  }
  SyntaxError();
  return false;
}

// An extension lets a member be declared as X::m inside X.
bool IsRedundantQualifier(const DeclInfo* decl, const NameSpace* scope) {
  return gOptions.cpp_extensions && scope == gScope.nameSpace && scope->owner &&
         !decl->friendDeclarator;
}

// ---- Arrays ----

int32_t RejectBound() {
  CError_Error(ErrorCode::IllegalConstantExpression);
  return 1;
}

int32_t CheckedBound(CInt64 value) {
  return value.Unsigned() > kMaxTypeSize ? RejectBound() : value.SignedLow();
}

// The first dimension of a `new` type may be computed at run time.
int32_t ParseNewBound(DeclInfo* decl) {
  ExprNode* bound = CExpr_ParseExpressionValue();
  if (!IsIntegralOrEnum(bound->type)) return RejectBound();
  if (bound->kind == EINTCONST) return CheckedBound(bound->intValue);
  decl->arraySizeExpr = bound;
  return 1;
}

int32_t ParseBound(DeclInfo* decl) {
  if (gToken.code == ']') return kUnknownBound;
  if (decl->inNewExpression && !decl->innerDimension) return ParseNewBound(decl);
  const int32_t count = CheckedBound(CExpr_ParseIntegralConstantValue());
  const bool mayBeZero = decl->allowZeroLength && !gOptions.ANSI_strict;
  return count == 0 && !mayBeZero ? RejectBound() : count;
}

void SetArrayElement(ArrayType* array, TypeRecord* element, int32_t count) {
  // An array of unknown bound can wait for its element's definition.
  const bool mayWait = count == kUnknownBound && IsStructOrClass(element);
  if (!mayWait && !CDecl_CheckArrayElementType(element)) element = &TypeSChar;
  if (int64_t{count} * element->size > kMaxTypeSize) count = RejectBound();
  array->element = element;
  array->size = count * element->size;
}

// array-suffix: '[' constant-expression? ']'
void ParseArraySuffix(DeclInfo* decl) {
  CPrep_NextToken();
  const int32_t count = ParseBound(decl);
  CParser_Close(']', ErrorCode::RightBracketExpected);
  decl->innerDimension = true;
  CDecl_ParseDeclaratorSuffixes(decl);

  ArrayType* array = CDecl_NewArrayType(nullptr, 0);
  SetArrayElement(array, decl->type, count);
  decl->type = array;
}

// ---- Functions ----

void SetReturnType(FunctionType* function, TypeRecord* type) {
  function->returnType = CDecl_CheckReturnType(type) ? type : &TypeVoid;
}

// Pascal moves from the declaration to the type, and excludes every other convention.
FunctionFlags TakeConvention(DeclInfo* decl) {
  if (decl->qualifiers & kQualPascal) {
    decl->qualifiers &= ~kQualPascal;
    return kFuncPascal;
  }
  const Qualifiers qualifiers = CParser_AddPragmaDllQualifiers(decl->qualifiers);
  FunctionFlags flags = 0;
  for (const ConventionFlag& convention : kConventionFlags) {
    if (qualifiers & convention.qualifier) flags |= convention.flag;
  }
  return flags;
}

void ParseExceptionSpecification(const DeclInfo* decl, FunctionType* function) {
  if (gToken.code != Token::Throw) return;
  if (decl->storage == StorageClass::Typedef) {
    CError_Error(ErrorCode::IllegalExceptionSpecification);
  }
  CException_ParseExceptionSpec(function);
  if (CParser_CVQualifierOf(gToken.code)) CError_Error(ErrorCode::IllegalTypeQualifiers);
}

// Parses the suffixes that describe a function's result. Their parameter lists are not the ones
// that its body will see.
void ParseResultSuffixes(DeclInfo* decl) {
  if (gToken.code != '(' && gToken.code != '[') return;
  const DeclInfo own = *decl;
  CDecl_ParseDeclaratorSuffixes(decl);
  decl->oldStyleArgs = own.oldStyleArgs;
  decl->prototypeScope = own.prototypeScope;
  decl->isOldStyle = own.isOldStyle;
  decl->hasOldStyleNames = own.hasOldStyleNames;
}

// function-suffix: '(' parameter-list? ')' exception-specification?
// The '(' has been read.
void ParseParameterClause(DeclInfo* decl) {
  FunctionType* function = CDecl_NewFunctionType(&TypeVoid);
  if (gToken.code != ')') {
    function->args = CFunc_ParseParameterList(decl);
  } else if (!gOptions.cplusplus) {
    function->args = &OldStyleArgumentList;
  }
  CParser_Close(')', ErrorCode::RightParenExpected);
  function->flags = TakeConvention(decl);
  ParseExceptionSpecification(decl, function);

  ParseResultSuffixes(decl);
  SetReturnType(function, decl->type);
  function->returnQualifiers = decl->qualifiers & kQualCV;
  decl->type = function;
  decl->typeFromName = false;
}

// ---- Names and parentheses ----

// Replaces the placeholder at the bottom of `type` with `filling`.
void CDecl_FillDeclaratorHole(TypeRecord* type, TypeRecord* filling) {
  CError_CheckNesting();
  // The part of a type that is the hole or leads to it, once it is filled.
  auto filled = [filling](TypeRecord* part) {
    if (part == &TypePlaceholder) return filling;
    CDecl_FillDeclaratorHole(part, filling);
    return part;
  };

  if (auto* function = type->TryAs<FunctionType>()) {
    SetReturnType(function, filled(function->returnType));
  } else if (auto* pointer = type->TryAs<PointerType>()) {
    TypeRecord* target = filled(pointer->target);
    pointer->target = CheckPointerTarget(target, pointer->qualifiers) ? target : &TypeInt;
  } else if (auto* array = type->TryAs<ArrayType>()) {
    const int32_t count = array->size / array->element->size;
    SetArrayElement(array, filled(array->element), count);
  } else if (auto* member = type->TryAs<MemberPointerType>()) {
    TypeRecord* target = filled(member->target);
    if (target != member->target) SetMemberPointerTarget(member, target);
  } else {
    SyntaxError();
  }
}

// The '(' that is current opens a nested declarator or an abstract declarator's parameters.
void ParseParenthesised(DeclInfo* decl) {
  CPrep_NextToken();
  ParseConventions(decl);
  if (gToken.code == ')') return SyntaxError();
  if (!CParser_IsSpecifierKeyword(gToken.code)) return CDecl_ParseNestedDeclarator(decl);
  if (decl->name) SyntaxError();
  ParseParameterClause(decl);
}

// declarator-id: identifier | operator-name
// False when the declarator can't go on.
bool ParseDeclaratorName(DeclInfo* decl, NameSpace* scope) {
  if (gToken.code != Token::Identifier && gToken.code != Token::Operator) {
    if (scope) CError_Error(ErrorCode::IdentifierExpected);
    return !scope;
  }
  if (decl->name || decl->operatorToken) SyntaxError();
  decl->qualifyingScope = scope;
  if (gToken.code == Token::Operator) {
    decl->name = CParser_ParseOperatorName(&decl->operatorToken);
    return decl->name;
  }
  decl->name = gToken.name;
  CPrep_NextToken();
  return true;
}

// A declaration goes on to change its function type or to give its array a bound, which must not
// reach the typedef that supplied the type.
TypeRecord* PrivateCopy(TypeRecord* type) {
  if (IsFunction(type)) return CDecl_CopyFunctionType(type->As<FunctionType>());
  if (IsArray(type) && type->size == 0) return permanentPool.Copy(*type->As<ArrayType>());
  return type;
}

}  // namespace

// declarator: (nested-name-specifier? pointer-prefix)* nested-name-specifier? direct-declarator
void CDecl_ParseDeclarator(DeclInfo* decl) {
  TypeRecord* base = decl->type;
  decl->oldStyleArgs = nullptr;
  decl->prototypeScope = nullptr;
  decl->isOldStyle = decl->hasOldStyleNames = false;
  CDecl_ParsePointerDeclarator(decl, nullptr, true);
  if (decl->type == base) decl->type = PrivateCopy(base);
}

void CDecl_ParsePointerDeclarator(DeclInfo* decl, NameSpace* scope, bool parseRest) {
  for (;;) {
    const TokenCode token = gToken.code;
    if (scope ? token == '*' && scope->owner
              : token == '*' || (token == '&' && gOptions.cplusplus)) {
      if (!ParsePointerPrefix(decl, scope ? scope->owner : nullptr)) return;
      scope = nullptr;
      continue;
    }

    const bool mayBeQualifier = token == Token::Identifier || token == Token::ColonColon;
    if (scope || !gOptions.cplusplus || !mayBeQualifier) break;
    NameLookupResult qualifier;
    if (!CScope_ParseNestedNameSpecifier(&qualifier)) break;
    if (!qualifier.type) {
      scope = qualifier.nameSpace;
    } else if (!ParseTemplateParamMemberPointer(decl, qualifier.type)) {
      return;
    }
  }
  if (parseRest)
    CDecl_ParseDirectDeclarator(decl, IsRedundantQualifier(decl, scope) ? nullptr : scope);
}

// direct-declarator: '(' declarator ')' suffixes | declarator-id? suffixes
void CDecl_ParseDirectDeclarator(DeclInfo* decl, NameSpace* scope) {
  ScopeGuard qualifiedScope(scope);
  if (gToken.code == '(') return ParseParenthesised(decl);
  if (ParseDeclaratorName(decl, scope)) CDecl_ParseDeclaratorSuffixes(decl);
}

void CDecl_ParseNestedDeclarator(DeclInfo* decl) {
  CError_CheckNesting();
  TypeRecord* outer = decl->type;
  decl->type = &TypePlaceholder;
  CDecl_ParsePointerDeclarator(decl, nullptr, true);
  CParser_Close(')', ErrorCode::RightParenExpected);

  TypeRecord* inner = decl->type;
  decl->type = outer;
  if (inner == &TypePlaceholder) return CDecl_ParseDeclaratorSuffixes(decl);
  ParseResultSuffixes(decl);
  CDecl_FillDeclaratorHole(inner, decl->type);
  decl->type = inner;
}

// suffixes: (array-suffix | function-suffix)*
void CDecl_ParseDeclaratorSuffixes(DeclInfo* decl) {
  CError_CheckNesting();
  if (gToken.code == '[') {
    ParseArraySuffix(decl);
  } else if (gToken.code == '(') {
    CDecl_ParseFunctionSuffix(decl);
  }
}

void CDecl_ParseFunctionSuffix(DeclInfo* decl) {
  const bool mayBeInitializer =
      gOptions.cplusplus && decl->name && !decl->isParameter && !IsVoid(decl->type);
  if (mayBeInitializer && !CParser_TryParameterList(!IsClass(decl->type))) return;
  CPrep_NextToken();
  ParseParameterClause(decl);
}

// conversion-type: specifiers pointer-prefix*
void CDecl_ParseConversionType(DeclInfo* result) {
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  CDecl_ParsePointerDeclarator(&decl, nullptr, false);
  result->type = decl.type;
  result->qualifiers |= decl.qualifiers;
}

// type-id: specifiers declarator
DeclInfo CDecl_ParseTypeId() {
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  CDecl_ParseDeclarator(&decl);
  return decl;
}

void CDecl_MakePointerToDeclType(DeclInfo* decl, Qualifiers qualifiers) {
  decl->type = CDecl_NewPointerType(decl->type, qualifiers);
}

void CDecl_MakeMemberPointerType(DeclInfo* decl, ClassType* cls, Qualifiers qualifiers) {
  const bool isHandleBased = cls->flags & kClassHandleBased;
  if (!isHandleBased && !cls->som) return WrapInMemberPointer(decl, cls, qualifiers);
  CError_Error(isHandleBased ? ErrorCode::IllegalUseOfHandleObject : ErrorCode::SomMemberPointer);
  decl->type = &TypeInt;
}

void CDecl_MakeMemberFunctionPointerType(FunctionType* function) {
  PrependThis(function, &TypeVoid, ParseCVQualifiers());
  PrependThis(function, &TypeVoid, kQualConst);  // the member pointer's own record
  function->flags |= kFuncMemberPointerTarget;
}

void CDecl_AddThisArgument(FunctionType* function, ClassType* cls, bool parseQualifiers) {
  PrependThis(function, cls->som ? &TypeVoid : cls, parseQualifiers ? ParseCVQualifiers() : 0);
  if (parseQualifiers && gToken.code == Token::Throw) CException_ParseExceptionSpec(function);
}
