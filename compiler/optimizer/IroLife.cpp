// Liveness of variables, and the removal of assignments whose value nothing reads.

#include <ranges>

#include "common/support/NameTable.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroVars.h"

namespace {

const char* NameOf(const IroVar* var) { return var->object->name ? var->object->name->name : ""; }

// The variable whose old value the node ends. An assignment inside a statement ends nothing, since
// other operands may really be evaluated before it, and one of them may throw.
const IroVar* OverwrittenVar(const LinearNode* node) {
  const IroVar* var = !node->consumer && node->Is(EASS) ? IroVars_GetAssignedVar(node) : nullptr;
  return var && node->left->type->size == var->object->type->size ? var : nullptr;
}

// Takes a set of live variables from behind a node to before it.
void StepBack(const LinearNode* node, IroBitVect* live) {
  if (const IroVar* var = OverwrittenVar(node)) {
    IroBitVect_Clear(var->index, live);
  } else if (node->var) {
    const LinearNode* access = IroUtil_DirectAccessOf(node);
    if (!access || IroUtil_IsRead(access)) IroBitVect_Set(node->var->index, live);
  }
}

template <typename Visitor>
void ForEachNodeBackward(const FlowNode* block, Visitor&& visit) {
  const LinearNode* stop = block->first->previous;
  for (LinearNode* node = block->last; node != stop; node = node->previous) visit(node);
}

void LogSets(const FlowNode* block, const char* otherName, const IroBitVect* other) {
  IroDump_Log("\nIN Bit Vector for Node %d: ", block->id);
  IroDump_BitVect("", block->inSet);
  IroDump_Log("%s Bit Vector for Node %d: ", otherName, block->id);
  IroDump_BitVect("", other);
}

// The sets are made once for all rounds of the clean-up, during which no variable is added.
void PrepareSets(FlowNode* block, const IroBitVect* model) {
  if (block->outSet && block->outSet->wordCount == model->wordCount) {
    for (IroBitVect* set : {block->inSet, block->outSet, block->genSet}) IroBitVect_ClearAll(set);
  } else {
    for (IroBitVect** set : {&block->inSet, &block->outSet, &block->genSet})
      *set = IroVars_NewSet();
  }
}

void FindLocalSets(FlowNode* block, const IroBitVect* aliased) {
  bool hasCall = false;
  ForEachNodeBackward(block, [&](const LinearNode* node) {
    StepBack(node, block->inSet);
    if (const IroVar* var = OverwrittenVar(node)) IroBitVect_Set(var->index, block->genSet);
    hasCall |= node->IsCall();
  });
  if (hasCall) IroBitVect_Or(aliased, block->inSet);
}

void UniteSuccessors(const FlowNode* block, IroBitVect* live) {
  IroBitVect_ClearAll(live);
  for (const FlowNode* successor : block->succ) IroBitVect_Or(successor->inSet, live);
}

void SolveLiveness() {
  IroBitVect* live = IroVars_NewSet();
  for (bool changed = true; std::exchange(changed, false);) {
    for (FlowNode* block : gIro.reachedBlocks | std::views::reverse) {
      UniteSuccessors(block, live);
      if (IroBitVect_Equal(live, block->outSet)) continue;
      IroBitVect_Copy(live, block->outSet);
      IroBitVect_AndNot(block->genSet, live);
      IroBitVect_Or(live, block->inSet);
      changed = true;
    }
  }
}

// The passes need only the blocks' sets; the nodes at which each variable lives are for the log.
void LogLifetimes(const IroBitVect* aliased) {
  IrOptimizer_RenumberNodes();
  std::vector<IroBitVect*> lifetimes(gIro.vars.size() + 1);
  for (IroBitVect*& lifetime : lifetimes) IroBitVect_Alloc(&lifetime, gIro.nodeCount + 1);
  IroBitVect* live = IroVars_NewSet();
  for (const FlowNode* block : gIro.blocks) {
    LogSets(block, "Out", block->outSet);
    IroBitVect_Copy(block->outSet, live);
    ForEachNodeBackward(block, [&](const LinearNode* node) {
      StepBack(node, live);
      if (node->IsCall()) IroBitVect_Or(aliased, live);
      IroBitVect_ForEach(live, [&](uint32_t var) { IroBitVect_Set(node->index, lifetimes[var]); });
    });
  }
  for (const IroVar* var : gIro.vars) {
    IroDump_Log("Lifetime for variable %s: ", NameOf(var));
    IroDump_BitVect("", lifetimes[var->index]);
  }
}

// Dead assignments

bool IroLife_HasSideEffect(const LinearNode* node) {
  return node->IsCall() || IroUtil_IsAssignment(node) || IroUtil_IsVolatile(node);
}

// The operands that have effects of their own become statements.
void DeleteAllButEffects(LinearNode* node) {
  ForEachOperand(node, [](LinearNode* operand) {
    if (!IroLife_HasSideEffect(operand)) DeleteAllButEffects(operand);
  });
  IroUtil_DeleteNode(node);
}

bool IsDeadAssignment(const LinearNode* node, const IroBitVect* live) {
  if (node->consumer || !IroUtil_IsAssignment(node)) return false;
  // A volatile structure is read only by being copied.
  if (node->right && !IroUtil_IsScalarType(node->type) && IroUtil_IsVolatile(node->right))
    return false;
  const IroVar* var = IroVars_GetAssignedVar(node);
  return var && var->IsRegisterLocal() && !IroBitVect_Test(var->index, live);
}

}  // namespace

void IroLife_ComputeLifetimes() {
  IroDump_Log("\nDumping Variables: ");
  for (const IroVar* var : gIro.vars)
    IroDump_Log("\nVariable Number %d Variable Name %s ", var->index, NameOf(var));
  IroBitVect* aliased = IroVars_NewAliasedSet();
  IroBitVect_Clear(0, aliased);
  for (FlowNode* block : gIro.blocks) {
    PrepareSets(block, aliased);
    FindLocalSets(block, aliased);
    if (IroDump_IsOpen()) LogSets(block, "Gen", block->genSet);
  }
  SolveLiveness();
  if (IroDump_IsOpen()) LogLifetimes(aliased);
}

// Going backward, and narrowing each block's inSet, removes a chain of dead assignments at once.
bool IRO_RemoveDeadAssignments() {
  bool changed = false;
  IroBitVect* live = IroVars_NewSet();
  for (FlowNode* block : gIro.reachedBlocks | std::views::reverse) {
    UniteSuccessors(block, live);
    ForEachNodeBackward(block, [&](LinearNode* node) {
      if (!IsDeadAssignment(node, live)) return StepBack(node, live);
      DeleteAllButEffects(node);
      IroDump_Log("Removing dead assignment %d\n", node->index);
      changed = true;
    });
    IroBitVect_Copy(live, block->inSet);
  }
  return changed;
}
