// Access control: whether the function being compiled may use a member that it names through a
// path of base classes.

#include <vector>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/diagnostics/CError.h"

namespace {

// The access that a member has once it is inherited with `derivation`.
Access Inherit(Access member, Access derivation) {
  switch (derivation) {
    case Access::Public: return member;
    case Access::Protected: return member == Access::Public ? Access::Protected : member;
    case Access::Private:
      return member == Access::Public || member == Access::Protected ? Access::Private
                                                                     : Access::Inaccessible;
    case Access::Inaccessible: break;
  }
  return Access::Inaccessible;
}

// Smaller is more open.
int Restriction(Access access) {
  constexpr int kByAccess[] = {/*Public*/ 0, /*Private*/ 2, /*Protected*/ 1, /*Inaccessible*/ 3};
  return kByAccess[static_cast<int>(access)];
}

bool IsMemberOrFriendOf(const ClassType* cls) {
  if (gScope.cls == cls) return true;
  for (const ClassFriend* entry = cls->friends; entry; entry = entry->next) {
    if (entry->cls ? entry->cls == gScope.cls : entry->function == gScope.function) return true;
  }
  return false;
}

bool MayUse(const ClassType* cls, Access access) {
  return access == Access::Public || (access != Access::Inaccessible && IsMemberOrFriendOf(cls));
}

// Whether a member of the class at `last` may be used as a member of the class at `first`.
bool IsAccessibleAsMemberOf(const ClassPath* first, const ClassPath* last, Access access) {
  for (const ClassPath* cell = first; cell != last; cell = cell->next) {
    if (cell->cls == cell->next->cls) continue;
    const BaseClass* step = FindDirectBase(cell->cls, cell->next->cls);
    if (!step) return false;
    if (cell == first && access == Access::Private) return false;
    access = Inherit(access, step->access);
  }
  return MayUse(first->cls, access);
}

// Whether the member may be used as a member of some base on the path that may itself be reached.
bool IsAccessibleThroughBase(const ClassPath* path, const ClassPath* last, Access access) {
  std::vector<const ClassPath*> reached = {path};
  for (const ClassPath* base = path->next; base; base = base->next) {
    for (const ClassPath* from : reached) {
      if (!IsAccessibleAsMemberOf(from, base, Access::Public)) continue;
      if (IsAccessibleAsMemberOf(base, last, access)) return true;
      reached.push_back(base);
      break;
    }
  }
  return false;
}

// Checks a member that needs no object.
void CheckStaticAccess(ClassPath* path, ClassType* declaringClass, Access access) {
  // A class may name what it inherits through the base that declares it.
  if ((!path || !path->next) && access == Access::Protected && gScope.cls)
    path = CClass_GetBasePath(gScope.cls, declaringClass, nullptr, nullptr);
  CClass_CheckAccess(path, declaringClass, access);
}

}  // namespace

Access CClass_GetPathAccess(const ClassPath* path) {
  CError_Assert(path);
  Access access = Access::Public;
  for (; path->next; path = path->next) {
    const BaseClass* step = FindDirectBase(path->cls, path->next->cls);
    CError_Assert(step);
    access = Inherit(access, step->access);
  }
  return access;
}

bool CClass_IsBetterPath(const ClassPath* newPath, const ClassPath* oldPath) {
  const Access old = CClass_GetPathAccess(oldPath);
  return old == Access::Inaccessible ||
         Restriction(CClass_GetPathAccess(newPath)) < Restriction(old);
}

bool CClass_IsPathAccessible(const ClassPath* path, Access access) {
  while (path->next && path->next->cls == path->cls) path = path->next;
  const ClassPath* last = path;
  while (last->next) last = last->next;
  return IsAccessibleAsMemberOf(path, last, access) || IsAccessibleThroughBase(path, last, access);
}

void CClass_CheckPathAccess(const ClassPath* path, Access access) {
  if (!CClass_IsPathAccessible(path, access)) CError_Error(ErrorCode::IllegalMemberAccess);
}

ClassPath* CClass_TrimPath(ClassPath* path, const ClassType* declaringClass) {
  if (!path) return nullptr;
  ClassPath* cell = path;
  while (ClassPath* next = cell->next) {
    if (next->cls == cell->cls) {
      cell->next = next->next;
      continue;
    }
    if (!FindDirectBase(cell->cls, next->cls)) path = next;
    cell = next;
  }
  return !declaringClass || cell->cls == declaringClass ? path : nullptr;
}

void CClass_CheckAccess(ClassPath* path, ClassType* declaringClass, Access access) {
  path = CClass_TrimPath(path, declaringClass);
  if (path && path->next)
    CClass_CheckPathAccess(path, access);
  else if (!MayUse(declaringClass, access))
    CError_Error(ErrorCode::IllegalMemberAccess);
}

void CClass_CheckMemberAccess(ClassPath* path, const ObjectRecord* object) {
  if (object->nameSpace && object->nameSpace->owner)
    CheckStaticAccess(path, object->nameSpace->owner, object->access);
}

void CClass_CheckEnumeratorAccess(ClassPath* path, const EnumConstant* enumerator) {
  path = CClass_TrimPath(path, nullptr);
  const NameSpace* scope = enumerator->enumType->nameSpace;
  if (path && path->next)
    CClass_CheckPathAccess(path, enumerator->access);
  else if (ClassType* owner = path ? path->cls : scope ? scope->owner : nullptr)
    CheckStaticAccess(nullptr, owner, enumerator->access);
}
