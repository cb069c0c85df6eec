// What the files of this folder share: the walk from a scope outward, and what a binding denotes.
#pragma once

#include <vector>

#include "compiler/frontend/lookup/CScope.h"

// Hands out the bindings of one name, from a scope outward. The names of a name space that a
// using-directive nominates count as declared in the nearest scope that encloses both the directive
// and the name space.
class ScopeWalk {
 public:
  enum class Classes : bool { Search, Skip };

  // Each find sets the result's scope and base path. A qualified result turns directives off.
  ScopeWalk(NameSpace* start, NameEntry* name, NameLookupResult* result,
            Classes classes = Classes::Search)
      : scope_(start), name_(name), result_(result), classes_(classes) {}

  // The objects of the next scope that binds the name, or null.
  ObjectList* Next();

 private:
  struct Nomination {
    NameSpace* space;
    NameSpace* appearsIn;
  };

  void NoteDirectives(NameSpace* scope);
  ObjectList* SearchScope(NameSpace* scope);
  [[gnu::noinline]] ObjectList* SearchWithMembersOrDirectives(NameSpace* scope);

  NameSpace* scope_;
  NameEntry* name_;
  NameLookupResult* result_;
  Classes classes_;
  std::vector<Nomination> nominations_;
};

// The type that a typedef or a tag names; null for any other object.
TypeRecord* CScope_TypeOfObject(const ObjectBase* object);
// Whether the list holds the object, or something that stands for the same thing.
bool CScope_ListDenotes(const ObjectList* list, const ObjectBase* object);
// The typedef or, without one, the tag of a list; or null.
const ObjectBase* CScope_FindTypeInList(const ObjectList* list);
// The scope that a list denotes before "::", or null. A type without members is reported.
NameSpace* CScope_ScopeOfObjects(const ObjectList* list);
// The scope that `name` denotes inside `scope`, or null.
NameSpace* CScope_LookupNestedName(NameLookupResult* result, NameSpace* scope, NameEntry* name);
// Reports a name that was found in two scopes, or twice in one.
void CScope_ReportAmbiguity(const NameSpace* a, const NameSpace* b, const NameEntry* name);
// The objects that member lookup finds in a class and its bases, or null.
ObjectList* CScope_FindMembers(NameLookupResult* result, NameSpace* classScope, NameEntry* name);
