// Using-declarations, using-directives and name-space aliases: what changes the meaning of names
// without declaring anything new.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/lookup/ScopeWalk.h"
#include "compiler/frontend/preprocessor/CPrep.h"

namespace {

// Only tests the current token and leaves the semicolon unread.
void ExpectSemicolon() {
  if (gToken.code != ';') CError_Error(ErrorCode::SemicolonExpected);
}

// The lasting path from the class that `scope` belongs to down to a non-static member's class.
// `onward` is the rest of it when the member was itself brought in by a using-declaration.
ClassPath* PathForMember(ClassPath* path, const NameSpace* scope, const ClassPath* onward) {
  // A scope without an owner is no class, so no path can start there and the error below follows.
  // This is what rejects a non-static member named by a using-declaration in a name space.
  if (scope->owner) path = CScope_FindAccessPath(path, scope->owner);
  if (!scope->owner || !path) {
    CError_Error(ErrorCode::IllegalUseOfNonStaticMember);
    return nullptr;
  }
  // Both parts are copied before they are joined, so the path found by the lookup and the member's
  // own path are not linked into the new one. For a member declared directly in its class,
  // `onward` is null.
  return CClass_AppendPath(CClass_CopyPathList(path, true), CClass_CopyPathList(onward, true));
}

ObjectBase* CopyMemberVar(const MemberVar* member, ClassPath* path, const NameSpace* scope) {
  MemberVar* copy = permanentPool.Copy(*member);
  copy->usingPath = PathForMember(path, scope, member->usingPath);
  return copy->usingPath ? copy : nullptr;
}

// An object that is already an alias is copied rather than aliased again, and its old `aliasPath`
// becomes the tail of the new path. Only functions that take `this` need a path; variables and
// static member functions return early, and so are accepted in a name space too.
ObjectBase* MakeAlias(ObjectRecord* object, ClassPath* path, const NameSpace* scope) {
  ObjectRecord* alias = object->dataKind == DataKind::Alias ? permanentPool.Copy(*object)
                                                            : CParser_CopyAsAlias(object, 0);
  if (!IsFunction(object->type) || !object->Function()->HasThis()) return alias;
  alias->aliasPath = PathForMember(path, scope, alias->aliasPath);
  return alias->aliasPath ? alias : nullptr;
}

// What stands for the object in another scope; null after an error.
ObjectBase* MakeStandIn(ObjectBase* object, ClassPath* path, const NameSpace* scope) {
  // Each kind gets a record of its own, because the caller writes the new access into it.
  switch (object->kind) {
    case ObjectKind::EnumConstant: return permanentPool.Copy(*object->As<EnumConstant>());
    case ObjectKind::Typedef: return permanentPool.Copy(*object->As<TypedefObject>());
    case ObjectKind::Tag: return permanentPool.Copy(*object->As<TagObject>());
    case ObjectKind::MemberVar: return CopyMemberVar(object->As<MemberVar>(), path, scope);
    case ObjectKind::Object: return MakeAlias(object->As<ObjectRecord>(), path, scope);
    default: CError_Error(ErrorCode::IllegalUsingDeclaration); return nullptr;
  }
}

void CScope_AddUsingDeclaration(ClassPath* path, NameSpace* scope, ObjectBase* object,
                                NameEntry* name, Access access) {
  if (path) CClass_CheckPathAccess(path, object->access);
  ObjectBase* standIn = MakeStandIn(object, path, scope);
  if (!standIn) return;
  // Outside a class, a using-declaration may be repeated.
  if (!scope->owner && CScope_ListDenotes(CScope_FindObjectList(scope, name), object)) return;
  standIn->access = access;
  CScope_AddObject(scope, name, standIn);
}

bool ParseUsedName(NameSpace* scope, NameLookupResult* result) {
  if (scope->owner) return CScope_ParseMemberName(scope->owner, result);
  ScopeGuard guard;
  gScope.nameSpace = scope;
  return CScope_ParseNameExpression(result);
}

// Tests only the first object of each list. A scope that binds the name to something else is
// passed over, and the walk goes on to the next.
NameSpace* FindNameSpace(NameSpace* from, NameEntry* name, bool isQualified) {
  NameLookupResult result{.isQualified = isQualified};
  ScopeWalk walk(from, name, &result);
  while (const ObjectList* list = walk.Next()) {
    if (auto* named = list->object->TryAs<NameSpaceObject>()) return named->space;
  }
  CError_Error(ErrorCode::UndefinedIdentifier, name);
  return nullptr;
}

// name-space-name: "::"? identifier ("::" identifier)*
// Reads the token after the name. Null after an error.
NameSpace* CScope_ParseNameSpaceName(NameSpace* scope) {
  // For `A::B`, the first pass looks up A outward from `scope`; the "::" after it makes the second
  // pass skip that token and look up B, qualified, in A. For `::A`, the first pass is already
  // qualified and starts at the global name space.
  bool isQualified = gToken.code == Token::ColonColon;
  if (isQualified) scope = gGlobalNameSpace;
  do {
    if (isQualified) CPrep_NextToken();
    if (gToken.code != Token::Identifier) {
      CError_Error(ErrorCode::IdentifierExpected);
      return nullptr;
    }
    scope = FindNameSpace(scope, gToken.name, isQualified);
    // The next token is read even if the lookup failed, so the callers can still test for the
    // semicolon.
    isQualified = CPrep_NextToken() == Token::ColonColon;
  } while (scope && isQualified);
  return scope;
}

}  // namespace

void CScope_ParseUsingDeclaration(NameSpace* scope, Access access) {
  NameLookupResult found;
  if (!ParseUsedName(scope, &found)) return;

  // An unqualified name is refused even when the lookup found something.
  if (!found.isQualified || (!found.object && !found.overloads)) {
    CError_Error(ErrorCode::IllegalUsingDeclaration);
  } else if (found.object) {
    CScope_AddUsingDeclaration(found.basePath, scope, found.object, found.name, access);
  } else {
    // The scope may be the very one that holds the list, which then grows as it is walked.
    std::vector<ObjectBase*> functions;
    for (const ObjectList* cell = found.overloads; cell; cell = cell->next) {
      // Anything in the list that is not an ObjectRecord is dropped without an error.
      if (cell->object->Is<ObjectRecord>()) functions.push_back(cell->object);
    }
    for (ObjectBase* function : functions) {
      CScope_AddUsingDeclaration(found.basePath, scope, function, found.name, access);
    }
  }
  // Unlike CScope_ParseNameSpaceName, the name parser leaves the last token of the name current,
  // so it is stepped over here, after an error too.
  CPrep_NextToken();
  ExpectSemicolon();
}

void CScope_AddUsingDirective(NameSpace* scope, NameSpace* nominated) {
  for (const NameSpaceList* cell = scope->usingDirectives; cell; cell = cell->next) {
    if (cell->space == nominated) return;
  }
  // The new cell goes in front and links to the old head.
  scope->usingDirectives = permanentPool.Copy(NameSpaceList{scope->usingDirectives, nominated});
}

void CScope_ParseUsingDirective(NameSpace* scope) {
  NameSpace* nominated = CScope_ParseNameSpaceName(scope);
  // A null result matches neither branch, as its error has already been reported.
  if (nominated == scope) {
    CError_Error(ErrorCode::IllegalUseOfNamespaceName);
  } else if (nominated) {
    CScope_AddUsingDirective(scope, nominated);
  }
  ExpectSemicolon();
}

void CScope_AddNameSpace(NameEntry* name, NameSpace* space) {
  CScope_AddObject(gScope.nameSpace, name,
                   permanentPool.Copy(NameSpaceObject{{{}, ObjectKind::NameSpace}, space}));
}

// Expects the first token of the target's name to be current. Repeating an alias for the same name
// space matches no branch below and changes nothing.
void CScope_ParseNameSpaceAlias(NameEntry* name) {
  const ObjectList* bound = CScope_FindObjectList(gScope.nameSpace, name);
  if (NameSpace* target = CScope_ParseNameSpaceName(gScope.nameSpace)) {
    if (!bound) {
      CScope_AddNameSpace(name, target);
    } else if (!bound->object->Is<NameSpaceObject>()) {
      CError_Error(ErrorCode::IllegalNamespace);
    } else if (bound->object->As<NameSpaceObject>()->space != target) {
      CError_Error(ErrorCode::IdentifierRedeclared, name);
    }
  }
  ExpectSemicolon();
}
