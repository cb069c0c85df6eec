// Natural loops. Every loop first gets a preheader: the one block through which it is entered, and
// which leads nowhere else. Then, from the outer loops inward, what doesn't change in a loop is
// computed in its preheader, and a product of an induction variable becomes a temporary that is
// stepped along with the variable.

#include <algorithm>
#include <optional>

#include "common/support/NameTable.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/optimizer/IroAvailable.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroVars.h"

namespace {

using enum LinearKind;

constexpr uint64_t kWordBits = 32;

// Finding loops

bool IsLatch(const FlowNode* block, const FlowNode* header) {
  return block->reached && IroFlowgraph_Dominates(header, block);
}

bool IsEntry(const FlowNode* block, const FlowNode* header) {
  return block->reached && !IroFlowgraph_Dominates(header, block);
}

// The unwinder can't be sent through a preheader, so a handler heads no loop.
std::vector<FlowNode*> FindHeaders() {
  IroFlowgraph_ComputeDominators();
  std::vector<FlowNode*> headers;
  for (FlowNode* block : gIro.reachedBlocks) {
    if (block->first->kind == Label && !block->isExternalEntry &&
        std::ranges::any_of(block->pred, [=](FlowNode* from) { return IsLatch(from, block); }))
      headers.push_back(block);
  }
  return headers;
}

// The header's entry, if it has just one.
FlowNode* OnlyEntry(const FlowNode* header) {
  auto isEntry = [=](const FlowNode* block) { return IsEntry(block, header); };
  return std::ranges::count_if(header->pred, isEntry) == 1
             ? *std::ranges::find_if(header->pred, isEntry)
             : nullptr;
}

// Where a loop that nothing falls into gets its preheader: behind the function's code.
IroBuilder BuilderAtEnd() {
  IroBuilder builder(gIro.tail);
  if (gIro.tail->previous->FallsThrough()) builder.Node(Return);
  return builder;
}

// Adds the nodes only; the blocks are made when the flow graph is built again.
void IroLoop_NewPreheader(const FlowNode* header) {
  LinearNode* headerLabel = header->first;
  const FlowNode* above = gIro.blocks[header->id - 1];
  const bool fallsIn = above->last->FallsThrough() && IsEntry(above, header);
  IroBuilder builder = fallsIn ? IroBuilder(headerLabel, nullptr) : BuilderAtEnd();
  CodeLabel* label = CFunc_NewLabel();
  label->linearNode = builder.Node(Label);
  label->linearNode->label = label;
  builder.Node(fallsIn ? Nop : Goto)->label = headerLabel->label;

  for (const FlowNode* entry : header->pred) {
    if (!IsEntry(entry, header)) continue;
    ForEachJumpTarget(entry->last, [=](CodeLabel*& target) {
      if (target == headerLabel->label) target = label;
    });
  }
}

bool AddPreheaders(std::span<FlowNode* const> headers) {
  bool added = false;
  for (const FlowNode* header : headers) {
    const FlowNode* entry = OnlyEntry(header);
    if (entry && entry->last->kind == Goto && entry->succ.size() == 1) continue;
    IroLoop_NewPreheader(header);
    added = true;
  }
  return added;
}

// One loop

bool IsWordInteger(const LinearNode* node) {
  return IsIntegral(node->type) && node->type->size == kPointerSize;
}

bool HasCallInOperands(LinearNode* root) {
  bool found = false;
  IroUtil_WalkExpr(root, [&](const LinearNode* node) { found |= node != root && node->IsCall(); });
  return found;
}

// A variable whose only change in the loop is `v += step` or `v -= step`, in every iteration.
struct InductionVar {
  LinearNode* update;  // null when the variable turned out to be none
  bool subtracts;
  int32_t step;
};

// An update inside a statement is taken to happen just before it, which a call could tell.
InductionVar InductionStepOf(LinearNode* update) {
  const ObjectRecord* object = IroUtil_GetVarAccess(update->left);
  if (!object || !IsWordInteger(update->left) || object->type->size != kPointerSize ||
      (update->consumer && HasCallInOperands(IroUtil_StatementRoot(update))))
    return {};
  if (IsIncDecKind(update->op)) return {update, update->op == EPOSTDEC || update->op == EPREDEC, 1};
  if ((update->op != EADDASS && update->op != ESUBASS) || !IroUtil_IsIntConstant(update->right))
    return {};
  return {update, update->op == ESUBASS, update->right->expr->intValue.SignedLow()};
}

class Loop {
 public:
  explicit Loop(FlowNode* header)
      : header_(header), preheader_(OnlyEntry(header)->last, nullptr), start_(gIro.now++) {}

  void Optimize() {
    FindBody();
    FindChanges();
    FindSafeBlocks();
    for (LinearNode* root : statements_) {
      IroCSE_ScanExpr(root);
      mayTrap_ = IsSafeToTrap(root);
      Improve(root);
    }
  }

 private:
  // An expression that has been given a temporary.
  struct Saved {
    const LinearNode* expression;
    IroVar* temp;
  };
  using SavedTable = std::unordered_multimap<uint32_t, Saved>;

  bool Contains(const FlowNode* block) const { return block->visit == inBody_; }

  // Everything that reaches a latch without passing the header.
  void FindBody() {
    header_->visit = inBody_;
    body_ = {header_};
    for (size_t i = 0; i < body_.size(); ++i) {
      for (FlowNode* block : body_[i]->pred) {
        if (IsLatch(block, header_) && std::exchange(block->visit, inBody_) != inBody_)
          body_.push_back(block);
      }
    }
    std::ranges::sort(body_, {}, &FlowNode::id);

    const FlowNode* beforeLatches =
        DominatorOfAll([this](const FlowNode* next) { return next == header_; });
    gIro.hasLoopDepths = true;
    for (FlowNode* block : body_) {
      ++block->loopDepth;
      block->mustReach = IroFlowgraph_Dominates(block, beforeLatches);
    }
    IroDump_Log("Found loop with header %d\nLoop includes: ", header_->id);
    for (const FlowNode* block : body_) IroDump_Log("%d ", block->id);
    IroDump_Log("\n");
  }

  // The last block that dominates all blocks of the body that have a successor of the given sort.
  template <typename Predicate>
  const FlowNode* DominatorOfAll(Predicate isWanted) const {
    const FlowNode* common = nullptr;
    for (const FlowNode* block : body_) {
      if (std::ranges::none_of(block->succ, isWanted)) continue;
      if (!common) common = block;
      while (!IroFlowgraph_Dominates(common, block)) common = common->dominator;
    }
    return common;
  }

  void NoteChange(LinearNode* node) {
    IroVar* var = IroUtil_IsAssignment(node) ? IroVars_GetAssignedVar(node) : nullptr;
    if (var && gOptions.optimizer.strength) {
      const bool isOnlyChange = var->changedAt <= start_;
      inductions_[var] = isOnlyChange && node->block->mustReach && Contains(node->block)
                             ? InductionStepOf(node)
                             : InductionVar{};
    }
    IroVars_KilledByNode(node, [](Stamp& stamp) { stamp = gIro.now; });
  }

  // A statement may leave the loop at its end, and yet stay in it through a handler.
  void FindChanges() {
    for (const FlowNode* block : body_) {
      for (LinearNode* node : NodesOf(block)) {
        if (node->IsStatementRoot() && node->left) statements_.push_back(node);
      }
      if (block->throwingCall && block->throwingCall->consumer && !Contains(block->next))
        StampStatement(IroUtil_StatementRoot(block->throwingCall));
    }
    for (LinearNode* root : statements_) StampStatement(root);
    if (IroDump_IsOpen()) LogChanges();
  }

  void StampStatement(LinearNode* root) {
    IroUtil_WalkExpr(root, [this](LinearNode* node) { NoteChange(node); });
  }

  void LogChanges() const {
    IroDump_Log("Killed in loop: %s", gIro.clobberedAt > start_ ? "0 " : "");
    for (const IroVar* var : gIro.vars) {
      if (IroVars_ChangedAt(var) > start_) IroDump_Log("%d ", var->index);
    }
    IroDump_Log("\n");
    for (const IroVar* var : gIro.vars) {
      if (InductionOf(var)) IroDump_Log("Found induction variable: %s\n", var->object->name->name);
    }
  }

  const InductionVar* InductionOf(const IroVar* var) const {
    const auto found = inductions_.find(var);
    if (found == inductions_.end() || !found->second.update || var->isVolatile) return nullptr;
    return var->IsAliased() && gIro.clobberedAt > start_ ? nullptr : &found->second;
  }

  // An expression that can trap may go ahead of the loop only if the first iteration was sure to
  // evaluate it: no exit comes before it, and no call, which might not return.
  void FindSafeBlocks() {
    beforeExits_ =
        DominatorOfAll([this](const FlowNode* next) { return next == header_ || !Contains(next); });
    std::vector<FlowNode*> waiting;
    for (FlowNode* block : body_) {
      for (const LinearNode* node : NodesOf(block)) {
        if (node->IsCall()) waiting.push_back(block);
      }
    }
    while (!waiting.empty()) {
      const FlowNode* block = waiting.back();
      waiting.pop_back();
      for (FlowNode* next : block->succ) {
        if (next == header_ || !Contains(next)) continue;
        next->visit = afterCall_;
        waiting.push_back(next);
      }
    }
  }

  // The statements are asked about in order.
  bool IsSafeToTrap(LinearNode* root) {
    const FlowNode* block = root->block;
    if (block == lastBlockWithCall_ || block->visit == afterCall_ ||
        !IroFlowgraph_Dominates(block, beforeExits_))
      return false;
    const bool callsEarly = HasCallInOperands(root);
    if (callsEarly || root->IsCall()) lastBlockWithCall_ = block;
    return !callsEarly;
  }

  bool IsInvariant(const LinearNode* node) const {
    return !node->notSuitable && IroScanOf(node).changedAt <= start_ &&
           (mayTrap_ || !node->canTrap);
  }

  void Improve(LinearNode* node) {
    const bool isCandidate = !node->notSuitable && IroCSE_IsCandidate(node);
    if (isCandidate && gOptions.optimizer.loopinvariants && IsInvariant(node))
      return MoveInvariant(node);
    ForEachOperand(node, [this](LinearNode* operand) { Improve(operand); });
    if (isCandidate && !inductions_.empty()) ReduceStrength(node);
  }

  static const Saved* FindSaved(const SavedTable& table, const LinearNode* node) {
    for (auto [entry, end] = table.equal_range(IroScanOf(node).hash); entry != end; ++entry) {
      if (IroUtil_ExprEqual(entry->second.expression, node)) return &entry->second;
    }
    return nullptr;
  }

  // Puts a load of a new temporary in the expression's place, and its assignment in the preheader.
  IroVar* ComputeInPreheader(LinearNode* node, SavedTable& table) {
    IroVar* temp = IroVars_NewTemp(node->type);
    IroUtil_RedirectOperand(node, IroBuilder(node).Access(temp, node->type));
    preheader_.Assignment(temp, preheader_.Move(node));
    table.insert({IroScanOf(node).hash, {node, temp}});
    return temp;
  }

  static bool ReuseSaved(LinearNode* node, const SavedTable& table, const char* message) {
    const Saved* saved = FindSaved(table, node);
    if (!saved) return false;
    IroDump_Log("%s: %d\n", message, saved->expression->index);
    IroUtil_ReplaceOperand(node, IroBuilder(node).Access(saved->temp, node->type));
    return true;
  }

  void MoveInvariant(LinearNode* node) {
    IroDump_Log("Found loop invariant: %d\n", node->index);
    if (!ReuseSaved(node, moved_, "Using already removed expr")) ComputeInPreheader(node, moved_);
  }

  const InductionVar* InductionReadBy(const LinearNode* side) const {
    if (side->Is(ETYPCON) && IsWordInteger(side)) side = side->left;
    return IroUtil_GetVarAccess(side) && IsWordInteger(side) ? InductionOf(side->left->var)
                                                             : nullptr;
  }

  // The factor, when it is a constant.
  static std::optional<uint32_t> ConstantFactor(const LinearNode* product,
                                                const LinearNode* factor) {
    if (!IroUtil_IsIntConstant(factor)) return std::nullopt;
    const CInt64 value = factor->expr->intValue;
    if (product->op == EMUL) return value.Low();
    return value.Unsigned() < kWordBits ? std::optional(uint32_t{1} << value.Low()) : std::nullopt;
  }

  void ReduceStrength(LinearNode* product) {
    if ((product->op != EMUL && product->op != ESHL) || !IsWordInteger(product)) return;
    const bool isOnRight = product->op == EMUL && !InductionReadBy(product->left);
    const InductionVar* induction = InductionReadBy(isOnRight ? product->right : product->left);
    if (!induction) return;

    IroCSE_ScanExpr(product);  // its invariant operands may have become temporaries
    LinearNode* factor = isOnRight ? product->left : product->right;
    const std::optional<uint32_t> constant = ConstantFactor(product, factor);
    const bool isUnitStep = induction->step == 1 || induction->step == -1;
    if (!constant && !(product->op == EMUL && isUnitStep && IsWordInteger(factor) &&
                       IsInvariant(factor) && !factor->canTrap))
      return;

    IroDump_Log("Found reduction in strength: %d\n", product->index);
    if (ReuseSaved(product, reduced_, "Using existing RIS")) return;
    IroVar* temp = ComputeInPreheader(product, reduced_);
    temp->changedAt = gIro.now;
    IroBuilder builder = BuilderBeside(induction->update);
    const bool subtracts = induction->subtracts != (!constant && induction->step < 0);
    LinearNode* amount =
        constant
            ? builder.IntConstant(product->type, *constant * static_cast<uint32_t>(induction->step))
            : builder.Copy(factor);
    builder.Assignment(temp, amount, subtracts ? ESUBASS : EADDASS);
  }

  static IroBuilder BuilderBeside(LinearNode* update) {
    return update->consumer ? IroBuilder(IroUtil_FirstNodeOfStatement(update))
                            : IroBuilder::After(update);
  }

  FlowNode* header_;
  IroBuilder preheader_;
  Stamp start_;  // what bears a later stamp changes in the loop
  uint32_t inBody_ = IroFlowgraph_NewVisit();
  uint32_t afterCall_ = IroFlowgraph_NewVisit();  // replaces inBody_ on the blocks that follow one
  std::vector<FlowNode*> body_;
  std::vector<LinearNode*> statements_;
  std::unordered_map<const IroVar*, InductionVar> inductions_;
  SavedTable moved_;
  SavedTable reduced_;

  const FlowNode* beforeExits_ = nullptr;
  const FlowNode* lastBlockWithCall_ = nullptr;
  bool mayTrap_ = false;  // in the statement that is being improved
};

}  // namespace

void IRO_FindLoops() {
  std::vector<FlowNode*> headers = FindHeaders();
  if (AddPreheaders(headers)) {
    IroFlowgraph_Build();
    headers = FindHeaders();
  }
  for (FlowNode* header : headers) Loop(header).Optimize();
}
