// Work on the statement list itself, done at every optimization level. Jumps are simplified and
// unreachable statements removed in turns until neither finds anything; a statement is removed by
// making it a no-op, and the no-ops are unlinked after each round.

#include "compiler/optimizer/COptimizer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/IrOptimizer.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

using enum StatementKind;

// Between the rounds every statement of the list is marked, so that a round need not clear the
// marks before it looks for the labels that jumps use.
struct Cleanup {
  Statement* head;
  CodeLabel* exitLabel;  // null while a body is only checked
  bool changed = false;  // by anything but the removal of unused labels and falling gotos
  bool labelsRemoved = false;
  bool switchFolded = false;  // to a goto, which alone asks for no further round
  // The labels of the gotos that became no-ops because they fell through to them.
  std::vector<const CodeLabel*> fallenThrough;
  bool hasExternalEntry = false;    // seen by this round's walk over the jumps
  bool targetsMarked = false;       // the next round's search for used labels is done
  std::vector<Statement*> waiting;  // the reachability walk's work, kept for the next walk

  void Rewrite(Statement* statement, StatementKind kind) {
    statement->kind = kind;
    changed = true;
  }
};

bool MakesNoCode(const Statement* statement) {
  return statement->kind == Nop || statement->kind == Label;
}

bool IsExternalEntry(const Statement* statement) {
  return statement->flags & kStatementExternalEntry;
}

Statement* FirstCodeFrom(Statement* statement) {
  while (statement && MakesNoCode(statement)) statement = statement->next;
  return statement;
}

// Whether nothing but no-ops and labels lies between a statement and the label.
bool FallsThroughTo(const Statement* statement, const CodeLabel* label) {
  for (statement = statement->next; statement && MakesNoCode(statement);
       statement = statement->next) {
    if (statement == label->statement) return true;
  }
  return false;
}

Statement* InsertCopyAfter(Statement* statement) {
  return statement->next = functionPool.Copy(*statement);
}

void SetMarks(Statement* head) {
  for (Statement* statement = head; statement; statement = statement->next) statement->mark = true;
}

// Jumps

// Every statement comes in marked, and a jump clears the mark of its target. The walk over the
// jumps that follows makes the labels left marked no-ops as it reaches them; until then they count
// as no-ops where it looks ahead.
void COptimizer_RemoveUnusedLabels(Cleanup& cleanup) {
  if (std::exchange(cleanup.targetsMarked, false)) return;
  for (Statement* statement = cleanup.head; statement; statement = statement->next) {
    ForEachJumpTarget(statement, [](CodeLabel* label) {
      if (label->statement) label->statement->mark = false;
    });
  }
}

bool IsUnusedLabel(const Statement* statement) {
  return statement->kind == Label && statement->mark && !IsExternalEntry(statement);
}

bool IsNop(const Statement* statement) {
  return statement->kind == Nop || IsUnusedLabel(statement);
}

// One step for each target that is itself a goto. Longer chains shorten over the rounds.
void COptimizer_FollowGotoChains(Cleanup& cleanup, Statement* jump) {
  ForEachJumpTarget(jump, [&](CodeLabel*& label) {
    const Statement* onward = FirstCodeFrom(label->statement);
    if (!onward || onward == jump || onward->kind != Goto || onward->label == label) return;
    label = onward->label;
    cleanup.changed = true;
  });
}

void COptimizer_SimplifySwitch(Cleanup& cleanup, Statement* statement) {
  const SwitchInfo* info = statement->switchInfo;
  CError_Assert(info && info->cases && info->defaultLabel);
  COptimizer_FollowGotoChains(cleanup, statement);
  if (statement->expr->kind != EINTCONST) return;
  const SwitchCase* match = info->cases;
  while (match && match->value != statement->expr->intValue) match = match->next;
  statement->kind = Goto;
  statement->label = match ? match->label : info->defaultLabel;
  cleanup.switchFolded = true;
}

// `if (c) goto L; goto M; L:` becomes `if (!c) goto M; L:`, and likewise around a plain return.
void InvertAroundJump(Cleanup& cleanup, Statement* conditional) {
  Statement* skipped = conditional->next;
  while (skipped && IsNop(skipped)) skipped = skipped->next;
  if (!skipped || !FallsThroughTo(skipped, conditional->label)) return;
  CodeLabel* target = skipped->kind == Goto                       ? skipped->label
                      : skipped->kind == Return && !skipped->expr ? cleanup.exitLabel
                                                                  : nullptr;
  if (!target) return;
  conditional->kind = InvertedJump(conditional->kind);
  conditional->label = target;
  cleanup.Rewrite(skipped, Nop);
}

// A jump that decides nothing leaves its condition behind, for its side effects.
void COptimizer_SimplifyConditionalGoto(Cleanup& cleanup, Statement* statement) {
  const bool isZero = CExpr_IsConstZero(statement->expr);
  if (isZero || CExpr_IsKnownNonZero(statement->expr)) {
    if (isZero == (statement->kind == IfNotGoto)) InsertCopyAfter(statement)->kind = Goto;
    return cleanup.Rewrite(statement, Expression);
  }
  const Statement* next = FirstCodeFrom(statement->next);
  if (FallsThroughTo(statement, statement->label) ||
      (next && next->kind == Goto && next->label == statement->label))
    return cleanup.Rewrite(statement, Expression);
  InvertAroundJump(cleanup, statement);
  COptimizer_FollowGotoChains(cleanup, statement);
}

// Whether the steps for the statement look at the statements after it, up to the next one that
// makes code.
bool LooksAhead(const Statement* statement) {
  return statement->kind == Goto || statement->kind == Return || statement->IsConditionalJump();
}

// A goto that falls through to its label. Once it is gone, a jump or return that came before it
// may find a new way on, in the next round; `before` is the last statement before it that makes
// code.
void RemoveFallingGoto(Cleanup& cleanup, Statement* jump, const Statement* before) {
  jump->kind = Nop;
  cleanup.fallenThrough.push_back(jump->label);
  if (before && LooksAhead(before)) cleanup.changed = true;
}

// The walk also clears the marks for the reachability walk that follows, and notes whether any
// statement can be entered from outside the flow.
void COptimizer_SimplifyJumps(Cleanup& cleanup) {
  COptimizer_RemoveUnusedLabels(cleanup);
  cleanup.hasExternalEntry = false;
  const Statement* lastCode = nullptr;
  for (Statement* statement = cleanup.head; statement; statement = statement->next) {
    if (IsUnusedLabel(statement)) {
      statement->kind = Nop;
      cleanup.labelsRemoved = true;
    }
    statement->mark = false;
    cleanup.hasExternalEntry |= IsExternalEntry(statement);
    if (statement->kind == Switch)
      COptimizer_SimplifySwitch(cleanup, statement);
    else if (statement->IsConditionalJump())
      COptimizer_SimplifyConditionalGoto(cleanup, statement);
    else if (statement->kind == Goto && FallsThroughTo(statement, statement->label))
      RemoveFallingGoto(cleanup, statement, lastCode);
    else if (statement->kind == Goto)
      COptimizer_FollowGotoChains(cleanup, statement);
    if (!MakesNoCode(statement)) lastCode = statement;
  }
}

// Reachability

void COptimizer_MarkReachable(Cleanup& cleanup, Statement* start) {
  std::vector<Statement*>& waiting = cleanup.waiting;
  waiting.push_back(start);
  while (!waiting.empty()) {
    Statement* statement = waiting.back();
    waiting.pop_back();
    for (; statement && !statement->mark; statement = statement->next) {
      statement->mark = true;
      ForEachJumpTarget(statement, [&](CodeLabel* label) { waiting.push_back(label->statement); });
      if (!statement->FallsThrough()) break;
    }
  }
}

// The marks were cleared by the walk over the jumps. Statements left unmarked become no-ops, and
// every no-op after the head leaves the list.
void COptimizer_MarkUnreachable(Cleanup& cleanup) {
  COptimizer_MarkReachable(cleanup, cleanup.head);
  if (cleanup.hasExternalEntry) {
    for (Statement* statement = cleanup.head; statement; statement = statement->next) {
      if (IsExternalEntry(statement)) COptimizer_MarkReachable(cleanup, statement);
    }
  }
  Statement* kept = cleanup.head;
  for (Statement* statement = kept->next; statement; statement = statement->next) {
    if (!statement->mark && statement->kind != Nop) cleanup.Rewrite(statement, Nop);
    if (statement->kind == Nop)
      kept->next = statement->next;
    else
      kept = statement;
  }
}

// Whether a label of a goto that fell through is used by no other jump now.
bool LeavesUnusedLabel(Cleanup& cleanup) {
  COptimizer_RemoveUnusedLabels(cleanup);
  cleanup.targetsMarked = true;
  return std::ranges::any_of(cleanup.fallenThrough, [](const CodeLabel* label) {
    return IsUnusedLabel(label->statement);
  });
}

// A round runs again after any change, but one that would change nothing is skipped. So it is
// after a round that only removed unused labels: the next would find the same jumps, targets and
// reachable statements, for labels and no-ops are alike to every step but the search for unused
// labels. A goto that fell through to its label was already a no-op to the walks that came after
// it, and to the reachability walk; the next round differs only for the statement before it, which
// has been seen to, and for its label, which may have lost its last jump.
bool NeedsAnotherRound(Cleanup& cleanup) {
  const bool labelsRemoved = std::exchange(cleanup.labelsRemoved, false);
  const bool switchFolded = std::exchange(cleanup.switchFolded, false);
  const bool gotosRemoved = !cleanup.fallenThrough.empty();
  if (std::exchange(cleanup.changed, false) || (switchFolded && (labelsRemoved || gotosRemoved))) {
    cleanup.fallenThrough.clear();
    return true;
  }
  const bool another = gotosRemoved && LeavesUnusedLabel(cleanup);
  cleanup.fallenThrough.clear();
  return another;
}

void COptimizer_RemoveUnreachable(Statement* head, CodeLabel* exitLabel) {
  Cleanup cleanup = {head, exitLabel};
  SetMarks(head);
  do {
    COptimizer_SimplifyJumps(cleanup);
    COptimizer_MarkUnreachable(cleanup);
  } while (NeedsAnotherRound(cleanup));
}

void COptimizer_CheckReturn(const ObjectRecord* function, const Statement* head) {
  if (!gOptions.extended_errorcheck && !gOptions.cplusplus) return;
  if (!function || IsVoid(function->Function()->returnType)) return;
  for (const Statement* statement = head; statement; statement = statement->next) {
    const bool returnsNothing = statement->kind == Return && !statement->expr &&
                                !(statement->flags & kStatementAfterNoReturn);
    if (returnsNothing || (!statement->next && statement->FallsThrough()))
      return CError_Warning(ErrorCode::ReturnValueExpected);
  }
}

// Uses of locals

void COptimizer_CountLocalUse(ObjectRecord* object, bool addressTaken, int32_t weight) {
  CError_Assert(object->dataKind != DataKind::Alias);
  if (object->dataKind != DataKind::Local && object->dataKind != DataKind::TocEntry) return;
  VarInfo* info = object->varInfo;
  info->used = true;
  info->addressTaken |= addressTaken;
  info->useWeight = std::min(info->useWeight, INT32_MAX - weight) + weight;
}

void CountObjectValue(const ExprNode* node, int32_t weight) {
  ObjectRecord* object = node->operand->object;
  COptimizer_CountLocalUse(object, IroUtil_Reinterprets(node->type, object->type), weight);
}

void COptimizer_CountExprUses(ExprNode* node, int32_t weight) {
  CError_CheckNesting();
  if (IsObjectValue(node)) {
    CountObjectValue(node, weight);
  } else if (node->kind == EOBJREF) {
    COptimizer_CountLocalUse(node->object, true, weight);
  } else {
    CError_Assert((node->kind <= EPRECOMP && node->kind != EMFPOINTER) || node->kind == ELABEL);
    ForEachOperand(node, [=](ExprNode* operand) {
      // Constants and plain variables, which most operands are, are settled here.
      if (operand->kind == EINTCONST) return;
      if (IsObjectValue(operand)) return CountObjectValue(operand, weight);
      COptimizer_CountExprUses(operand, weight);
    });
  }
}

void COptimizer_SplitTopComma(Statement* statement) {
  while (statement->expr->kind == ECOMMA) {
    InsertCopyAfter(statement)->expr = statement->expr->right;
    statement->kind = Expression;
    statement->expr = statement->expr->left;
  }
}

// The uses are counted before a comma at the top is split, in the same walk: the statements that
// it becomes carry its weight, so they count what it counts.
void COptimizer_WeighAndSplitStatements(Statement* head) {
  for (Statement* statement = head; statement;) {
    Statement* const next = statement->next;
    if (statement->HasExpression()) {
      COptimizer_CountExprUses(statement->expr, gOptions.optimize_for_size ? 1 : statement->weight);
      for (Statement* piece = statement; piece != next; piece = piece->next)
        COptimizer_SplitTopComma(piece);
    }
    statement = next;
  }
}

}  // namespace

Statement* COptimizer_PrepareFunction(ObjectRecord* function, Statement* head,
                                      CodeLabel* exitLabel) {
  if (gOptions.global_optimizer) head = IrOptimizer_OptimizeFunction(function, head);
  COptimizer_RemoveUnreachable(head, exitLabel);
  // An inline function was checked when it was stored.
  if (function && !(function->qualifiers & kQualInline)) COptimizer_CheckReturn(function, head);
  COptimizer_WeighAndSplitStatements(head);
  return head;
}

void COptimizer_CheckFunction(ObjectRecord* function, Statement* head) {
  // Assembly may jump to any label, and nothing here sees where.
  if (!CInline_ContainsAssembly(head)) COptimizer_RemoveUnreachable(head, nullptr);
  COptimizer_CheckReturn(function, head);
}
