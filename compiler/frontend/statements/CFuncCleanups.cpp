// The parser only notes which objects are alive at each statement, in its list of exception
// actions. This pass compares the lists at both ends of every transfer of control, and inserts the
// clean-up of the actions that are left behind.
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"

namespace {

int Length(const ExceptionAction* list) {
  int length = 0;
  for (; list; list = list->next) ++length;
  return length;
}

// The actions that are in force at both of two statements.
ExceptionAction* SharedTail(ExceptionAction* a, ExceptionAction* b) {
  if (a == b || (b && b->next == a)) return a;
  int excess = Length(a) - Length(b);
  for (; excess > 0; --excess) a = a->next;
  for (; excess < 0; ++excess) b = b->next;
  for (; a != b; b = b->next) a = a->next;
  return a;
}

bool CFunc_ActionsNeedCleanup(const ExceptionAction* list, const ExceptionAction* end) {
  for (; list != end; list = list->next)
    if (CException_ActionNeedsCleanup(list)) return true;
  return false;
}

// Returns the last statement inserted, or `after`.
Statement* CFunc_InsertCleanups(Statement* after, ExceptionAction* list,
                                const ExceptionAction* end) {
  for (; list != end; list = list->next) after = CException_InsertActionCleanup(list, after);
  return after;
}

void CFunc_CheckJumpIntoScope(const Statement* jump, ExceptionAction* entered) {
  for (const ExceptionAction* end = SharedTail(jump->actions, entered); entered != end;
       entered = entered->next) {
    if (CException_ActionNeedsCleanup(entered) && entered->kind != ActionKind::ActiveCatchBlock)
      return CError_Warning(ErrorCode::JumpPastInitializer);
  }
}

// Makes the statement a place holder, and returns its copy behind the clean-ups.
Statement* CleanupBefore(Statement* jump, ExceptionAction* end, ExprNode* first, ExprNode* rest) {
  Statement* moved = CFunc_SplitStatement(jump, first, rest);
  if (!first) jump->kind = StatementKind::Nop;
  CFunc_InsertCleanups(jump, jump->actions, end);
  moved->actions = end;
  return moved;
}

// The value is computed while the objects are still there.
Statement* CFunc_CleanupBeforeReturn(Statement* statement, ExceptionAction* end) {
  ExprNode* value = statement->expr;
  if (!value || value->kind == EINTCONST) return CleanupBefore(statement, end, nullptr, value);
  ObjectRecord* result = CFunc_NewTempObject(value->type);
  return CleanupBefore(statement, end, CFunc_MakeInitialization(result, value),
                       CExpr_MakeObjectValue(result));
}

// if (!condition) goto stay; clean-ups; goto target; stay:
Statement* CFunc_SplitConditionalJump(Statement* jump, ExceptionAction* end) {
  Statement* stay = CFunc_InsertLabel(CFunc_NewLabel(), jump);
  Statement* last = CFunc_InsertCleanups(jump, jump->actions, end);
  CFunc_InsertJump(StatementKind::Goto, jump->label, nullptr, last)->actions = end;
  jump->kind = InvertedJump(jump->kind);
  jump->label = stay->label;
  return stay;
}

// Cleans up for the statement's own jump, if it has one. Returns the last statement that came of
// it.
Statement* CleanupJump(Statement* statement) {
  const bool returns = statement->kind == StatementKind::Return;
  if (!returns && statement->kind != StatementKind::Goto && !statement->IsConditionalJump())
    return statement;
  ExceptionAction* end =
      returns ? nullptr : SharedTail(statement->actions, statement->label->statement->actions);
  if (!CFunc_ActionsNeedCleanup(statement->actions, end)) return statement;
  if (returns) return CFunc_CleanupBeforeReturn(statement, end);
  if (statement->IsConditionalJump()) return CFunc_SplitConditionalJump(statement, end);
  return CleanupBefore(statement, end, nullptr, nullptr);
}

}  // namespace

void CFunc_InsertExceptionCleanups(Statement* head) {
  if (!gBody.hasActions) return;
  for (Statement* jump = head; jump; jump = jump->next) {
    ForEachJumpTarget(jump, [&](CodeLabel* target) {
      CFunc_CheckJumpIntoScope(jump, target->statement->actions);
    });
  }
  for (Statement* statement = head; statement;) {
    statement = CleanupJump(statement);
    Statement* next = statement->next;
    if (statement->FallsThrough()) {
      CFunc_InsertCleanups(statement, statement->actions,
                           SharedTail(statement->actions, next ? next->actions : nullptr));
    }
    statement = next;
  }
}
