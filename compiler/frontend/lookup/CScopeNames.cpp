// The parsing of names that may be qualified: in expressions, declarations and types, and after
// '.' and "->". A name is resolved while it is read, since what "A<" or "A::" means depends on A.

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/ScopeWalk.h"
#include "compiler/frontend/model/Templates.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// How reading a qualifier, or all of them, ended.
enum class Qualifier : uint8_t {
  None,    // the identifier is not one
  Scope,   // result->nameSpace is what it names; the token after "::" is current
  Type,    // the name ends in result->type; its last token is current
  Failed,  // an error has been reported
};

enum class NameUse : bool { Expression, Declaration };

bool Fail(ErrorCode code) {
  CError_Error(code);
  return false;
}

bool ExpectIdentifier() {
  return gToken.code == Token::Identifier || Fail(ErrorCode::IdentifierExpected);
}

bool FailUndefined(const NameSpace* scope, const NameEntry* name) {
  if (scope && scope->owner && !scope->owner->IsComplete()) {
    CError_Error(ErrorCode::IncompleteType, scope->owner);
  } else {
    CError_Error(ErrorCode::UndefinedIdentifier, name);
  }
  return false;
}

// Steps from the last token of a qualifier over its "::".
Qualifier EnterScope(NameLookupResult* result, NameSpace* scope) {
  CPrep_NextToken();
  CPrep_NextToken();
  result->nameSpace = scope;
  result->isQualified = true;
  return Qualifier::Scope;
}

Qualifier EnterClass(NameLookupResult* result, ClassType* cls) {
  CTemplate_CompleteClassType(cls);
  return EnterScope(result, cls->members);
}

// The template that a tag stands for before '<'. Inside an instance, the tag is the instance's.
ClassType* TemplateNamedBy(const ObjectBase* object) {
  auto* tag = object->TryAs<TagObject>();
  auto* cls = tag ? tag->type->TryAs<ClassType>() : nullptr;
  if (!cls || !(cls->flags & (kClassTemplate | kClassInstance))) return nullptr;
  return cls->templateInfo->patternClass;
}

// template-id: template-name '<' arguments '>'
Qualifier ParseTemplateId(NameLookupResult* result, ClassType* pattern) {
  CPrep_NextToken();
  auto* instance = CTemplate_GetClassInstance(pattern)->TryAs<ClassType>();
  if (!instance) return Qualifier::Failed;
  if (CPrep_PeekToken() == Token::ColonColon) return EnterClass(result, instance);
  result->type = instance;
  return Qualifier::Type;
}

// The current identifier is followed by '<', which may well be a comparison.
Qualifier ParseNameBeforeLess(NameLookupResult* result, NameSpace* from) {
  NameLookupResult find = *result;
  ObjectList* list = ScopeWalk(from, gToken.name, &find).Next();
  if (!list || !CScope_TypeOfObject(list->object)) return Qualifier::None;
  result->name = gToken.name;
  if (ClassType* pattern = TemplateNamedBy(list->object)) return ParseTemplateId(result, pattern);
  CScope_SetLookupResult(result, list, gToken.name);
  return Qualifier::Type;
}

// The current identifier is followed by "::", so only types and name spaces count.
Qualifier ParseNameBeforeColons(NameLookupResult* result, NameSpace* from) {
  ScopeWalk walk(from, gToken.name, result);
  while (const ObjectList* list = walk.Next()) {
    if (auto* named = list->object->TryAs<NameSpaceObject>()) {
      return EnterScope(result, named->space);
    }
    const ObjectBase* object = CScope_FindTypeInList(list);
    if (!object) continue;
    TypeRecord* type = CScope_TypeOfObject(object);
    if (IsClass(type)) return EnterClass(result, type->As<ClassType>());
    if (IsTemplateParam(type)) {
      result->type = type;
      return Qualifier::Type;
    }
    Fail(ErrorCode::DeclarationSyntaxError);
    return Qualifier::Failed;
  }
  FailUndefined(nullptr, gToken.name);
  return Qualifier::Failed;
}

// nested-name-specifier: "::"? ((identifier | template-id) "::")*
Qualifier ParseQualifiers(NameLookupResult* result) {
  *result = {};
  if (gToken.code == Token::ColonColon) {
    *result = {.nameSpace = gGlobalNameSpace, .isQualified = true};
    CPrep_NextToken();
  }
  while (gToken.code == Token::Identifier) {
    NameSpace* from = result->isQualified ? result->nameSpace : gScope.nameSpace;
    const TokenCode next = CPrep_PeekToken();
    const Qualifier step = next == Token::ColonColon ? ParseNameBeforeColons(result, from)
                           : next == '<'             ? ParseNameBeforeLess(result, from)
                                                     : Qualifier::None;
    if (step == Qualifier::None) break;
    if (step != Qualifier::Scope) return step;
  }
  return result->isQualified ? Qualifier::Scope : Qualifier::None;
}

NameEntry* ParseOperatorName() {
  NameEntry* name = CParser_ParseOperatorName(nullptr);
  if (name) CPrep_UngetToken();
  return name;
}

// destructor-name: '~' identifier
NameEntry* ParseDestructorName(const NameSpace* scope, NameUse use) {
  const ClassType* cls = scope ? scope->owner : nullptr;
  const bool isWellFormed = cls && CPrep_NextToken() == Token::Identifier;
  if (isWellFormed && gToken.name == cls->name) return gSpecialNames.destructor;

  if (use == NameUse::Declaration) {
    Fail(ErrorCode::DeclarationSyntaxError);
  } else if (!isWellFormed) {
    Fail(ErrorCode::IdentifierExpected);
  } else if (CScope_LookupTypeOrTag(gScope.nameSpace, gToken.name) != cls) {
    Fail(ErrorCode::ExpressionSyntaxError);
  } else {
    return gSpecialNames.destructor;
  }
  return nullptr;
}

// The forms other than a plain identifier in an expression, out of the frame of the common one.
[[gnu::noinline]] NameEntry* ParseOtherUnqualifiedId(NameSpace* scope, NameUse use) {
  const bool declaring = use == NameUse::Declaration;
  if (gToken.code == '~') return ParseDestructorName(scope, use);
  if (gToken.code == Token::Operator) {
    ScopeGuard conversionTypeScope(declaring ? scope : nullptr);
    return ParseOperatorName();
  }
  if (!ExpectIdentifier()) return nullptr;
  const bool isConstructor =
      declaring && scope && scope->owner && scope->owner->name == gToken.name;
  return isConstructor ? gSpecialNames.constructor : gToken.name;
}

// unqualified-id: identifier | operator-name | destructor-name
// `scope` is what qualifies it, or null.
NameEntry* ParseUnqualifiedId(NameSpace* scope, NameUse use) {
  if (gToken.code == Token::Identifier && use != NameUse::Declaration) return gToken.name;
  return ParseOtherUnqualifiedId(scope, use);
}

// Parses the last part of a name and resolves it in exactly one scope.
bool ParseNameIn(NameLookupResult* result, NameSpace* scope, NameUse use) {
  const bool isDestructorCall = gToken.code == '~' && use == NameUse::Expression;
  NameEntry* name = ParseUnqualifiedId(scope, use);
  if (!name) return false;
  result->name = name;
  if (ObjectList* list = CScope_LookupQualified(result, scope, name)) {
    return CScope_SetLookupResult(result, list, name);
  }
  result->isDestructorOfNonClass = isDestructorCall;
  return isDestructorCall || FailUndefined(scope, name);
}

// id-expression: nested-name-specifier unqualified-id
bool ParseName(NameLookupResult* result, NameUse use) {
  if (gOptions.cplusplus) {
    switch (ParseQualifiers(result)) {
      case Qualifier::Failed: return false;
      case Qualifier::Type: return true;
      case Qualifier::Scope: return ParseNameIn(result, result->nameSpace, use);
      case Qualifier::None: break;
    }
  }

  NameEntry* name = ParseUnqualifiedId(nullptr, use);
  if (!name) {
    *result = {};
    return false;
  }
  if (ObjectList* list = CScope_LookupName(result, name)) {
    return CScope_SetLookupResult(result, list, name);
  }
  result->nameSpace = gScope.nameSpace;
  if (use == NameUse::Declaration) return false;
  // In C, calling an unknown name declares it.
  return !gOptions.cplusplus || FailUndefined(nullptr, name);
}

// Parses the rest of a member's name; each part is searched for in the scope reached so far only.
bool CScope_ParseQualifiedRest(NameLookupResult* result, NameSpace* scope) {
  for (;; scope = result->nameSpace) {
    if (gToken.code == Token::Identifier && CPrep_PeekToken() == Token::ColonColon) {
      NameSpace* nested = CScope_LookupNestedName(result, scope, gToken.name);
      if (!nested) return FailUndefined(scope, gToken.name);
      EnterScope(result, nested);
      continue;
    }
    if (!ParseNameIn(result, scope, NameUse::Expression)) return false;

    ClassType* pattern = result->object ? TemplateNamedBy(result->object) : nullptr;
    if (!pattern || CPrep_PeekToken() != '<') return true;
    *result = {};
    const Qualifier step = ParseTemplateId(result, pattern);
    if (step != Qualifier::Scope) return step == Qualifier::Type;
  }
}

// Whether the member name starts with a qualifier that the class itself doesn't know.
bool IsQualifiedFromOutside(ClassType* cls) {
  if (gToken.code != Token::Identifier) return gToken.code == Token::ColonColon;
  if (CPrep_PeekToken() != Token::ColonColon) return false;
  NameLookupResult probe{};
  return !CScope_LookupMember(&probe, cls->members, gToken.name, MemberLookupMode::Scopes);
}

bool CScope_AdjustAccessPath(ClassType* cls, NameLookupResult* result) {
  result->basePath = CScope_FindAccessPath(result->basePath, cls);
  if (result->basePath) return true;
  if (!result->name) return Fail(ErrorCode::IllegalClassMemberAccess);
  CError_Error(ErrorCode::NotAMember, result->name);
  return false;
}

// The type that the last part of a qualified name after `struct` or `enum` denotes.
bool FindQualifiedType(NameLookupResult* result) {
  NameSpace* scope = result->nameSpace;
  if (scope->owner) {
    CScope_LookupMember(result, scope, result->name, MemberLookupMode::Tags);
  } else if (const ObjectList* list = CScope_LookupQualified(result, scope, result->name)) {
    if (list->object->Is<NameSpaceObject>()) return Fail(ErrorCode::IllegalUseOfNamespaceName);
    if (const ObjectBase* type = CScope_FindTypeInList(list)) {
      result->type = CScope_TypeOfObject(type);
    }
  }
  return true;
}

}  // namespace

bool CScope_ParseNestedNameSpecifier(NameLookupResult* result) {
  const Qualifier qualifier = ParseQualifiers(result);
  return qualifier == Qualifier::Scope || qualifier == Qualifier::Type;
}

bool CScope_ParseNameExpression(NameLookupResult* result) {
  return ParseName(result, NameUse::Expression);
}

bool CScope_ParseQualifiedName(NameLookupResult* result) {
  *result = {};
  if (gToken.code != Token::ColonColon && !ExpectIdentifier()) return false;
  return ParseName(result, NameUse::Declaration);
}

bool CScope_ParseTypeName(NameLookupResult* result) {
  *result = {};
  const Qualifier qualifier = gOptions.cplusplus ? ParseQualifiers(result) : Qualifier::None;
  if (qualifier == Qualifier::Type) return true;
  if (qualifier == Qualifier::Failed || !ExpectIdentifier()) return false;

  result->name = gToken.name;
  if (qualifier == Qualifier::Scope) return FindQualifiedType(result);
  result->type = gOptions.cplusplus ? CScope_LookupTypeOrTag(gScope.nameSpace, result->name)
                                    : CScope_LookupTag(gScope.nameSpace, result->name);
  return true;
}

bool CScope_ParseMemberName(ClassType* cls, NameLookupResult* result) {
  *result = {};
  const bool parsed = IsQualifiedFromOutside(cls) ? CScope_ParseNameExpression(result)
                                                  : CScope_ParseQualifiedRest(result, cls->members);
  if (!parsed) return false;
  // A qualifier can lead to a base by way of a typedef, or from outside the class.
  if (!result->isQualified || result->isDestructorOfNonClass) return true;
  return CScope_AdjustAccessPath(cls, result);
}
