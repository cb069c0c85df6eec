// What an expression depends on, and the walk that keeps track of changes to it.

#include "compiler/optimizer/IroAvailable.h"

#include <algorithm>
#include <bit>

#include "compiler/optimizer/IroFlowgraph.h"

namespace {

// Behind more nodes than this between a join and its dominator, nothing is taken to be available.
// It keeps the walk linear in a function whose labels can all reach each other.
constexpr int kMaxNodesBeforeJoin = 8192;

uint32_t Mix(uint32_t hash, uint64_t value) {
  constexpr uint64_t kGoldenRatio = 0x9e3779b97f4a7c15;
  return static_cast<uint32_t>((hash ^ value ^ value >> 32) * kGoldenRatio >> 32);
}

uint64_t HashOfLeaf(const LinearNode* leaf) {
  switch (leaf->op) {
    case EINTCONST: return leaf->expr->intValue.Unsigned();
    case EFLOATCONST: return std::bit_cast<uint64_t>(leaf->expr->floatValue);
    default: return leaf->var ? leaf->var->index : 0;
  }
}

void ScanLoad(LinearNode* load, IroScan& scan) {
  const IroVar* var = IroUtil_AccessedVar(load);
  scan.changedAt = std::max(scan.changedAt, var ? IroVars_ChangedAt(var) : gIro.memoryChangedAt);
  load->canTrap |= !var;
  load->notSuitable |= (var && var->isVolatile) || IroUtil_IsVolatile(load);
}

// IroCSE_ScanExpr has made room in the table for every node.
void ScanNode(LinearNode* node) {
  IroScan* const scans = gIro.scans.data();
  IroScan scan = {.hash = Mix(static_cast<uint32_t>(node->op), 0), .changedAt = 0};
  node->canTrap = node->Is(EDIV) || node->Is(EMODULO);
  // Two copies of a string literal may have different addresses.
  node->notSuitable = node->IsCall() || IroUtil_IsAssignment(node) || node->Is(ESTRINGCONST);
  if (node->kind == LinearKind::Operand) scan.hash = Mix(scan.hash, HashOfLeaf(node));
  if (node->kind != LinearKind::Funccall) {
    for (const LinearNode* operand : {node->left, node->right}) {
      if (!operand) break;
      const IroScan& below = scans[operand->index];
      scan.hash = Mix(std::rotl(scan.hash, 1), below.hash);
      scan.changedAt = std::max(scan.changedAt, below.changedAt);
      node->canTrap |= operand->canTrap;
      node->notSuitable |= operand->notSuitable;
    }
    if (node->Is(EINDIRECT)) ScanLoad(node, scan);
  }
  scans[node->index] = scan;
}

bool IsRegisterLoad(const LinearNode* node) {
  const IroVar* var = IroUtil_GetVarAccess(node) ? node->left->var : nullptr;
  return var && var->IsRegisterLocal();
}

// A variable's own load is worth saving only when it gives an address.
bool IsLoadCandidate(const LinearNode* load) {
  if (IroUtil_IsAssigned(load)) return false;
  if (load->left->kind != LinearKind::Operand) return true;
  return load->consumer->Is(EINDIRECT) && !IsRegisterLoad(load);
}

IroVector<FlowNode*> DominatorPreorder() {
  IroFlowgraph_ComputeDominators();
  IroVector<FlowNode*> order(gIro.reachedBlocks.size());
  for (FlowNode* block : gIro.reachedBlocks) order[block->domFirst] = block;
  return order;
}

}  // namespace

// Every node's index is below the count of nodes.
void IroCSE_ScanExpr(LinearNode* root) {
  if (gIro.scans.size() < gIro.nodeCount) gIro.scans.resize(gIro.nodeCount);
  IroUtil_WalkExpr(root, ScanNode);
}

bool IroCSE_IsCandidate(const LinearNode* node) {
  if (!node->consumer || !IroUtil_IsScalarType(node->type)) return false;
  switch (node->op) {
    case EADD:
    case ESUB:
      // In a temporary, an object's address would hide the accesses to the object.
      return !IroUtil_IsConstant(node->right) ||
             !(node->left->Is(EOBJREF) || IsRegisterLoad(node->left));
    case EMUL:
    case EMULV:
    case EDIV:
    case EMODULO:
    case EADDV:
    case ESUBV:
    case ESHL:
    case ESHR:
    case EAND:
    case EXOR:
    case EOR:
    case EMONMIN:
    case EBINNOT:
    case ELOGNOT: return true;
    case EINDIRECT: return IsLoadCandidate(node);
    default: return false;
  }
}

void AvailabilityWalk::StampChanges(const LinearNode* node) {
  IroVars_KilledByNode(node, [this](Stamp& stamp) {
    if (stamp != gIro.now) Set(stamp, gIro.now);
  });
}

// Stamps what the paths from the block's dominator change, and tells whether it could. A handler
// is entered from the middle of a statement, so what has happened by then is not known.
bool AvailabilityWalk::StampPathsTo(FlowNode* join) {
  if (join->isExternalEntry) return false;
  const uint32_t visit = IroFlowgraph_NewVisit();
  int budget = kMaxNodesBeforeJoin;
  waiting_.assign(join->pred.begin(), join->pred.end());
  while (!waiting_.empty()) {
    FlowNode* block = waiting_.back();
    waiting_.pop_back();
    if (block == join->dominator || !block->reached || std::exchange(block->visit, visit) == visit)
      continue;
    if (block->isExternalEntry) return false;
    for (const LinearNode* node : NodesOf(block)) {
      if (--budget < 0) return false;
      StampChanges(node);
    }
    waiting_.insert(waiting_.end(), block->pred.begin(), block->pred.end());
  }
  return true;
}

void AvailabilityWalk::UndoTo(size_t count) {
  for (; undo_.size() > count; undo_.pop_back()) *undo_.back().slot = undo_.back().value;
}

void AvailabilityWalk::Run(Reach reach, const std::function<void(LinearNode*, Span)>& visit) {
  std::vector<size_t> undoCountAfter(gIro.blocks.size());
  for (FlowNode* block : reach == Reach::Block ? gIro.reachedBlocks : DominatorPreorder()) {
    const bool inherits = reach == Reach::Function && block->dominator;
    UndoTo(inherits ? undoCountAfter[block->dominator->id] : 0);
    ++gIro.now;
    if (!inherits || !StampPathsTo(block)) Set(forgottenAt_, gIro.now);

    for (LinearNode* root : NodesOf(block)) {
      if (!root->IsStatementRoot() || !root->left) continue;
      const Stamp before = gIro.now++;
      ForEachOperand(root, [this](LinearNode* operand) {
        IroUtil_WalkExpr(operand, [this](const LinearNode* node) { StampChanges(node); });
      });
      visit(root, {before, gIro.now + 1});
      ++gIro.now;
      StampChanges(root);
    }
    undoCountAfter[block->id] = undo_.size();
  }
  UndoTo(0);
}
