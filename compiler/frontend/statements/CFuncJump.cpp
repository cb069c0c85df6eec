// Turns a condition into jumps. `&&`, `||` and `!` become control flow, and constants vanish.
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/statements/CFuncInternal.h"

namespace {

// Lowers a condition to test-and-jump statements at the end of the current function.
// CFunc_EmitConditionalJump is the way in: it supplies a label for falling through and hands the
// tree to CFunc_BranchOnCondition, which recurses through the logical operators and appends a test
// for an operand whose value isn't known. In C++, a condition that destroys temporaries is kept
// whole in a single test instead.
ExprNode* StripWidening(ExprNode* e) {
  // Widening keeps zero as zero and nonzero as nonzero, so the inner value gives the same test.
  // Narrowing must stay: 256 cut to 8 bits is 0.
  while (e->kind == ETYPCON && IsIntegral(e->type) && IsIntegral(e->operand->type) &&
         e->type->size >= e->operand->type->size)
    e = e->operand;
  return e;
}

void AppendTest(ExprNode* condition, CodeLabel* target, bool branchIfTrue, bool loopTest) {
  const StatementKind kind = branchIfTrue ? StatementKind::IfGoto : StatementKind::IfNotGoto;
  CFunc_AppendJump(kind, target, condition)->flags = loopTest ? kStatementLoopTest : 0;
}

// Control that doesn't reach `target` falls through, or goes to `other`, which follows.
void CFunc_BranchOnCondition(ExprNode* condition, CodeLabel* target, CodeLabel* other,
                             bool branchIfTrue, bool loopTest) {
  CError_CheckNesting();
  if (condition) condition = StripWidening(condition);
  const bool knownTrue = !condition || CExpr_IsKnownNonZero(condition);
  if (knownTrue || CExpr_IsConstZero(condition)) {
    // A known result that goes the other way appends nothing, and control falls through.
    if (knownTrue == branchIfTrue) CFunc_AppendJump(StatementKind::Goto, target);
  } else if (condition->kind == ELOGNOT) {
    CFunc_BranchOnCondition(condition->operand, target, other, !branchIfTrue, loopTest);
  } else if (condition->kind == ELOR || condition->kind == ELAND) {
    // The truth with which the left operand settles the matter.
    const bool decisive = condition->kind == ELOR;
    CodeLabel* undecided = CFunc_NewLabel();
    // For `a && b` with `branchIfTrue` false, a false `a` jumps to `target`, and so does a false
    // `b`. With `branchIfTrue` true, a false `a` goes to `other`, and only a true `b` reaches
    // `target`.
    CFunc_BranchOnCondition(condition->left, decisive == branchIfTrue ? target : other, undecided,
                            decisive, loopTest);
    CFunc_AppendLabel(undecided);
    CFunc_BranchOnCondition(condition->right, target, other, branchIfTrue, loopTest);
  } else {
    AppendTest(condition, target, branchIfTrue, loopTest);
  }
}

bool DestroysTemporaries(ExprNode* condition) {
  bool found = false;
  CExpr2_WalkExpression(condition, [&](ExprNode* e) { found |= e->temp.needsDestruction; },
                        {ETEMP});
  return found;
}

}  // namespace

void CFunc_EmitConditionalJump(bool branchIfTrue, ExprNode* condition, CodeLabel* target,
                               bool loopTest) {
  // A temporary dies with its statement, and must outlive all of the condition.
  if (gOptions.cplusplus && condition && DestroysTemporaries(condition))
    return AppendTest(condition, target, branchIfTrue, loopTest);
  CodeLabel* other = CFunc_NewLabel();
  CFunc_BranchOnCondition(condition, target, other, branchIfTrue, loopTest);
  CFunc_AppendLabel(other);
}
