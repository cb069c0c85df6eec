// The variable table, and the warning about variables that are read before they are assigned.

#include "compiler/optimizer/IroVars.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/IroFlowgraph.h"

namespace {

IroVar* EnterVar(ObjectRecord* object) {
  if (IroVar* known = gIro.varOfObject.Find(object)) return known;
  return IroVars_NewVar(object);
}

// The unwinder reads these variables at any call, including those that a code generator adds. The
// chains of actions, one for each statement root in the order of the code, share their tails.
void IroUtil_AddActionVars(std::span<ExceptionAction* const> chains) {
  std::unordered_set<const ExceptionAction*> seen;
  for (ExceptionAction* chain : chains) {
    for (ExceptionAction* action = chain; action && seen.insert(action).second;
         action = action->next) {
      for (ObjectRecord** field : action->Variables()) {
        if (*field) EnterVar(*field)->pinned = true;
      }
    }
  }
}

// Uninitialized variables

// A node makes one use at most.
void MakeRoomForLocalUses() {
  if (gBody.locals) gIro.localUses.reserve(gIro.nodeCount);
}

void ListLocalUse(const LinearNode* reference) {
  const LinearNode* access = IroUtil_DirectAccessOf(reference);
  gIro.localUses.push_back(
      {reference->block, reference->var->index, access && IroUtil_IsRead(access)});
}

// Hands each reached block's set on to its successors until nothing grows, in the order of the
// code, where a block's predecessors come before it but for those that lead back along a loop. A
// change or a first reach that flows back resumes the walk there, so that a loop is walked again
// until it settles, and the code before it is not.
void SpreadFromReached(uint32_t reached) {
  for (uint32_t next = 0; next < gIro.blocks.size();) {
    const FlowNode* block = gIro.blocks[next++];
    if (block->visit != reached) continue;
    for (FlowNode* successor : block->succ) {
      const bool reachedFirst = std::exchange(successor->visit, reached) != reached;
      if (IroBitVect_Merge(block->genSet, successor->genSet) || reachedFirst)
        next = std::min(next, successor->id);
    }
  }
}

// Each genSet of a reached block comes to hold what is assigned on some path from the entry to the
// block's end; a block that is not reached adds only its own assignments to the blocks that follow
// it. Each block hands its set on to its successors, so that no predecessors are needed, and the
// spreading finds the reached blocks as it goes: it marks them with the visit that it returns.
uint32_t SpreadAssignments() {
  const uint32_t reached = IroFlowgraph_NewVisit();
  gIro.blocks.front()->visit = reached;
  SpreadFromReached(reached);
  // Only a reached block's set has grown, so these are still the blocks' own assignments.
  bool grew = false;
  for (const FlowNode* block : gIro.blocks) {
    if (block->visit == reached) continue;
    for (FlowNode* successor : block->succ) {
      if (successor->visit == reached) grew |= IroBitVect_Merge(block->genSet, successor->genSet);
    }
  }
  if (grew) SpreadFromReached(reached);
  return reached;
}

// The compiler's own variables have names that begin with '@'.
bool DeservesWarning(const ObjectRecord* local) {
  const auto* cls = local->type->TryAs<ClassType>();
  return !(cls && CClass_IsEmptyClass(cls)) && !local->varInfo->namedInAssembly &&
         !local->name->Text().starts_with('@');
}

}  // namespace

// The variables of the actions come after those of the code, so one walk finds both. It notes the
// uses of locals too, which spares the warning a walk of its own.
void IroUtil_CollectVars() {
  if (gIro.buildsWhileLinearizing) return IroUtil_AddActionVars(gIro.actionChains);
  std::vector<ExceptionAction*> chains;
  gIro.vars.reserve(gIro.nodeCount / 2);  // room for those of the code: each has two nodes at least
  MakeRoomForLocalUses();
  for (LinearNode* node : AllNodes()) {
    if (node->kind == LinearKind::Operand && node->op == EOBJREF &&
        IroVars_IsVariable(node->expr->object)) {
      node->var = EnterVar(node->expr->object);
      if (gBody.locals && !node->var->isGlobal) ListLocalUse(node);
    }
    if (gIro.hasActions && node->IsStatementRoot() && node->statement && node->statement->actions)
      chains.push_back(node->statement->actions);
  }
  IroUtil_AddActionVars(chains);
}

void IroUtil_UpdateAddressed() {
  for (IroVar* var : gIro.vars) var->addressed = var->pinned;
  for (const LinearNode* node : AllNodes()) {
    if (!node->var || !node->consumer) continue;
    if (const LinearNode* access = IroUtil_DirectAccessOf(node))
      node->var->isVolatile |= IroUtil_IsVolatile(access);
    else
      node->var->addressed = true;
  }
}

IroVar* IroVars_NewVar(ObjectRecord* object) {
  IroVar* var = optimizerPool.New<IroVar>();
  var->object = object;
  gIro.varOfObject.Add(var);
  gIro.vars.push_back(var);
  var->index = static_cast<uint32_t>(gIro.vars.size());
  var->isGlobal = object->dataKind != DataKind::Local;
  var->isVolatile = var->declaredVolatile = CParser_IsVolatileObject(object);
  if (!var->isGlobal && object->varInfo) {
    var->localInfo = object->varInfo;
    var->pinned = object->varInfo->addressTaken;
    object->varInfo->useWeight = 0;
  }
  return var;
}

IroVar* IroUtil_FindVar(const ObjectRecord* object) { return gIro.varOfObject.Find(object); }

// The table is kept at most half full, so that a search soon meets an empty slot.

void IroVarIndex::Add(IroVar* var) {
  if (2 * (count_ + 1) > mask_ + 1 || !slots_) Grow();
  uint32_t slot = SlotOf(var->object);
  while (slots_[slot]) slot = (slot + 1) & mask_;
  slots_[slot] = var;
  ++count_;
}

void IroVarIndex::Grow() {
  const std::span old(slots_, slots_ ? mask_ + 1 : 0);
  const uint32_t size = slots_ ? 2 * (mask_ + 1) : 64;
  slots_ = optimizerPool.NewArray<IroVar*>(size);
  mask_ = size - 1;
  count_ = 0;
  for (IroVar* var : old) {
    if (var) Add(var);
  }
}

IroVar* IroVars_NewTemp(TypeRecord* type) {
  // A value computed from a volatile pointer has that pointer's type.
  if (const auto* pointer = type->TryAs<PointerType>(); pointer && (pointer->qualifiers & kQualCV))
    type = CDecl_NewPointerType(pointer->target);
  return EnterVar(CFunc_NewTempObject(type));
}

IroBitVect* IroVars_NewSet() {
  IroBitVect* set;
  IroBitVect_Alloc(&set, static_cast<uint32_t>(gIro.vars.size()) + 1);
  return set;
}

IroBitVect* IroVars_NewAliasedSet() {
  IroBitVect* set = IroVars_NewSet();
  IroBitVect_Set(0, set);
  for (const IroVar* var : gIro.vars) {
    if (var->IsAliased()) IroBitVect_Set(var->index, set);
  }
  return set;
}

bool IroVars_BeginUninitializedCheck() {
  gIro.notesLocalUses = gBody.locals && !IroFlowgraph_IsTooLargeForSets();
  if (!gIro.notesLocalUses) return false;
  const uint32_t setSize = static_cast<uint32_t>(gIro.vars.size()) + 1;
  IroBitVect* set = IroBitVect_AllocMany(2 * static_cast<uint32_t>(gIro.blocks.size()), setSize);
  for (FlowNode* block : gIro.blocks) {
    block->inSet = set;
    block->genSet = IroBitVect_Following(set);
    set = IroBitVect_Following(block->genSet);
  }
  return true;
}

void IroVars_FinishUninitializedCheck() {
  if (!std::exchange(gIro.notesLocalUses, false)) return;
  const uint32_t reached = SpreadAssignments();
  IroBitVect* suspicious = IroVars_NewSet();
  for (FlowNode* block : gIro.blocks) {
    if (block->visit != reached) continue;
    IroBitVect_AndNot(block->genSet, block->inSet);
    IroBitVect_Or(block->inSet, suspicious);
  }
  for (const VariableList* cell = gBody.locals; cell; cell = cell->next) {
    const IroVar* var = IroUtil_FindVar(cell->object);
    if (!var || !IroBitVect_Test(var->index, suspicious) || !DeservesWarning(var->object)) continue;
    CError_SetErrorPosition(&var->object->varInfo->token);
    CError_Warning(ErrorCode::UninitializedVariable, var->object->name);
  }
}

void IroVars_FindUninitialized() {
  if (!IroVars_BeginUninitializedCheck()) return;
  for (const IroLocalUse& use : gIro.localUses)
    IroBitVect_Set(use.var, use.reads ? use.block->inSet : use.block->genSet);
  IroVars_FinishUninitializedCheck();
}
