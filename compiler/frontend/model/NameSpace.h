// Scopes and the binding of names in them.
//
// The global scope, each C++ name space, each class, each block and each template parameter list
// is a NameSpace. Its names form a list; once the list is long, an index over it is built on
// demand. Lookups that search more than one scope are in lookup/CScope.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/model/Objects.h"

// One name of a scope.
struct NameLink {
  NameLink* next;
  NameEntry* name;
  ObjectList first;
};

struct NameSpaceList {
  NameSpaceList* next;
  NameSpace* space;
};

struct NameSpace {
  NameSpace* enclosing;
  NameEntry* name;                 // of a C++ name space or a class
  NameSpaceList* usingDirectives;  // newest first
  ClassType* owner;                // of a class's member scope
  NameLink* names;                 // newest first
  uint32_t nameCount;
  // A cache over `names`, keyed by address. Whoever copies or stores a scope leaves it null.
  uint32_t indexSize;
  NameLink** index;
  bool isPermanent;  // its links come from the permanent pool
  bool isUnnamed;    // an unnamed C++ name space
  bool isTemplateScope;
};

// The name of every unnamed name space.
constexpr std::string_view kUnnamedNameSpace = "@unnamed@";
// What the compiler writes before the unit's file name in the names that it gives the types of one
// unit. No identifier holds it, and every link name that involves such a type does, so that these,
// like those of an unnamed name space, stay in their unit.
constexpr std::string_view kUnitNameMark = "$.";

// Where the parser stands.
struct ScopeState {
  NameSpace* nameSpace;    // declarations go here, and unqualified lookup starts here
  ClassType* cls;          // inside a class definition or a member function
  ObjectRecord* function;  // whose body is being parsed
  bool hasThis;
};
using ScopeSave = ScopeState;

extern NameSpace* gGlobalNameSpace;
extern ScopeState gScope;

// Puts the current scope back when it dies, also when an error trap unwinds the stack.
class ScopeGuard {
 public:
  ScopeGuard() = default;
  // Enters `nameSpace` meanwhile, unless it is null.
  explicit ScopeGuard(NameSpace* nameSpace) {
    if (nameSpace) gScope = {nameSpace, nameSpace->owner, nullptr, false};
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() { gScope = saved_; }

 private:
  ScopeState saved_ = gScope;
};

// ---- Scopes and bindings ----

// Creates the global scope and enters it.
void CScope_Init();
// A permanent scope for a named C++ name space.
NameSpace* CScope_NewHashedNameSpace(NameEntry* name);
// A scope from the permanent pool or the function pool. The caller sets `enclosing`.
NameSpace* CScope_NewNameSpace(NameEntry* name, bool permanent);
// A scope of more names than this is searched through an index.
constexpr uint32_t kMaxUnindexedNames = 8;
// The slot of a scope's index that holds the name, or the empty one where it belongs.
inline NameLink*& CScope_IndexSlotOf(const NameSpace* scope, const NameEntry* name) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  const uint32_t mask = scope->indexSize - 1;
  uint32_t slot = (reinterpret_cast<uintptr_t>(name) * kGoldenRatio >> 32) & mask;
  while (scope->index[slot] && scope->index[slot]->name != name) slot = (slot + 1) & mask;
  return scope->index[slot];
}
// The name's entry in a scope of more than kMaxUnindexedNames names that has no index yet.
NameLink* CScope_FindIndexedNameEntry(NameSpace* nameSpace, const NameEntry* name);
// The name's entry in this one scope, or null.
inline NameLink* CScope_FindNameEntry(NameSpace* nameSpace, const NameEntry* name) {
  if (nameSpace->nameCount > kMaxUnindexedNames) {
    if (!nameSpace->index) return CScope_FindIndexedNameEntry(nameSpace, name);
    return CScope_IndexSlotOf(nameSpace, name);
  }
  NameLink* link = nameSpace->names;
  while (link && link->name != name) link = link->next;
  return link;
}
// The objects bound to the name in this one scope, or null.
inline ObjectList* CScope_FindObjectList(NameSpace* nameSpace, const NameEntry* name) {
  NameLink* link = CScope_FindNameEntry(nameSpace, name);
  return link ? &link->first : nullptr;
}
// The same, but null for a name that is only a tag.
ObjectList* CScope_FindOrdinaryObjects(NameSpace* nameSpace, const NameEntry* name);
// Enters a name that is not yet in the scope; returns its empty first cell.
ObjectList* CScope_NewNameEntry(NameSpace* nameSpace, NameEntry* name);
// Binds the object, or reports why it cannot share the name.
void CScope_AddObject(NameSpace* nameSpace, NameEntry* name, ObjectBase* object);
// Binds the object in the global scope, which becomes its owner.
void CScope_AddGlobalObject(ObjectRecord* object);
// Binds a tag for the type.
void CScope_AddTag(NameSpace* nameSpace, NameEntry* name, TypeRecord* type);
// The data or function objects of that name; any other binding but a tag is a redeclaration error.
ObjectList* CScope_FindObject(NameSpace* nameSpace, NameEntry* name);
// The tag at the end of a list, or null.
TagObject* CScope_FindTagInList(const ObjectList* list);
// The type of the tag of that name in this one scope, or null.
TypeRecord* CScope_FindLocalTag(NameSpace* nameSpace, const NameEntry* name);
// Whether no name is bound in the scope.
bool CScope_IsEmptyNameSpace(const NameSpace* nameSpace);
// Puts the names of `from` behind those of `to`.
void CScope_AppendNames(NameSpace* to, const NameSpace* from);
// Whether the object is a function.
bool CScope_IsFunctionObject(const ObjectBase* object);
// Whether the global scope holds nothing but the predeclared functions.
bool CScope_GlobalScopeIsPristine();

// ---- Iteration, newest name first ----

struct ObjectIterator {
  NameLink* nextName;
  ObjectList* nextCell;
};

// Starts at the scope's newest name.
void CScope_InitObjectIterator(ObjectIterator* iterator, const NameSpace* nameSpace);
// The next data or function object, or null.
ObjectRecord* CScope_NextObject(ObjectIterator* iterator);
// The objects of the next name, or null.
ObjectList* CScope_NextNameEntry(ObjectIterator* iterator);

// ---- The current scope. `save` may be null when a ScopeGuard holds the old state. ----

// Copies the current state.
void CScope_SaveScope(ScopeSave* save);
// Enters a scope outside any function.
void CScope_PushNameSpace(NameSpace* nameSpace, ScopeSave* save = nullptr);
// Enters a class definition.
void CScope_PushClassScope(ClassType* cls, ScopeSave* save = nullptr);
// Enters the scope that a function's body sees.
void CScope_PushFunctionScope(ObjectRecord* function, ScopeSave* save = nullptr);
// Enters the body of a function that acts as a member of `cls`.
void CScope_PushMemberScope(ObjectRecord* function, ClassType* cls, bool isStatic,
                            ScopeSave* save = nullptr);
// Returns to a saved state.
void CScope_RestoreScope(const ScopeSave* save);
// The first scope from here outward that is neither a class's nor a template parameter list's.
NameSpace* CScope_FindNonClassScope(NameSpace* nameSpace);
// The first C++ name space from here outward, else the global scope.
NameSpace* CScope_FindGlobalScope(NameSpace* nameSpace);
// The first scope from here outward that outlives the function pool.
NameSpace* CScope_FindPermanentScope(NameSpace* nameSpace);
