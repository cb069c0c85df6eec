// Copy and constant propagation. A statement `v = value` is a candidate; a later read of v takes
// the value instead, as long as neither v nor anything in the value has changed. The assignments
// that this leaves unused are removed as dead stores.

#include "compiler/optimizer/IroAvailable.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroPasses.h"

namespace {

using Reach = AvailabilityWalk::Reach;

// An expression is copied to its reader. Without a limit, each link of a chain of assignments would
// copy all the links before it.
constexpr int kMaxPropagatedNodes = 32;

// The variable of a load or store of all of a scalar.
IroVar* WholeScalarOf(const LinearNode* access) {
  IroVar* var = IroUtil_GetVarAccess(access) ? IroUtil_AccessedVar(access) : nullptr;
  if (!var || var->isVolatile || IroUtil_IsVolatile(access)) return nullptr;
  const TypeRecord* declared = var->object->type;
  return IroUtil_IsScalarType(declared) && IroUtil_IsScalarType(access->type) &&
                 !IroUtil_Reinterprets(access->type, declared)
             ? var
             : nullptr;
}

IroVar* VarReadBy(const LinearNode* node) {
  IroVar* var = WholeScalarOf(node);
  return var && node->consumer && !IroUtil_IsAssigned(node) ? var : nullptr;
}

// A read of a register is not traded for a read of memory.
bool IsCopySource(const IroVar* source, const IroVar* target) {
  if (!source || source->isGlobal || (target->IsRegisterLocal() && !source->IsRegisterLocal()))
    return false;
  const TypeRecord *from = source->object->type, *to = target->object->type;
  return IroUtil_TypesMatch(from, to) || (IroUtil_IsWordType(from) && IroUtil_IsWordType(to));
}

int CountNodes(LinearNode* root) {
  int count = 0;
  IroUtil_WalkExpr(root, [&](const LinearNode*) { ++count; });
  return count;
}

class Propagation {
 public:
  explicit Propagation(Reach reach) : reach_(reach), latest_(gIro.vars.size() + 1) {
    if (reach == Reach::Block) CountLaterReads();
  }

  void Run() {
    walk_.Run(reach_, [this](LinearNode* root, AvailabilityWalk::Span span) {
      ForEachOperand(root, [this](LinearNode* operand) { RewriteReads(operand); });
      if (root->Is(EASS)) AddCandidate(root, span);
    });
  }

 private:
  struct PropCandidate {
    const LinearNode* assignment;
    AvailabilityWalk::Span span;
  };

  void CountLaterReads() {
    std::vector<uint32_t> laterReads(gIro.vars.size() + 1);
    isReadOnce_.resize(gIro.nodeCount);
    for (const LinearNode* node = gIro.tail; node; node = node->previous) {
      if (const IroVar* var = VarReadBy(node))
        ++laterReads[var->index];
      else if (const IroVar* target = node->Is(EASS) ? WholeScalarOf(node->left) : nullptr)
        isReadOnce_[node->index] = laterReads[target->index] == 1;
    }
  }

  // A floating value stays where it is, since its assignment rounds it.
  bool IroProp_IsExprAssign(const LinearNode* assignment, const IroVar* target) const {
    if (reach_ != Reach::Block || !isReadOnce_[assignment->index] || !target->IsRegisterLocal() ||
        IsFloating(target->object->type))
      return false;
    IroCSE_ScanExpr(assignment->right);
    return !assignment->right->notSuitable && CountNodes(assignment->right) <= kMaxPropagatedNodes;
  }

  void AddCandidate(const LinearNode* assignment, AvailabilityWalk::Span span) {
    const IroVar* target = WholeScalarOf(assignment->left);
    const LinearNode* value = assignment->right;
    if (!target || IroUtil_Reinterprets(value->type, target->object->type)) return;
    if (!IroUtil_IsConstant(value) && !IsCopySource(WholeScalarOf(value), target) &&
        !IroProp_IsExprAssign(assignment, target))
      return;
    IroDump_Log("Found propagatable assignment at: %d\n", assignment->index);
    candidates_.push_back({assignment, span});
    walk_.Set(latest_[target->index], static_cast<uint32_t>(candidates_.size()));
  }

  const LinearNode* AvailableAssignment(const IroVar* var) const {
    if (!latest_[var->index]) return nullptr;
    const auto& [assignment, span] = candidates_[latest_[var->index] - 1];
    if (!walk_.IsAvailable(span.after, IroVars_ChangedAt(var))) return nullptr;
    IroCSE_ScanExpr(assignment->right);
    return walk_.IsAvailable(span.before, IroScanOf(assignment->right).changedAt) ? assignment
                                                                                  : nullptr;
  }

  // A called pointer stays a variable, whose type tells how to call.
  void RewriteRead(LinearNode* read, const IroVar* var) {
    const LinearNode* assignment = AvailableAssignment(var);
    if (!assignment || (read->consumer->IsCall() && read->consumer->left == read)) return;
    LinearNode* value = assignment->right;
    if (IroUtil_IsConstant(value))
      IroUtil_BecomeConstant(read, value->expr);
    else if (IroVar* source = WholeScalarOf(value); IsCopySource(source, var))
      IroUtil_ReplaceOperand(read->left, IroBuilder(read).Address(source));
    else if (IroUtil_TypesMatch(read->type, value->type))
      IroUtil_ReplaceOperand(read, IroBuilder(read).Copy(value));
    else
      return;
    IroDump_Log("Found propagation at %d from %d\n", read->index, assignment->index);
  }

  // Folding as it goes lets a constant run down a whole chain of assignments.
  void RewriteReads(LinearNode* operand) {
    IroUtil_WalkExpr(operand, [this](LinearNode* node) {
      if (const IroVar* var = VarReadBy(node))
        RewriteRead(node, var);
      else
        IroEval_FoldNode(node);
    });
  }

  Reach reach_;
  AvailabilityWalk walk_;
  std::vector<PropCandidate> candidates_;
  std::vector<uint32_t> latest_;  // by variable: its last candidate, counted from 1
  std::vector<bool> isReadOnce_;  // by assignment: one read of its target stands later in the list
};

}  // namespace

void IRO_CopyAndConstantPropagation() { Propagation(Reach::Block).Run(); }

void IroProp_GlobalPropagation() { Propagation(Reach::Function).Run(); }
