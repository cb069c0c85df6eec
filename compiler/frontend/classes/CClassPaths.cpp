// How one class is reached from another: the searches through the base lists, and the address
// arithmetic that follows what they found.

#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The steps from a derived class to the base that the last search found.
std::vector<const BaseClass*> recordedPath;

// A template instance may not have its bases yet, and the searches can only follow those that are
// there.
void InstantiateIfNeeded(ClassType* cls) {
  if ((cls->flags & kClassInstance) && !cls->IsComplete()) CTemplate_InstantiateClass(cls);
}

// What the searches for one base of one class share.
struct BaseSearch {
  const ClassType* root;
  const ClassType* target;
  int firstDepth = 0;  // 0 until the target is found
  int32_t firstOffset = 0;
  bool ambiguous = false;

  int32_t OffsetOf(const BaseClass* step, int32_t derivedOffset) const {
    // A virtual base sits in one place in the whole object, so its offset comes from the root
    // whatever way led there. Other steps add up: 8 and then 4 gives 12.
    return step->isVirtual ? CClass_GetVirtualBaseOffset(root, step->base)
                           : derivedOffset + step->offset;
  }

  // False when the target was found in another place before.
  bool NoteFind(int32_t offset, int depth) {
    // Reaching the target again at the same offset means the same subobject, as in a virtual
    // diamond; another offset means a second one, hence ambiguity. The depth must not be 0, which
    // stands for not found: RecordFirstPath passes at least 1, and CClass_GetBasePath handles
    // equal classes itself.
    if (firstDepth == 0) {
      firstDepth = depth;
      firstOffset = offset;
    }
    if (offset != firstOffset) ambiguous = true;
    return offset == firstOffset;
  }
};

// Leaves the first path to the target in `recordedPath`.
bool RecordFirstPath(BaseSearch& search, const ClassType* cls, int32_t offset, int depth,
                     bool checkAccess) {
  CError_CheckNesting();
  // Cutting to `depth` drops the steps of a branch that failed. After the first find the path is
  // frozen, though the walk goes on and may meet a second place.
  auto record = [&](const BaseClass* step) {
    if (search.firstDepth != 0) return;
    recordedPath.resize(depth);
    recordedPath.push_back(step);
  };
  if (const BaseClass* step = FindDirectBase(cls, search.target)) {
    record(step);
    search.NoteFind(search.OffsetOf(step, offset), depth + 1);
    return true;
  }
  bool found = false;
  for (const BaseClass* step = cls->bases; step; step = step->next) {
    record(step);
    if (!RecordFirstPath(search, step->base, search.OffsetOf(step, offset), depth + 1, checkAccess))
      continue;
    found = true;
    if (checkAccess && step->access != Access::Public) CError_Error(ErrorCode::IllegalMemberAccess);
  }
  return found;
}

ClassPath* FindBestPath(BaseSearch& search, ClassType* cls, int32_t offset, int depth) {
  CError_CheckNesting();
  // A target at another offset than the first gives null, so the paths compared below lead to the
  // same place.
  if (cls == search.target) return search.NoteFind(offset, depth) ? CClass_NewPath(cls) : nullptr;
  ClassPath* best = nullptr;
  for (const BaseClass* step = cls->bases; step; step = step->next) {
    ClassPath* rest = FindBestPath(search, step->base, search.OffsetOf(step, offset), depth + 1);
    if (!rest) continue;
    ClassPath* path = CClass_NewPath(cls, rest);
    if (!best || CClass_IsBetterPath(path, best)) best = path;
  }
  return best;
}

// The fewest pointer loads that lead from `cls` to its virtual base, and the step to begin with.
struct VirtualRoute {
  int loads;
  const BaseClass* firstStep;
};

VirtualRoute FindVirtualRoute(const ClassType* cls, const ClassType* vbase) {
  VirtualRoute best = {INT32_MAX, nullptr};
  for (const BaseClass* step = cls->bases; step && best.loads > 1; step = step->next) {
    if (step->isVirtual && step->base == vbase) return {1, step};
    // This also keeps the recursion from returning INT32_MAX, where adding 1 would overflow.
    if (!FindVirtualBase(step->base, vbase)) continue;
    // Non-virtual steps are plain offsets and cost no load. If D derives from B, and B virtually
    // from V, the route takes 1 load; if D derives virtually from B too, it takes 1 + 1 = 2.
    const int loads = FindVirtualRoute(step->base, vbase).loads + step->isVirtual;
    if (loads < best.loads) best = {loads, step};
  }
  return best;
}

const VirtualBase* GetVirtualBase(const ClassType* cls, const ClassType* vbase) {
  const VirtualBase* entry = FindVirtualBase(cls, vbase);
  CError_Assert(entry);
  return entry;
}

ExprNode* LoadVirtualBasePointer(ExprNode* pointer, const BaseClass* step) {
  PointerType* basePointer = CDecl_NewPointerType(step->base);
  // In a virtual step the offset is where the object stores its pointer to the base, not where the
  // base lies.
  ExprNode* address = CExpr_AddByteOffset(pointer, step->offset);
  address->type = CDecl_NewPointerType(basePointer);
  return CExpr_NewIndirectNode(address, basePointer);
}

}  // namespace

ClassPath* CClass_NewPath(ClassType* cls, ClassPath* rest) {
  // Paths live in functionPool; one that must outlast it needs CClass_CopyPathList with
  // `permanent`.
  return functionPool.Copy(ClassPath{rest, cls});
}

ClassPath* CClass_CopyPathList(const ClassPath* path, bool permanent) {
  MemPool& pool = permanent ? permanentPool : functionPool;
  ClassPath* copy = nullptr;
  for (ClassPath** tail = &copy; path; path = path->next, tail = &(*tail)->next)
    *tail = pool.Copy(ClassPath{nullptr, path->cls});
  return copy;
}

// Changes `first` in place and takes over the nodes of `second`. Leading nodes that repeat the
// last class are skipped, so D, B joined with B, A is D, B, A.
ClassPath* CClass_AppendPath(ClassPath* first, ClassPath* second) {
  if (!first) return second;
  ClassPath* last = first;
  while (last->next) last = last->next;
  while (second && second->cls == last->cls) second = second->next;
  last->next = second;
  return first;
}

void CClass_ResetBasePath() { recordedPath.clear(); }

int CClass_GetBasePathDepth() { return static_cast<int>(recordedPath.size()); }

bool CClass_IsBaseClass(ClassType* derived, ClassType* base, bool checkAccess,
                        bool reportAmbiguity) {
  InstantiateIfNeeded(derived);
  InstantiateIfNeeded(base);
  BaseSearch search = {derived, base};
  const bool found = RecordFirstPath(search, derived, 0, 0, checkAccess);
  // After a failed search the depth is 0, and this clears the steps that its branches left. A
  // class does not count as its own base.
  recordedPath.resize(search.firstDepth);
  if (search.ambiguous && reportAmbiguity) CError_Error(ErrorCode::AmbiguousMemberAccess);
  return found;
}

bool CClass_IsBaseOf(const ClassType* derived, const ClassType* base) {
  CError_CheckNesting();
  for (const BaseClass* step = derived->bases; step; step = step->next) {
    if (step->base == base || CClass_IsBaseOf(step->base, base)) return true;
  }
  return false;
}

bool CClass_FindVirtualBasePath(ClassType* derived, const ClassType* vbase) {
  CClass_ResetBasePath();
  if (!FindVirtualBase(derived, vbase)) return false;
  // The check above guarantees a first step from each class on the way, and the body has pushed a
  // step before back() is read.
  for (const ClassType* cls = derived; cls != vbase; cls = recordedPath.back()->base)
    recordedPath.push_back(FindVirtualRoute(cls, vbase).firstStep);
  return true;
}

ClassPath* CClass_GetBasePath(ClassType* derived, ClassType* base, int* depth, bool* ambiguous) {
  InstantiateIfNeeded(derived);
  InstantiateIfNeeded(base);
  BaseSearch search = {derived, base};
  ClassPath* path = derived == base ? nullptr : FindBestPath(search, derived, 0, 0);
  if (depth) *depth = search.firstDepth;
  if (ambiguous) *ambiguous = search.ambiguous;
  return path;
}

int32_t CClass_GetPathOffset(const ClassPath* path) {
  int32_t offset = 0;
  for (; path && path->next; path = path->next) {
    const BaseClass* step = FindDirectBase(path->cls, path->next->cls);
    if (!step) {
      CError_Error(ErrorCode::IllegalUseOfNonStaticMember);
      break;
    }
    // How far away a virtual base lies depends on the complete object, so there is no fixed
    // offset; callers must test for -1 before adding the result.
    if (step->isVirtual) return -1;
    offset += step->offset;
  }
  return offset;
}

int32_t CClass_GetVirtualBaseOffset(const ClassType* cls, const ClassType* vbase) {
  return GetVirtualBase(cls, vbase)->offset;
}

int32_t CClass_GetVirtualBaseVTableOffset(const ClassType* cls, const ClassType* vbase) {
  return GetVirtualBase(cls, vbase)->vtableOffset;
}

// Follows the path left by the latest search. That path is shared, so another search in between
// would replace it.
ExprNode* CClass_AdjustPointerAlongPath(ExprNode* pointer, int depth, bool downcast) {
  CError_Assert(depth <= CClass_GetBasePathDepth());
  for (int i = 0; i < depth; ++i) {
    const BaseClass* step = recordedPath[i];
    if (!step->isVirtual) {
      // With steps of 8 and 4, an upcast adds 12 and a downcast takes off 12.
      pointer = CExpr_AddByteOffset(pointer, downcast ? -step->offset : step->offset);
    } else if (downcast) {
      // The stored pointer leads from the derived class to the base, and nothing here leads back.
      CError_Error(ErrorCode::IllegalTypeCast);
      break;
    } else if (!step->base->som) {
      pointer = LoadVirtualBasePointer(pointer, step);
    }
  }
  return pointer;
}

ExprNode* CClass_ConvertClassPointer(ExprNode* pointer, ClassType* from, ClassType* to,
                                     bool wantReference, bool reportAmbiguity) {
  if (!(from->flags & kClassObjC) && from != to) {
    const bool upcast = CClass_IsBaseClass(from, to, false, reportAmbiguity);
    // The second search runs only if the first fails, so the recorded path belongs to the one that
    // succeeded, and `upcast` tells its direction.
    if (!upcast && !CClass_IsBaseClass(to, from, false, reportAmbiguity)) return pointer;
    if (!to->som)
      pointer = CClass_AdjustPointerAlongPath(pointer, CClass_GetBasePathDepth(), !upcast);
  }
  if (wantReference && pointer->kind == EINDIRECT && IsPointer(pointer->type))
    pointer = CExpr_NewUnaryNode(pointer, ETYPCON);
  return pointer;
}

ExprNode* CClass_ConvertToDirectBase(ExprNode* pointer, ClassType* derived, ClassType* base) {
  if (const BaseClass* step = FindDirectBase(derived, base))
    recordedPath.assign(1, step);
  else
    CError_Assert(CClass_FindVirtualBasePath(derived, base));
  return CClass_AdjustPointerAlongPath(pointer, CClass_GetBasePathDepth(), false);
}

ExprNode* CClass_ConvertToVirtualBase(ExprNode* pointer, ClassType* derived,
                                      const ClassType* vbase) {
  // The asserted call also records the path that the next line follows, so it must be evaluated in
  // every build.
  CError_Assert(CClass_FindVirtualBasePath(derived, vbase));
  return CClass_AdjustPointerAlongPath(pointer, CClass_GetBasePathDepth(), false);
}
