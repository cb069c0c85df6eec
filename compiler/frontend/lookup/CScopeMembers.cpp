// Member lookup: a depth-first search of a class and its bases that knows which subobject it is in,
// so that it can tell one virtual base reached twice from two copies of a base.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/lookup/ScopeWalk.h"

namespace {

// A base subobject: its offset from the last virtual base on the way to it, or from the whole
// object when there is none.
struct Subobject {
  const ClassType* virtualBase = nullptr;
  int32_t offset = 0;

  Subobject Enter(const BaseClass* base) const {
    if (base->isVirtual) return {base->base, 0};
    return {virtualBase, offset + base->offset};
  }
  bool operator==(const Subobject&) const = default;
};

ClassPath* Prepend(ClassType* cls, ClassPath* rest) {
  return functionPool.Copy(ClassPath{rest, cls});
}

const ClassType* LastClass(const ClassPath* path) {
  while (path->next) path = path->next;
  return path->cls;
}

// The template whose instance the list names by its tag, or null.
const TemplateInfo* TemplateOfTag(const ObjectList* list) {
  auto* tag = list->object->TryAs<TagObject>();
  auto* cls = tag ? tag->type->TryAs<ClassType>() : nullptr;
  return cls && (cls->flags & kClassInstance) ? cls->templateInfo : nullptr;
}

class MemberSearch {
 public:
  MemberSearch(NameEntry* name, MemberLookupMode mode) : name_(name), mode_(mode) {}

  // The path to the class that has the name, or null when this branch adds nothing.
  ClassPath* Search(ClassType* cls, Subobject place) {
    ObjectList* list = CScope_FindObjectList(cls->members, name_);
    if (list && Suits(list)) return Accept(cls, place, list) ? Prepend(cls, nullptr) : nullptr;

    CError_CheckNesting();
    ClassPath* best = nullptr;
    for (const BaseClass* base = cls->bases; base; base = base->next) {
      ClassPath* path = Search(base->base, place.Enter(base));
      if (!path) continue;
      path = Prepend(cls, path);
      const bool sameFind = best && LastClass(best) == LastClass(path);
      if (!sameFind || CClass_IsBetterPath(path, best)) best = path;
    }
    return best;
  }

  ObjectList* Found() const { return found_; }
  bool IsAmbiguous() const { return isAmbiguous_; }

 private:
  bool Suits(const ObjectList* list) const {
    switch (mode_) {
      case MemberLookupMode::Tags: return CScope_FindTagInList(list);
      case MemberLookupMode::Scopes: return CScope_ScopeOfObjects(list);
      default: return true;
    }
  }

  // Weighs a find against the earlier one; true when it takes its place.
  bool Accept(ClassType* cls, Subobject place, ObjectList* list) {
    if (cls == foundIn_) {
      isAmbiguous_ |= place != foundAt_;
      return place == foundAt_;
    }
    if (foundIn_ && !CClass_IsBaseOf(cls, foundIn_) && !NamesSameTemplate(list)) {
      if (!CClass_IsBaseOf(foundIn_, cls)) {
        CScope_ReportAmbiguity(foundIn_->members, cls->members, name_);
      }
      return false;
    }
    found_ = list;
    foundIn_ = cls;
    foundAt_ = place;
    isAmbiguous_ = false;
    return true;
  }

  // The bases C<int> and C<char> both have a C, and either one leads to the template.
  bool NamesSameTemplate(const ObjectList* list) const {
    const TemplateInfo* info = TemplateOfTag(list);
    return mode_ == MemberLookupMode::Any && info && info == TemplateOfTag(found_);
  }

  NameEntry* name_;
  MemberLookupMode mode_;
  ObjectList* found_ = nullptr;
  ClassType* foundIn_ = nullptr;
  Subobject foundAt_;
  bool isAmbiguous_ = false;
};

ObjectList* SearchClass(NameLookupResult* result, ClassType* cls, NameEntry* name,
                        MemberLookupMode mode) {
  MemberSearch search(name, mode);
  ClassPath* path = search.Search(cls, {});
  if (!path) return nullptr;

  // A qualifier has led to this class, unless it named an ambiguous base: its static members
  // remain usable.
  const bool continuesPath =
      result->basePath && !result->isAmbiguous && LastClass(result->basePath) == cls;
  result->basePath = continuesPath ? CClass_AppendPath(result->basePath, path) : path;
  result->isAmbiguous = search.IsAmbiguous();
  return search.Found();
}

class BaseSearch {
 public:
  explicit BaseSearch(const ClassType* wanted) : wanted_(wanted) {}

  ClassPath* Search(ClassType* cls, Subobject place) {
    if (cls == wanted_) {
      if (isFound_ && place != foundAt_) CError_Error(ErrorCode::AmbiguousMemberAccess);
      isFound_ = true;
      foundAt_ = place;
      return Prepend(cls, nullptr);
    }
    CError_CheckNesting();
    ClassPath* last = nullptr;
    for (const BaseClass* base = cls->bases; base; base = base->next) {
      if (ClassPath* path = Search(base->base, place.Enter(base))) last = path;
    }
    return last ? Prepend(cls, last) : nullptr;
  }

 private:
  const ClassType* wanted_;
  Subobject foundAt_;
  bool isFound_ = false;
};

// A step that a qualifier made into the class itself or into a nested class, not into a base.
bool IsNamingStep(const ClassPath* step) {
  if (!step->next) return false;
  ClassType* next = step->next->cls;
  return next == step->cls || next->members->enclosing == step->cls->members;
}

}  // namespace

ObjectList* CScope_FindMembers(NameLookupResult* result, NameSpace* classScope, NameEntry* name) {
  return SearchClass(result, classScope->owner, name, MemberLookupMode::Any);
}

bool CScope_LookupMember(NameLookupResult* result, NameSpace* classScope, NameEntry* name,
                         MemberLookupMode mode) {
  ObjectList* list = SearchClass(result, classScope->owner, name, mode);
  if (!list) return false;
  switch (mode) {
    case MemberLookupMode::Any: result->overloads = list; break;
    case MemberLookupMode::Tags: result->type = CScope_FindTagInList(list)->type; break;
    case MemberLookupMode::Scopes: result->nameSpace = CScope_ScopeOfObjects(list); break;
  }
  return true;
}

bool CScope_LookupMemberObject(ClassType* cls, NameLookupResult* result, NameEntry* name) {
  *result = {.name = name};
  ObjectList* list = CScope_LookupQualified(result, cls->members, name);
  return list && list->object->Is<ObjectRecord>() && CScope_SetLookupResult(result, list, name);
}

ClassPath* CScope_BasePathTo(ClassType* derived, ClassType* base) {
  return BaseSearch(base).Search(derived, {});
}

ClassPath* CScope_FindAccessPath(ClassPath* path, ClassType* cls) {
  if (!path) return nullptr;
  while (IsNamingStep(path)) path = path->next;
  for (ClassPath* step = path; step; step = step->next) {
    if (step->cls == cls) return step;
  }
  ClassPath* approach = CScope_BasePathTo(cls, path->cls);
  return approach ? CClass_AppendPath(approach, path) : nullptr;
}
