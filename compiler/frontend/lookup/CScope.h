// Name lookup through enclosing scopes, using-directives and base classes, and the parsing of the
// names that need it. The scopes themselves are in model/NameSpace.h.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/NameSpace.h"

struct NameLookupResult {
  NameSpace* nameSpace;  // where the name was found, or the scope that a qualifier names
  NameEntry* name;       // also set when nothing was found
  TypeRecord* type;      // of a typedef or a tag
  Qualifiers qualifiers;
  ObjectBase* object;     // the one object found
  ObjectList* overloads;  // or several functions
  ClassPath* basePath;    // from the class searched to the one that has the member
  bool isDestructorOfNonClass;
  bool isQualified;
  bool isAmbiguous;  // found in two subobjects of one class; whoever uses the member reports it
};

enum class MemberLookupMode : uint8_t { Any, Tags, Scopes };

// ---- Lookups. Unless they say otherwise they expect a zeroed result. ----

// Searches from the current scope outward, in C passing over tags. Zeroes the result first.
ObjectList* CScope_LookupName(NameLookupResult* result, NameEntry* name);
// Searches from `nameSpace` outward, passing over classes. Zeroes the result first.
bool CScope_LookupNameFrom(NameSpace* nameSpace, NameLookupResult* result, NameEntry* name);
// Whether the first binding from `nameSpace` outward is a typedef or tag. Zeroes the result first.
bool CScope_LookupTypeName(NameSpace* nameSpace, NameEntry* name, NameLookupResult* result);
// The type of the first typedef or tag from `nameSpace` outward, or null.
TypeRecord* CScope_LookupTypeOrTag(NameSpace* nameSpace, NameEntry* name);
// The type of the first tag from `nameSpace` outward, or null.
TypeRecord* CScope_LookupTag(NameSpace* nameSpace, NameEntry* name);
// Whether the name can start a declaration here.
bool CScope_IsTypeName(NameEntry* name);
// Searches one scope with its bases or its using-directives, and sets result->nameSpace on a find.
ObjectList* CScope_LookupQualified(NameLookupResult* result, NameSpace* nameSpace, NameEntry* name);
// Searches a class and its bases. The find goes to `overloads`, `type` or `nameSpace` by the mode.
bool CScope_LookupMember(NameLookupResult* result, NameSpace* classScope, NameEntry* name,
                         MemberLookupMode mode);
// Whether the class has a static data member or function of that name. Zeroes the result first.
bool CScope_LookupMemberObject(ClassType* cls, NameLookupResult* result, NameEntry* name);
// The path from `derived` down to `base`, or null; reports an ambiguous base.
ClassPath* CScope_BasePathTo(ClassType* derived, ClassType* base);
// Stores a found list as a type, an object or overloads; a name space's name is an error.
bool CScope_SetLookupResult(NameLookupResult* result, ObjectList* list, NameEntry* name);
// Makes a path start at `cls`; null when it does not lead through one of its bases.
ClassPath* CScope_FindAccessPath(ClassPath* path, ClassType* cls);

// ---- Names. Each zeroes the result and leaves the last token of the name current. ----

// Parses "A::B::" and reads the next token, or stops at a name that gives result->type.
bool CScope_ParseNestedNameSpecifier(NameLookupResult* result);
// Parses a name in an expression. In C an unknown name succeeds with no object.
bool CScope_ParseNameExpression(NameLookupResult* result);
// Parses a name in a declaration; false, without an error, for an unqualified one that is unknown.
bool CScope_ParseQualifiedName(NameLookupResult* result);
// Parses the name after struct, class, union or enum; result->type is null for an unknown one.
bool CScope_ParseTypeName(NameLookupResult* result);
// Parses the name after '.' or "->".
bool CScope_ParseMemberName(ClassType* cls, NameLookupResult* result);

// ---- Directives. Each leaves its ';' current. ----

// Parses the name after `using`, and binds what it denotes in `scope`.
void CScope_ParseUsingDeclaration(NameSpace* scope, Access access);
// Parses the name after `using namespace`.
void CScope_ParseUsingDirective(NameSpace* scope);
// Parses the target of `namespace name =`, from the token after the '='.
void CScope_ParseNameSpaceAlias(NameEntry* name);
// Makes the names of `nominated` visible in `scope`.
void CScope_AddUsingDirective(NameSpace* scope, NameSpace* nominated);
// Binds `name` to a name space in the current scope.
void CScope_AddNameSpace(NameEntry* name, NameSpace* space);
