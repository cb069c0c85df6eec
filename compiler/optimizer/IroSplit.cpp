// Moves the control flow out of expressions. `x = a && b` becomes
//
//   T = 0; if (!a) goto L; if (!b) goto L; T = 1; L: x = T;
//
// The new statements go in front of the one that is being split, and the expression's node is
// rewritten in place into a load of the temporary.

#include <algorithm>
#include <array>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/optimizer/IroOrder.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

using enum StatementKind;

constexpr bool IsShortCircuit(ExprKind kind) { return kind == ELAND || kind == ELOR; }
bool IsShortCircuit(const ExprNode* e) { return IsShortCircuit(e->kind); }

bool BranchesItself(const ExprNode* condition) {
  while (condition->kind == ELOGNOT) condition = condition->operand;
  return IsShortCircuit(condition);
}

// What the look for control flow does with a node of each kind. Other stands for the kinds that
// the split takes out, and for those that it rejects.
enum class SplitRole : uint8_t { Other, Leaf, Unary, Binary, Call };

constexpr auto kSplitRoles = [] {
  std::array<SplitRole, kExprKindCount> roles{};
  for (int i = 0; i < kExprKindCount; ++i) {
    const auto kind = static_cast<ExprKind>(i);
    if (IsControlFlowKind(kind))
      roles[i] = SplitRole::Other;
    else if (IsKindBetween(kind, EINTCONST, ESTRINGCONST) || kind == EOBJREF ||
             kind == EINSTRUCTION)
      roles[i] = SplitRole::Leaf;
    else if (IsUnaryKind(kind))
      roles[i] = SplitRole::Unary;
    else if (IsCallKind(kind))
      roles[i] = SplitRole::Call;
    else
      roles[i] = SplitRole::Binary;
  }
  return roles;
}();

SplitRole RoleOf(const ExprNode* e) { return kSplitRoles[static_cast<size_t>(e->kind)]; }

// Whether the tree is a leaf or the value of a variable, as most operands are.
bool IsSimple(const ExprNode* e) {
  return RoleOf(e) == SplitRole::Leaf ||
         (e->kind == EINDIRECT && RoleOf(e->operand) == SplitRole::Leaf);
}

// Whether the tree holds anything for the split to take out. Most hold nothing, and this look costs
// far less than the split's walk, which visits the operands in the order of their evaluation.
bool HoldsControlFlow(const ExprNode* e) {
  for (;;) {
    switch (RoleOf(e)) {
      case SplitRole::Leaf: return false;
      case SplitRole::Unary: e = e->operand; break;
      case SplitRole::Binary:
        if (!IsSimple(e->left) && HoldsControlFlow(e->left)) return true;
        e = e->right;
        break;
      case SplitRole::Call:
        for (const ExprList* cell = e->call.arguments; cell; cell = cell->next) {
          if (HoldsControlFlow(cell->expr)) return true;
        }
        e = e->call.callee;
        break;
      case SplitRole::Other: return true;
    }
  }
}

class Splitter {
 public:
  void SplitStatement(Statement* previous, Statement* statement) {
    // The walk that marked the tree's objects may have found it free of control flow.
    if (statement->flags & kStatementNoControlFlow) {
      statement->flags &= ~kStatementNoControlFlow;
      return;
    }
    if (!statement->HasExpression() || !HoldsControlFlow(statement->expr)) return;
    current_ = statement;
    insertionPoint_ = previous;
    precomputed_.clear();
    if (statement->IsConditionalJump() && BranchesItself(statement->expr)) {
      Branch(statement->expr, statement->kind == IfGoto, statement->label);
      statement->kind = Nop;
    } else if (statement->HasExpression()) {
      IrOptimizer_SplitExpression(statement->expr, statement->kind == Expression);
    }
  }

 private:
  struct Precomputed {
    int32_t id;
    ObjectRecord* temp;
  };

  Statement* Insert(StatementKind kind, ExprNode* expr, CodeLabel* label = nullptr) {
    Statement* statement = functionPool.Copy(*current_);
    statement->kind = kind;
    statement->expr = expr;
    statement->label = label;
    statement->next = current_;
    return insertionPoint_ = insertionPoint_->next = statement;
  }

  void Define(CodeLabel* label) { label->statement = Insert(Label, nullptr, label); }

  // Stores the value in the temporary; without one, evaluates it for its effects.
  void Evaluate(ExprNode* value, ObjectRecord* temp) {
    // An arm that throws has no value to store.
    const bool discarded = !temp || IsVoid(value->type);
    IrOptimizer_SplitExpression(value, discarded);
    Insert(Expression, discarded ? value : CExpr_NewAssignmentNode(ValueOf(temp), value));
  }

  static ExprNode* ValueOf(ObjectRecord* temp) {
    return CExpr_NewIndirectNode(IroUtil_NewReference(temp), temp->type);
  }

  static ObjectRecord* TempFor(const ExprNode* e, bool discarded) {
    return discarded || IsVoid(e->type) ? nullptr : CFunc_NewTempObject(e->type);
  }

  static void BecomeResult(ExprNode* e, ObjectRecord* temp) {
    *e = temp ? *ValueOf(temp) : *CExpr_NewIntConstNode(&TypeInt, 0);
  }

  // Jumps to the label when the condition's truth is `sense`. Operators within a condition need no
  // temporary.
  void Branch(ExprNode* condition, bool sense, CodeLabel* label) {
    CError_CheckNesting();
    if (!BranchesItself(condition)) {
      IrOptimizer_SplitExpression(condition, false);
      Insert(sense ? IfGoto : IfNotGoto, condition, label);
    } else if (condition->kind == ELOGNOT) {
      Branch(condition->operand, !sense, label);
    } else {
      const bool deciding = condition->kind == ELOR;
      CodeLabel* decided = deciding == sense ? label : CFunc_NewLabel();
      Branch(condition->left, deciding, decided);
      Branch(condition->right, sense, label);
      if (decided != label) Define(decided);
    }
  }

  void SplitLogical(ExprNode* e) {
    const bool deciding = e->kind == ELOR;
    ObjectRecord* temp = CFunc_NewTempObject(e->type);
    CodeLabel* end = CFunc_NewLabel();
    Evaluate(CExpr_NewIntConstNode(e->type, deciding), temp);
    Branch(e, deciding, end);
    Evaluate(CExpr_NewIntConstNode(e->type, !deciding), temp);
    Define(end);
    BecomeResult(e, temp);
  }

  void SplitConditional(ExprNode* e, bool discarded) {
    ObjectRecord* temp = TempFor(e, discarded);
    CodeLabel* otherwise = CFunc_NewLabel();
    CodeLabel* end = CFunc_NewLabel();
    Branch(e->cond.condition, false, otherwise);
    Evaluate(e->cond.whenTrue, temp);
    Insert(Goto, nullptr, end);
    Define(otherwise);
    Evaluate(e->cond.whenFalse, temp);
    Define(end);
    BecomeResult(e, temp);
  }

  // The value is saved at once, so that the statements of another operand can't come between the
  // two halves of what may be an inlined call. An object's address needs no saving.
  void SplitComma(ExprNode* e, bool discarded) {
    Evaluate(e->left, nullptr);
    if (e->right->kind == EOBJREF && IsPointer(e->type)) {
      e->right->type = e->type;
      *e = *e->right;
      return;
    }
    ObjectRecord* temp = TempFor(e, discarded);
    Evaluate(e->right, temp);
    BecomeResult(e, temp);
  }

  void SplitNullCheck(ExprNode* e) {
    ObjectRecord* result = TempFor(e, false);
    ObjectRecord* checked = result ? result : CFunc_NewTempObject(e->left->type);
    CodeLabel* end = CFunc_NewLabel();
    Evaluate(e->left, checked);
    precomputed_.push_back({e->precompId, checked});
    Insert(IfNotGoto, ValueOf(checked), end);
    Evaluate(e->right, result);
    Define(end);
    BecomeResult(e, result);
  }

  void LoadPrecomputed(ExprNode* e) const {
    const auto found = std::ranges::find(precomputed_.rbegin(), precomputed_.rend(), e->precompId,
                                         &Precomputed::id);
    CError_Assert(found != precomputed_.rend());
    *e = *CExpr_NewIndirectNode(IroUtil_NewReference(found->temp), e->type);
  }

  void SplitOperands(ExprNode* e) {
    auto split = [this](ExprNode* operand, int32_t = 0) {
      IrOptimizer_SplitExpression(operand, false);
    };
    if (IsUnaryKind(e->kind)) {
      IrOptimizer_SplitExpression(e->operand, e->kind == ETYPCON && IsVoid(e->type));
    } else if (IsCallKind(e->kind)) {
      IroOrder_ForEachArgument(e, split);
      split(e->call.callee);
    } else {
      CError_Assert(IsKindBetween(e->kind, EMUL, EBSET));
      const bool rightFirst = IroOrder_IsRightFirst(e);
      split(rightFirst ? e->right : e->left);
      split(rightFirst ? e->left : e->right);
    }
  }

  // Leaves and the values of variables, which are most expressions, hold nothing to split.
  void IrOptimizer_SplitExpression(ExprNode* e, bool discarded) {
    const bool isLeaf = IsKindBetween(e->kind, EINTCONST, ESTRINGCONST) || e->kind == EOBJREF ||
                        e->kind == EINSTRUCTION;
    if (!isLeaf && !IsObjectValue(e)) SplitOperator(e, discarded);
  }

  // Kept out of line, so that a leaf's way through IrOptimizer_SplitExpression saves no registers.
  [[gnu::noinline]] void SplitOperator(ExprNode* e, bool discarded) {
    CError_CheckNesting();
    switch (e->kind) {
      case ELAND:
      case ELOR: return SplitLogical(e);
      case ECOND: return SplitConditional(e, discarded);
      case ECOMMA: return SplitComma(e, discarded);
      case ENULLCHECK: return SplitNullCheck(e);
      case EPRECOMP: return LoadPrecomputed(e);
      default: return SplitOperands(e);
    }
  }

  Statement* current_ = nullptr;
  Statement* insertionPoint_ = nullptr;
  std::vector<Precomputed> precomputed_;
};

}  // namespace

void IrOptimizer_SplitStatements(Statement* head) {
  Splitter splitter;
  for (Statement *previous = head, *statement; (statement = previous->next); previous = statement)
    splitter.SplitStatement(previous, statement);
}
