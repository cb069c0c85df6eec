// Unqualified lookup through the enclosing scopes, and qualified lookup in a name space. Both
// follow using-directives, merging the functions that several name spaces contribute.

#include <algorithm>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/ScopeWalk.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

Qualifiers QualifiersOfTypeName(const ObjectBase* object) {
  auto* named = object->TryAs<TypedefObject>();
  return named ? named->qualifiers : 0;
}

// An alias may name another alias, so the chain is followed to its end. Stopping after one step
// could make two routes to one object look different.
const ObjectRecord* Original(const ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  return object;
}

// For two bindings of one name. A using-declaration binds a copy of what it names.
bool DenoteTheSame(const ObjectBase* a, const ObjectBase* b) {
  if (a->kind != b->kind) return false;
  if (auto* object = a->TryAs<ObjectRecord>()) {
    return Original(object) == Original(b->As<ObjectRecord>());
  }
  if (auto* enumerator = a->TryAs<EnumConstant>()) {
    // Both bindings have the same name, and one enumeration cannot have two enumerators of that
    // name, so comparing the enum types is enough.
    return enumerator->enumType == b->As<EnumConstant>()->enumType;
  }
  const TypeRecord* type = CScope_TypeOfObject(a);
  // The kinds are equal, so if `a` has a type, `b` has one too. Bindings without a type, such as
  // those of name spaces, match only when they are one object.
  if (!type) return a == b;
  // A typedef's qualifiers are stored beside its type, so the types alone would not tell a typedef
  // of `const int` from one of `int`.
  return CParser_IsSameType(type, CScope_TypeOfObject(b)) &&
         QualifiersOfTypeName(a) == QualifiersOfTypeName(b);
}

bool HoldsOnlyFunctions(const ObjectList* list) {
  while (list && CScope_IsFunctionObject(list->object)) list = list->next;
  return !list;
}

// Unites the bindings of one name in scopes that are equally near.
struct MergedFind {
  void Search(NameSpace* scope, const NameEntry* name) {
    ObjectList* found = CScope_FindObjectList(scope, name);
    // The first find is taken over as it is: `list` is then the scope's own list, not a copy.
    if (found && !list) {
      *this = {found, scope};
      return;
    }
    for (; found; found = found->next) {
      if (CScope_ListDenotes(list, found->object)) continue;
      // Functions join only functions. Any other differing binding is an error, after which `list`
      // keeps what it had, so the caller still gets a find.
      if (!CScope_IsFunctionObject(found->object) || !HoldsOnlyFunctions(list)) {
        return CScope_ReportAmbiguity(firstScope, scope, name);
      }
      // New cells go in front and point to those already there, which leaves the first scope's own
      // list unchanged. Say A has f(int), and B has f(char) and an alias of A's f(int): the alias
      // is skipped, and the result is B's f(char) followed by A's list.
      list = functionPool.Copy(ObjectList{list, found->object});
    }
  }

  ObjectList* list = nullptr;
  NameSpace* firstScope = nullptr;
};

// The name spaces that a scope reaches through using-directives, nearest first and each once.
class DirectiveLevels {
 public:
  explicit DirectiveLevels(NameSpace* origin) : reached_{origin} {}

  // Those that the previous level nominates; empty at the end.
  std::vector<NameSpace*> Next() {
    // `end` is fixed before anything is appended, so what lies beyond it is the next level. If A
    // nominates B and C, and B nominates D and A, the calls return {B, C}, {D} and {}. A counts as
    // reached from the start, so cycles end.
    const size_t end = reached_.size();
    for (; levelStart_ < end; ++levelStart_) {
      for (auto* cell = reached_[levelStart_]->usingDirectives; cell; cell = cell->next) {
        if (std::ranges::count(reached_, cell->space) == 0) reached_.push_back(cell->space);
      }
    }
    return {reached_.begin() + end, reached_.end()};
  }

 private:
  std::vector<NameSpace*> reached_;
  size_t levelStart_ = 0;
};

// A scope encloses itself; a null `inner` is enclosed by nothing.
bool Encloses(const NameSpace* outer, const NameSpace* inner) {
  while (inner && inner != outer) inner = inner->enclosing;
  return inner;
}

NameSpace* NearestCommonScope(NameSpace* scope, const NameSpace* other) {
  while (scope && !Encloses(scope, other)) scope = scope->enclosing;
  CError_Assert(scope);
  return scope;
}

// The scope itself or, failing that, the nearest level of its directives that binds the name.
MergedFind SearchNameSpace(NameSpace* scope, const NameEntry* name) {
  MergedFind find;
  find.Search(scope, name);
  // A binding in the name space itself hides whatever its directives would bring in.
  if (find.list || !scope->usingDirectives) return find;

  DirectiveLevels levels(scope);
  for (auto level = levels.Next(); !level.empty() && !find.list; level = levels.Next()) {
    // The whole level is searched even after a find, so that overloads from its other name spaces
    // are merged and conflicts reported.
    for (NameSpace* space : level) find.Search(space, name);
  }
  return find;
}

NameSpace* ScopeNamedIn(NameSpace* scope, const NameEntry* name) {
  return CScope_ScopeOfObjects(CScope_FindObjectList(scope, name));
}

// The type of the nearest binding from which `pick` takes an object.
template <class Pick>
TypeRecord* FindNearestType(NameSpace* start, NameEntry* name, Pick pick) {
  NameLookupResult result{};
  ScopeWalk walk(start, name, &result);
  while (ObjectList* list = walk.Next()) {
    // A binding that `pick` rejects hides nothing here: the walk goes on outward. A variable S in
    // a block does not stop the search for a struct S outside it.
    if (const ObjectBase* object = pick(list)) return CScope_TypeOfObject(object);
  }
  return nullptr;
}

}  // namespace

// ---- The walk ----

ObjectList* ScopeWalk::Next() {
  while (NameSpace* scope = scope_) {
    // Stepping outward before the search lets the next call resume beyond this scope, which is how
    // callers pass over a find they cannot use.
    scope_ = scope->enclosing;
    if (scope->usingDirectives && !result_->isQualified) NoteDirectives(scope);
    if (ObjectList* list = SearchScope(scope)) return list;
  }
  return nullptr;
}

void ScopeWalk::NoteDirectives(NameSpace* scope) {
  auto nominateFrom = [&](const NameSpace* holder) {
    for (const NameSpaceList* cell = holder->usingDirectives; cell; cell = cell->next) {
      // A name space is noted once, so mutual directives end, and the note made from the innermost
      // scope stands.
      if (std::ranges::count(nominations_, cell->space, &Nomination::space) != 0) continue;
      // The names count as members of the nearest scope around both the walked scope and the name
      // space. For a block inside N that nominates a global M, that is the global scope, so a name
      // in N hides M's. This scope is never inside the current one, so the walk has yet to search
      // it.
      nominations_.push_back({cell->space, NearestCommonScope(scope, cell->space)});
    }
  };
  // Name spaces appended by the loop are visited in turn, which makes directives transitive. It
  // goes by index because appending can move the vector's elements.
  size_t next = nominations_.size();
  nominateFrom(scope);
  while (next < nominations_.size()) nominateFrom(nominations_[next++].space);
}

ObjectList* ScopeWalk::SearchScope(NameSpace* scope) {
  // Most scopes are no class and are reached by no using-directive, and one search settles them.
  if (scope->owner || !nominations_.empty()) return SearchWithMembersOrDirectives(scope);
  ObjectList* found = CScope_FindObjectList(scope, name_);
  if (found) {
    result_->nameSpace = scope;
    // The caller may have passed over an earlier find in a class, whose path and ambiguity must
    // not stick to this one.
    result_->basePath = nullptr;
    result_->isAmbiguous = false;
  }
  return found;
}

ObjectList* ScopeWalk::SearchWithMembersOrDirectives(NameSpace* scope) {
  if (scope->owner) {
    if (classes_ == Classes::Skip) return nullptr;
    ObjectList* members = CScope_FindMembers(result_, scope, name_);
    // This is the class searched, even if a base has the member; `basePath` then leads to that
    // base.
    if (members) result_->nameSpace = scope;
    return members;
  }

  MergedFind find;
  find.Search(scope, name_);
  for (const Nomination& nomination : nominations_) {
    if (nomination.appearsIn == scope) find.Search(nomination.space, name_);
  }
  if (find.list) {
    result_->nameSpace = find.firstScope;
    result_->basePath = nullptr;
    result_->isAmbiguous = false;
  }
  return find.list;
}

// ---- What a binding denotes ----

TypeRecord* CScope_TypeOfObject(const ObjectBase* object) {
  if (auto* named = object->TryAs<TypedefObject>()) return named->type;
  if (auto* tag = object->TryAs<TagObject>()) return tag->type;
  return nullptr;
}

bool CScope_ListDenotes(const ObjectList* list, const ObjectBase* object) {
  while (list && !DenoteTheSame(list->object, object)) list = list->next;
  return list;
}

NameSpace* CScope_ScopeOfObjects(const ObjectList* list) {
  for (; list; list = list->next) {
    if (auto* named = list->object->TryAs<NameSpaceObject>()) return named->space;
    TypeRecord* type = CScope_TypeOfObject(list->object);
    // Functions and variables cannot precede "::", so they are passed over to reach a tag of the
    // same name.
    if (!type) continue;
    if (auto* cls = type->TryAs<ClassType>()) return cls->members;
    CError_Error(ErrorCode::IllegalNamespace);
    break;
  }
  return nullptr;
}

bool CScope_SetLookupResult(NameLookupResult* result, ObjectList* list, NameEntry* name) {
  result->name = name;
  // A tag in second place is merely hidden by the first entry, so this is still a single object.
  // Two functions become overloads, but a function followed by a struct of the same name sets
  // `object`.
  if (list->next && !list->next->object->Is<TagObject>()) {
    result->overloads = list;
    return true;
  }
  if (list->object->Is<NameSpaceObject>()) {
    CError_Error(ErrorCode::IllegalUseOfNamespaceName);
    return false;
  }
  result->object = list->object;
  result->type = CScope_TypeOfObject(list->object);
  result->qualifiers = QualifiersOfTypeName(list->object);
  return true;
}

void CScope_ReportAmbiguity(const NameSpace* a, const NameSpace* b, const NameEntry* name) {
  // Equal scopes would give the same qualified name twice, so this message names none.
  if (a == b) return CError_Error(ErrorCode::AmbiguousMemberAccess);
  CError_Error(ErrorCode::AmbiguousName, CError_GetQualifiedName(a, name),
               CError_GetQualifiedName(b, name));
}

// ---- Unqualified lookup ----

ObjectList* CScope_LookupName(NameLookupResult* result, NameEntry* name) {
  *result = {.name = name};
  // Most scopes are blocks and name spaces with no using-directive, searched as the walk would
  // search them; the walk itself takes over at the first class or directive.
  NameSpace* scope = gScope.nameSpace;
  // The scopes passed here neither bind the name nor have members or directives to note, so the
  // walk can start at `scope` without losing anything.
  for (; scope && !scope->owner && !scope->usingDirectives; scope = scope->enclosing) {
    ObjectList* found = CScope_FindObjectList(scope, name);
    if (!found) continue;
    result->nameSpace = scope;
    if (gOptions.cplusplus || !found->object->Is<TagObject>()) return found;
  }
  if (!scope) return nullptr;
  ScopeWalk walk(scope, name, result);
  ObjectList* list = walk.Next();
  while (list && !gOptions.cplusplus && list->object->Is<TagObject>()) list = walk.Next();
  return list;
}

bool CScope_LookupNameFrom(NameSpace* nameSpace, NameLookupResult* result, NameEntry* name) {
  *result = {.name = name};
  ObjectList* list = ScopeWalk(nameSpace, name, result, ScopeWalk::Classes::Skip).Next();
  return list && CScope_SetLookupResult(result, list, name);
}

bool CScope_LookupTypeName(NameSpace* nameSpace, NameEntry* name, NameLookupResult* result) {
  *result = {.name = name};
  ObjectList* list = ScopeWalk(nameSpace, name, result).Next();
  // The type check comes first, so a name space's name gives false without the error that storing
  // it would report.
  return list && CScope_TypeOfObject(list->object) && CScope_SetLookupResult(result, list, name);
}

const ObjectBase* CScope_FindTypeInList(const ObjectList* list) {
  // A typedef counts only at the head of the list, while a tag is also found behind the object
  // that hides it.
  return list->object->Is<TypedefObject>() ? list->object : CScope_FindTagInList(list);
}

TypeRecord* CScope_LookupTypeOrTag(NameSpace* nameSpace, NameEntry* name) {
  return FindNearestType(nameSpace, name, CScope_FindTypeInList);
}

TypeRecord* CScope_LookupTag(NameSpace* nameSpace, NameEntry* name) {
  return FindNearestType(nameSpace, name, CScope_FindTagInList);
}

bool CScope_IsTypeName(NameEntry* name) {
  NameLookupResult result;
  const ObjectList* list = CScope_LookupName(&result, name);
  // A name space's name counts because a declaration can start with `N::T`.
  return list && (CScope_TypeOfObject(list->object) || list->object->Is<NameSpaceObject>());
}

// ---- Qualified lookup ----

ObjectList* CScope_LookupQualified(NameLookupResult* result, NameSpace* nameSpace,
                                   NameEntry* name) {
  if (ClassType* cls = nameSpace->owner) {
    CTemplate_CompleteClassType(cls);
    // The result is not zeroed, since a path left by a qualifier that ended in this class is
    // extended by the search.
    ObjectList* members = CScope_FindMembers(result, nameSpace, name);
    if (members) result->nameSpace = nameSpace;
    return members;
  }
  const MergedFind find = SearchNameSpace(nameSpace, name);
  // For `A::x` found through a directive in A, this is the nominated name space, not A.
  if (find.list) result->nameSpace = find.firstScope;
  return find.list;
}

NameSpace* CScope_LookupNestedName(NameLookupResult* result, NameSpace* scope, NameEntry* name) {
  if (scope->owner) {
    CTemplate_CompleteClassType(scope->owner);
    const bool found = CScope_LookupMember(result, scope, name, MemberLookupMode::Scopes);
    // On success the lookup has stored the scope that the name denotes, not the one that contains
    // it.
    return found ? result->nameSpace : nullptr;
  }

  NameSpace* found = ScopeNamedIn(scope, name);
  DirectiveLevels levels(scope);
  for (auto level = levels.Next(); !level.empty() && !found; level = levels.Next()) {
    NameSpace* foundIn = nullptr;
    for (NameSpace* space : level) {
      NameSpace* named = ScopeNamedIn(space, name);
      // Two names for one name space, such as an alias and the original, are no conflict.
      if (!named || named == found) continue;
      if (found) CScope_ReportAmbiguity(foundIn, space, name);
      found = named;
      foundIn = space;
    }
  }
  return found;
}
