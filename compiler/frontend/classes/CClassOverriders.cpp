// Overriding: which function overrides which, and the checks that a finished class body gets.
//
// The subobjects that have a virtual table form a graph, with one node for each virtual base. The
// final overrider of a function is the first match on the ways down from the root to its node.

#include <algorithm>
#include <deque>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/Overriders.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"

namespace {

using Declaration = FinalOverrider::Declaration;

// `holder` is the virtual base that a node lies in; the non-virtual bases below take it over, and
// it is null for parts reached without a virtual step. `leadsTo` and `lastSearch` are compared
// with the current target and search number, so nothing has to be cleared between searches.
struct SubobjectNode {
  Subobject subobject;
  VirtualBase* holder;
  std::vector<SubobjectNode*> bases = {};
  std::vector<SubobjectNode*> derived = {};
  const SubobjectNode* leadsTo = nullptr;  // set while the overriders of that node are sought
  int lastSearch = 0;
};

class SubobjectGraph {
 public:
  explicit SubobjectGraph(ClassType* cls) : root_(cls) { AddNode({cls, 0, 0}, nullptr); }

  std::vector<FinalOverrider> FindFinalOverriders() {
    std::vector<FinalOverrider> overriders;
    for (SubobjectNode& node : nodes_) {
      ForEachVirtualFunction(node.subobject.cls, [&](ObjectRecord* function) {
        // Must precede the search, which follows marked nodes only. For later functions of the
        // same node it returns at once.
        MarkWaysDown(&node, &node);
        overriders.push_back(FindFinalOverrider(node, function));
      });
    }
    return overriders;
  }

 private:
  // The node is stored before its bases are visited, which puts the root at the front. Each
  // non-virtual step makes a new node, while virtual steps to one class share a node, so a base
  // reached twice gives two nodes or one accordingly.
  SubobjectNode* AddNode(const Subobject& subobject, VirtualBase* holder) {
    CError_CheckNesting();
    SubobjectNode* node = &nodes_.emplace_back(SubobjectNode{subobject, holder});
    for (const BaseClass* entry = subobject.cls->bases; entry; entry = entry->next) {
      if (!entry->base->vtable) continue;
      SubobjectNode* base =
          entry->isVirtual ? VirtualBaseNode(entry->base) : AddNode(subobject.Base(entry), holder);
      node->bases.push_back(base);
      base->derived.push_back(node);
    }
    return node;
  }

  SubobjectNode* VirtualBaseNode(ClassType* cls) {
    for (SubobjectNode& node : nodes_) {
      // Both tests are needed: the holder is shared with the nodes below the virtual base, and the
      // class alone could match a non-virtual subobject.
      if (node.holder && node.holder->base == cls && node.subobject.cls == cls) return &node;
    }
    VirtualBase* entry = FindVirtualBase(root_, cls);
    CError_Assert(entry);
    return AddNode({cls, entry->offset, entry->vtableOffset}, entry);
  }

  static void MarkWaysDown(SubobjectNode* node, const SubobjectNode* target) {
    if (node->leadsTo == target) return;
    node->leadsTo = target;
    for (SubobjectNode* derived : node->derived) MarkWaysDown(derived, target);
  }

  void CollectCandidates(SubobjectNode* node, const SubobjectNode& target, ObjectRecord* function) {
    // The search number keeps a node that is reached by two ways from becoming a candidate twice.
    if (node->leadsTo != &target || node->lastSearch == search_) return;
    node->lastSearch = search_;
    ObjectRecord* match =
        node == &target ? function : CClass_FindMatchingVirtual(node->subobject.cls, function);
    // A match ends this way down, since it overrides what lies below. The target matches without a
    // lookup, so a search yields at least one candidate.
    if (match) {
      candidates_.push_back({match, node->subobject, node->holder});
      return;
    }
    for (SubobjectNode* base : node->bases) CollectCandidates(base, target, function);
  }

  // Let B and C derive virtually from A, let only B override f, and let D derive from both. The
  // way through B gives B::f and the way through C gives A::f. A is a base of B, so A::f drops out
  // and B::f is final.
  bool IsDominated(const Declaration& candidate) const {
    return std::ranges::any_of(candidates_, [&](const Declaration& other) {
      return &other != &candidate && CClass_IsBaseOf(other.subobject.cls, candidate.subobject.cls);
    });
  }

  FinalOverrider FindFinalOverrider(const SubobjectNode& node, ObjectRecord* function) {
    ++search_;
    candidates_.clear();
    CollectCandidates(&nodes_.front(), node, function);

    FinalOverrider result = {{function, node.subobject, node.holder}, {}, nullptr};
    for (const Declaration& candidate : candidates_) {
      if (IsDominated(candidate)) continue;
      // The first candidate left is the overrider. Meeting the same function in another subobject
      // changes nothing, but a different function is kept as the conflict.
      if (!result.overrider.function)
        result.overrider = candidate;
      else if (candidate.function != result.overrider.function)
        result.conflict = candidate.function;
    }
    return result;
  }

  ClassType* root_;
  // A deque, because nodes point at each other and adding at its end leaves their addresses valid;
  // a vector could move them.
  std::deque<SubobjectNode> nodes_;
  std::vector<Declaration> candidates_;
  int search_ = 0;
};

ObjectRecord* FindOverridden(const ClassType* cls, NameEntry* name, FunctionType* type,
                             bool report) {
  return FindFunction(CScope_FindObjectList(cls->members, name), [&](ObjectRecord* candidate) {
    return candidate->dataKind == DataKind::VirtualFunction &&
           CClass_IsOverrideOf(candidate->Function(), type, report);
  });
}

void WarnIfHidden(const ClassType* cls, ObjectRecord* inherited) {
  for (const ObjectList* cell = CClass_FindMemberObjectEntry(cls, inherited->name); cell;
       cell = cell->next) {
    const ObjectRecord* own = cell->object->TryAs<ObjectRecord>();
    if (own && own->dataKind != DataKind::Alias && IsFunction(own->type) &&
        !(own->Function()->flags & (kFuncOverrides | kFuncGenerated)))
      CError_Warning(ErrorCode::HidesVirtualFunction, own, inherited);
  }
}

}  // namespace

std::vector<FinalOverrider> CClass_FindFinalOverriders(ClassType* cls) {
  return SubobjectGraph(cls).FindFinalOverriders();
}

bool CClass_IsOverrideOf(FunctionType* baseType, FunctionType* type, bool report) {
  // `this` is compared by its qualifiers alone, so f() const does not override f(), and the rest
  // of the list is compared from the argument after it.
  if (!baseType->args || !type->args || ((baseType->flags ^ type->flags) & kFuncConventionMask) ||
      baseType->args->qualifiers != type->args->qualifiers ||
      !CParser_IsSameArgumentList(baseType->args->next, type->args->next))
    return false;
  // With everything else equal by now, a differing return type is an error and not just another
  // overload.
  if (CParser_IsSameType(baseType->returnType, type->returnType)) return true;
  if (report) CError_Error(ErrorCode::OverrideDiffersInReturnType);
  return false;
}

ObjectRecord* CClass_FindMatchingVirtual(const ClassType* cls, const ObjectRecord* function) {
  return FindOverridden(cls, function->name, function->Function(), false);
}

ObjectRecord* CClass_FindOverriddenFunction(const ClassType* cls, NameEntry* name,
                                            const ObjectRecord* function) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!entry->base->vtable) continue;
    ObjectRecord* found = FindOverridden(entry->base, name, function->Function(), true);
    if (!found) found = CClass_FindOverriddenFunction(entry->base, name, function);
    if (found) return found;
  }
  return nullptr;
}

void CClass_CheckOverriders(ClassType* cls) {
  const std::vector<FinalOverrider> overriders = CClass_FindFinalOverriders(cls);
  for (const FinalOverrider& entry : overriders) {
    if (entry.IsPure()) cls->flags |= kClassAbstract;
    if (entry.overrider.subobject.cls == cls && entry.original.subobject.cls != cls)
      entry.overrider.function->Function()->flags |= kFuncOverrides;
    if ((cls->flags & kClassVBaseCtorOffsets) && entry.CrossesVirtualBase())
      entry.original.holder->needsDisplacement = true;
  }
  if (!gOptions.warn_hidevirtual) return;
  // The loop above has to finish first: WarnIfHidden skips functions marked kFuncOverrides, and a
  // later entry may be the one that sets the mark.
  for (const FinalOverrider& entry : overriders) {
    if (entry.overrider.subobject.cls != cls) WarnIfHidden(cls, entry.original.function);
  }
}

// Searches afresh on each call, and gives the final overrider, which may be a redeclaration in a
// derived class and not the original function.
ObjectRecord* CClass_FindPureVirtualFunction(ClassType* cls) {
  for (const FinalOverrider& entry : CClass_FindFinalOverriders(cls)) {
    if (entry.IsPure()) return entry.overrider.function;
  }
  return nullptr;
}
