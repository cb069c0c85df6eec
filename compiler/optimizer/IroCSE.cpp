// Common subexpressions. A first walk finds each expression that repeats an available one. Then the
// earlier value is saved in a temporary, and the repetition loads it.

#include <bit>

#include "compiler/optimizer/IroAvailable.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroVars.h"

namespace {

struct IroExpr {
  LinearNode* root;
  Stamp computedAt;       // the same for all entries of a statement
  uint32_t nextInBucket;  // counted from 1, as in the buckets
  bool repeatedInOwnStatement = false;
  IroVar* temp = nullptr;
};

// (T = E) takes the place of E.
void IroCSE_SaveInTemp(const IroExpr& entry) {
  IroBuilder builder = IroBuilder::After(entry.root);
  LinearNode* placeholder = builder.Node(LinearKind::Nop);
  IroUtil_RedirectOperand(entry.root, placeholder);
  IroUtil_RedirectOperand(placeholder, builder.Assignment(entry.temp, entry.root));
}

// The operands of a statement have no fixed order, so `T = E` becomes a statement in front of it.
void ComputeBeforeStatement(const IroExpr& entry) {
  LinearNode* root = entry.root;
  IroDump_Log("Moving common sub from node %d to %d\n", root->index,
              IroUtil_StatementRoot(root)->index);
  IroBuilder front(IroBuilder(IroUtil_FirstNodeOfStatement(root)).Node(LinearKind::Nop));
  IroUtil_RedirectOperand(root, IroBuilder(root).Access(entry.temp, root->type));
  front.Assignment(entry.temp, front.Move(root));
}

void IroCSE_MaterializeTemp(IroExpr& entry) {
  entry.temp = IroVars_NewTemp(entry.root->type);
  if (entry.repeatedInOwnStatement)
    ComputeBeforeStatement(entry);
  else
    IroCSE_SaveInTemp(entry);
}

class CommonSubs {
 public:
  void FindRepetitions() {
    walk_.Run(AvailabilityWalk::Reach::Function,
              [this](LinearNode* root, AvailabilityWalk::Span span) {
                IroCSE_ScanExpr(root);
                Search(root, span.before);
              });
  }

  // A repetition inside an expression was found before any repetition of that expression. So a
  // temporary that a moved expression reads has been computed ahead of it.
  void ReplaceRepetitions() {
    for (const auto& [node, entryIndex] : repetitions_) {
      IroExpr& entry = entries_[entryIndex];
      if (!entry.temp) IroCSE_MaterializeTemp(entry);
      IroDump_Log("Replacing common sub at %d with %d\n", node->index, entry.root->index);
      IroUtil_ReplaceOperand(node, IroBuilder(node).Access(entry.temp, node->type));
    }
  }

 private:
  struct Repetition {
    LinearNode* node;
    size_t entryIndex;
  };

  uint32_t& BucketOf(const LinearNode* node) {
    return buckets_[IroScanOf(node).hash & (buckets_.size() - 1)];
  }

  // If the latest equal expression is not available, no earlier one is.
  IroExpr* IroCSE_FindAvailable(const LinearNode* node) {
    for (uint32_t number = BucketOf(node); number; number = entries_[number - 1].nextInBucket) {
      IroExpr& entry = entries_[number - 1];
      if (!walk_.IsAvailable(entry.computedAt, IroScanOf(node).changedAt)) break;
      if (IroScanOf(entry.root).hash == IroScanOf(node).hash && IroUtil_ExprEqual(entry.root, node))
        return &entry;
    }
    return nullptr;
  }

  // From the top down, so that the largest repetition is the one that is found.
  void Search(LinearNode* node, Stamp now) {
    const bool isShareable = !node->notSuitable && IroCSE_IsCandidate(node);
    if (IroExpr* earlier = isShareable ? IroCSE_FindAvailable(node) : nullptr) {
      earlier->repeatedInOwnStatement |= earlier->computedAt == now;
      return repetitions_.push_back({node, static_cast<size_t>(earlier - entries_.data())});
    }
    ForEachOperand(node, [&](LinearNode* operand) { Search(operand, now); });
    if (!isShareable) return;
    entries_.push_back({node, now, BucketOf(node)});
    walk_.Set(BucketOf(node), static_cast<uint32_t>(entries_.size()));
  }

  AvailabilityWalk walk_;
  std::vector<IroExpr> entries_;
  std::vector<uint32_t> buckets_ = std::vector<uint32_t>(std::bit_ceil(gIro.nodeCount / 2 + 1));
  std::vector<Repetition> repetitions_;
};

void LogEntry(LinearNode* root, int index, const IroBitVect* aliased) {
  IroCSE_ScanExpr(root);
  IroBitVect* depends = IroVars_NewSet();
  IroUtil_WalkExpr(root, [&](const LinearNode* node) {
    if (const IroVar* var = IroUtil_AccessedVar(node))
      IroBitVect_Set(var->index, depends);
    else if (node->Is(EINDIRECT))
      IroBitVect_Or(aliased, depends);
  });
  IroDump_Log("%4d: %d FN:%d CE:%d NS:%d ", index, root->index, root->block->id, root->canTrap,
              root->notSuitable);
  IroDump_BitVect("Depends: ", depends);
  IroDump_Log("\n");
}

}  // namespace

void IRO_CommonSubs() {
  CommonSubs pass;
  pass.FindRepetitions();
  pass.ReplaceRepetitions();
}

void IroDump_Expressions() {
  if (!IroDump_IsOpen()) return;
  IroDump_Log("Expressions\n\n");
  const IroBitVect* aliased = IroVars_NewAliasedSet();
  int count = 0;
  for (LinearNode* node : AllNodes()) {
    if (IroCSE_IsCandidate(node)) LogEntry(node, ++count, aliased);
  }
  IroDump_Log("\n");
}
