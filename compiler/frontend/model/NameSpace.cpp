// The names of one scope, the rules by which objects share a name, and the current scope.
//
// Most scopes hold a handful of names and are searched as the list they are. A longer one gets an
// open-addressed index at its first lookup. The index is dropped when it is half full and built
// again, larger, by the next lookup. Only the list is ever walked, so no output depends on it.

#include "compiler/frontend/model/NameSpace.h"

#include <bit>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"

NameSpace* gGlobalNameSpace;
ScopeState gScope;

namespace {

// Built for 9 names, the index gets bit_ceil(36) = 64 slots. It then lasts until a 33rd name makes
// 33 * 2 exceed 64, so lookups keep finding empty slots to stop at.
constexpr uint32_t kSlotsPerNameWhenBuilt = 4;
constexpr uint32_t kMinSlotsPerName = 2;

MemPool& PoolOf(const NameSpace* scope) {
  return scope->isPermanent ? permanentPool : functionPool;
}

// Seldom needed, so kept out of the frame of every look-up.
[[gnu::noinline]] void BuildIndex(NameSpace* scope) {
  // The size must be a power of two, since CScope_IndexSlotOf wraps its probe with indexSize - 1
  // as a mask.
  scope->indexSize = std::bit_ceil(scope->nameCount * kSlotsPerNameWhenBuilt);
  scope->index = PoolOf(scope).NewArray<NameLink*>(scope->indexSize);
  for (NameLink* link = scope->names; link; link = link->next) {
    NameLink*& slot = CScope_IndexSlotOf(scope, link->name);
    // After CScope_AppendNames a name can occur twice in the list. Keeping the link met first
    // gives the same answer as walking the list.
    if (!slot) slot = link;
  }
}

// In C++ a typedef may share a tag's name only to name the same type.
bool TypedefContradictsTag(const ObjectBase* object, const ObjectBase* tag) {
  // True means that the error has already been reported and the caller must bind nothing. In C,
  // and for an object that is not a typedef, the tag never conflicts here.
  auto* named = object->TryAs<TypedefObject>();
  if (!gOptions.cplusplus || !named) return false;
  if (CParser_IsSameType(named->type, tag->As<TagObject>()->type)) return false;
  CError_Error(ErrorCode::TypenameRedefined);
  return true;
}

// Walks to the last cell, checking each object on the way, so that the tag ends up behind whatever
// else has the name. A second tag is an error even if it names the same type.
void AppendTag(NameSpace* scope, ObjectList* cell, ObjectBase* tag) {
  for (;; cell = cell->next) {
    if (cell->object->Is<TagObject>()) return CError_Error(ErrorCode::IllegalNameOverloading);
    if (TypedefContradictsTag(cell->object, tag)) return;
    if (!cell->next) break;
  }
  cell->next = PoolOf(scope).Copy(ObjectList{nullptr, tag});
}

// The first cell is embedded in its NameLink and cannot be relinked, so it is overwritten in place
// and the tag moves to a new cell behind it. A list {tag S} that receives a function S becomes
// {function S, tag S}.
void HideTag(NameSpace* scope, ObjectList* tagCell, ObjectBase* object) {
  if (TypedefContradictsTag(object, tagCell->object)) return;
  *tagCell = {PoolOf(scope).Copy(*tagCell), object};
}

// Testing the first cell is enough to judge the list: further cells are functions or the tag,
// because nothing else gets past the test below.
void AddOverload(NameSpace* scope, ObjectList* cell, ObjectBase* function) {
  if (!gOptions.cplusplus || !CScope_IsFunctionObject(function) ||
      !CScope_IsFunctionObject(cell->object)) {
    return CError_Error(ErrorCode::IllegalNameOverloading);
  }
  while (cell->next && !cell->next->object->Is<TagObject>()) cell = cell->next;
  // The loop stopped at the last function, so cell->next is either null or the tag's cell, and the
  // tag stays last.
  cell->next = PoolOf(scope).Copy(ObjectList{cell->next, function});
}

void EnterScope(const ScopeState& state, ScopeSave* save) {
  if (save) *save = gScope;
  gScope = state;
}

}  // namespace

// ---- Scopes and bindings ----

void CScope_Init() {
  gGlobalNameSpace = CScope_NewHashedNameSpace(nullptr);
  gScope = {gGlobalNameSpace};
}

NameSpace* CScope_NewHashedNameSpace(NameEntry* name) { return CScope_NewNameSpace(name, true); }

NameSpace* CScope_NewNameSpace(NameEntry* name, bool permanent) {
  auto* scope = (permanent ? permanentPool : functionPool).New<NameSpace>();
  scope->name = name;
  // PoolOf reads this flag for every later link, cell and index, so it must agree with the pool
  // that the scope itself came from.
  scope->isPermanent = permanent;
  return scope;
}

NameLink* CScope_FindIndexedNameEntry(NameSpace* nameSpace, const NameEntry* name) {
  if (!nameSpace->index) BuildIndex(nameSpace);
  return CScope_IndexSlotOf(nameSpace, name);
}

// The returned cell has a null object. The caller must fill it before the name is looked up or
// iterated, since those paths dereference the object.
ObjectList* CScope_NewNameEntry(NameSpace* nameSpace, NameEntry* name) {
  NameLink* link = PoolOf(nameSpace).Copy(NameLink{nameSpace->names, name});
  nameSpace->names = link;
  // The count is raised and the index checked before the insertion below, so the probe there is
  // sure to meet an empty slot.
  if (++nameSpace->nameCount * kMinSlotsPerName > nameSpace->indexSize) nameSpace->index = nullptr;
  if (nameSpace->index) CScope_IndexSlotOf(nameSpace, name) = link;
  return &link->first;
}

// The order of the tests matters: a new tag goes to AppendTag even when the list starts with a
// tag, which is where the duplicate is reported. HideTag thus never receives a tag to bind.
void CScope_AddObject(NameSpace* nameSpace, NameEntry* name, ObjectBase* object) {
  ObjectList* list = CScope_FindObjectList(nameSpace, name);
  if (!list) {
    CScope_NewNameEntry(nameSpace, name)->object = object;
  } else if (object->Is<NameSpaceObject>() || list->object->Is<NameSpaceObject>()) {
    CError_Error(ErrorCode::IllegalNameOverloading);
  } else if (object->Is<TagObject>()) {
    AppendTag(nameSpace, list, object);
  } else if (list->object->Is<TagObject>()) {
    HideTag(nameSpace, list, object);
  } else {
    AddOverload(nameSpace, list, object);
  }
}

void CScope_AddGlobalObject(ObjectRecord* object) {
  object->nameSpace = gGlobalNameSpace;
  CScope_AddObject(gGlobalNameSpace, object->name, object);
}

void CScope_AddTag(NameSpace* nameSpace, NameEntry* name, TypeRecord* type) {
  const Access access = nameSpace->owner ? CurrentAccess : Access::Public;
  CScope_AddObject(nameSpace, name,
                   PoolOf(nameSpace).Copy(TagObject{{{}, ObjectKind::Tag, access}, type}));
}

ObjectList* CScope_FindOrdinaryObjects(NameSpace* nameSpace, const NameEntry* name) {
  ObjectList* list = CScope_FindObjectList(nameSpace, name);
  // A tag comes first only when nothing else has the name, so the first cell decides.
  return list && !list->object->Is<TagObject>() ? list : nullptr;
}

ObjectList* CScope_FindObject(NameSpace* nameSpace, NameEntry* name) {
  ObjectList* list = CScope_FindOrdinaryObjects(nameSpace, name);
  if (!list || list->object->Is<ObjectRecord>()) return list;
  CError_Error(ErrorCode::IdentifierRedeclared, name);
  return nullptr;
}

TagObject* CScope_FindTagInList(const ObjectList* list) {
  for (; list; list = list->next) {
    if (auto* tag = list->object->TryAs<TagObject>()) return tag;
  }
  return nullptr;
}

TypeRecord* CScope_FindLocalTag(NameSpace* nameSpace, const NameEntry* name) {
  TagObject* tag = CScope_FindTagInList(CScope_FindObjectList(nameSpace, name));
  return tag ? tag->type : nullptr;
}

bool CScope_IsEmptyNameSpace(const NameSpace* nameSpace) { return !nameSpace->names; }

// The links are shared, not copied, so those of `from` must live as long as `to`. On a clash the
// entry of `to` is found first. Passing the same non-empty scope twice would close the list into a
// ring.
void CScope_AppendNames(NameSpace* to, const NameSpace* from) {
  NameLink** end = &to->names;
  while (*end) end = &(*end)->next;
  *end = from->names;
  to->nameCount += from->nameCount;
  // The old index lacks the appended names and would report them as absent.
  to->index = nullptr;
}

bool CScope_IsFunctionObject(const ObjectBase* object) {
  auto* record = object->TryAs<ObjectRecord>();
  return record && IsFunction(record->type);
}

bool CScope_GlobalScopeIsPristine() {
  for (const NameLink* link = gGlobalNameSpace->names; link; link = link->next) {
    auto* object = link->first.object->TryAs<ObjectRecord>();
    // A second cell means that something was bound beside the predeclared function, even if only a
    // tag.
    if (!object || link->first.next || !CParser_IsBuiltinFunction(object)) return false;
  }
  return true;
}

// ---- Iteration ----

void CScope_InitObjectIterator(ObjectIterator* iterator, const NameSpace* nameSpace) {
  *iterator = {nameSpace->names, nullptr};
}

ObjectRecord* CScope_NextObject(ObjectIterator* iterator) {
  for (;;) {
    ObjectList* cell = iterator->nextCell ? iterator->nextCell : CScope_NextNameEntry(iterator);
    if (!cell) return nullptr;
    // The cursor moves on before the kind is tested, so typedefs, tags and other skipped objects
    // are not met again. A null here sends the next round to the following name.
    iterator->nextCell = cell->next;
    if (auto* object = cell->object->TryAs<ObjectRecord>()) return object;
  }
}

ObjectList* CScope_NextNameEntry(ObjectIterator* iterator) {
  NameLink* link = iterator->nextName;
  if (!link) return nullptr;
  iterator->nextName = link->next;
  return &link->first;
}

// ---- The current scope ----

void CScope_SaveScope(ScopeSave* save) { *save = gScope; }

void CScope_PushNameSpace(NameSpace* nameSpace, ScopeSave* save) {
  EnterScope({nameSpace, nameSpace->owner, nullptr, false}, save);
}

void CScope_PushClassScope(ClassType* cls, ScopeSave* save) {
  // The function and hasThis carry over, so a class defined inside a function body keeps that
  // function as its context.
  EnterScope({cls->members, cls, gScope.function, gScope.hasThis}, save);
}

void CScope_PushFunctionScope(ObjectRecord* function, ScopeSave* save) {
  const FunctionType* type = function->Function();
  // A member's body starts its lookup in the members of its class, not in function->nameSpace.
  if (type->IsMember()) return CScope_PushMemberScope(function, type->cls, type->isStatic, save);
  EnterScope({function->nameSpace, nullptr, function, false}, save);
}

void CScope_PushMemberScope(ObjectRecord* function, ClassType* cls, bool isStatic,
                            ScopeSave* save) {
  EnterScope({cls->members, cls, function, !isStatic}, save);
}

void CScope_RestoreScope(const ScopeSave* save) { gScope = *save; }

NameSpace* CScope_FindNonClassScope(NameSpace* nameSpace) {
  for (; nameSpace; nameSpace = nameSpace->enclosing) {
    if (!nameSpace->owner && !nameSpace->isTemplateScope) return nameSpace;
  }
  return gGlobalNameSpace;
}

// The global scope is created with a null name, so the loop passes over it and the final return
// supplies it. Unnamed block scopes are passed over in the same way.
NameSpace* CScope_FindGlobalScope(NameSpace* nameSpace) {
  for (; nameSpace; nameSpace = nameSpace->enclosing) {
    if (nameSpace->name && !nameSpace->owner && nameSpace->isPermanent) return nameSpace;
  }
  return gGlobalNameSpace;
}

// There is no test for null: the chain of enclosing scopes must reach a permanent one, as it does
// when it ends at the global scope.
NameSpace* CScope_FindPermanentScope(NameSpace* nameSpace) {
  while (!nameSpace->isPermanent) nameSpace = nameSpace->enclosing;
  return nameSpace;
}
