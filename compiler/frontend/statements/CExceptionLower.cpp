// The last step of every body: temporaries get their objects, and those with a destructor their
// exception actions and destructor calls.
//
// An action holds for a whole statement, so a construction is moved into a statement of its own,
// in front of those that need the action. Where that would change whether or when it is evaluated,
// it stays in place and sets a flag on which the action depends.
#include <unordered_map>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"

namespace {

// Most C units make no temporary, and their trees need no walk.
bool unitHasTemporaries = false;

ExprNode* SetFlag(ObjectRecord* flag, bool value) {
  return CFunc_MakeInitialization(flag, CExpr_NewIntConstNode(flag->type, value));
}

// Constants and the values of plain variables, which most operands are, are left as they are.
bool HoldsNothingToLower(const ExprNode* e) {
  return e->kind == EINTCONST ||
         (IsObjectValue(e) && e->operand->object->dataKind != DataKind::Alias);
}

class TemporaryLowering {
 public:
  // Returns the last statement that came of `statement`, which follows `previous`.
  Statement* CException_LowerStatement(Statement* statement, Statement* previous,
                                       ExceptionAction* actions) {
    current_ = statement;
    previous_ = previous;
    actions_ = actions;
    if (unitHasTemporaries) statement->expr = Lower(statement->expr, false);
    statement->actions = actions_;
    if (actions_ == actions) return statement;

    Statement* rest = nullptr;
    if (statement->kind != StatementKind::Expression) {
      // The value is used once the temporaries are gone.
      ObjectRecord* value = CFunc_NewTempObject(statement->expr->type);
      rest = CFunc_SplitStatement(statement, CFunc_MakeInitialization(value, statement->expr),
                                  CExpr_MakeObjectValue(value));
      rest->actions = actions;
    }
    for (; actions_ != actions; actions_ = actions_->next)
      statement = CException_InsertActionCleanup(actions_, statement);
    return rest ? rest : statement;
  }

 private:
  Statement* InsertBefore(StatementKind kind, ExprNode* expr) {
    Statement* statement = CFunc_InsertStatement(kind, previous_);
    statement->weight = current_->weight;
    statement->sourceOffset = current_->sourceOffset;
    statement->actions = actions_;
    statement->expr = expr;
    return previous_ = statement;
  }

  void Push(ExceptionAction action) {
    action.next = actions_;
    actions_ = functionPool.Copy(action);
  }

  ObjectRecord* NewClearedFlag() {
    ObjectRecord* flag = CFunc_NewTempObject(&TypeChar);
    InsertBefore(StatementKind::Expression, SetFlag(flag, false));
    return flag;
  }

  // The ETEMP that the address is, if it needs destruction and hasn't been met yet.
  ExprNode* AsNewDestructibleTemp(ExprNode* address) const {
    while (address->kind == ETYPCON) address = address->operand;
    const bool matches = address->kind == ETEMP && address->temp.needsDestruction &&
                         !objectsById_.contains(address->temp.id) &&
                         CClass_DestructorOf(address->temp.type);
    return matches ? address : nullptr;
  }

  ObjectRecord* GiveObject(ExprNode* temp) {
    const auto [type, id, needsDestruction] = temp->temp;
    ObjectRecord* own = nullptr;
    ObjectRecord*& object = id ? objectsById_[id] : own;
    if (!object) object = CFunc_NewTempObject(type);
    object->useFlags |= kUseReferenced;
    temp->kind = EOBJREF;
    return temp->object = object;
  }

  // `construction` builds the temporary, unless it is null. Yields the temporary's address.
  ExprNode* LowerConstruction(ExprNode* construction, ExprNode* temp, bool conditional) {
    ObjectRecord* object = GiveObject(temp);
    if (construction) LowerOperands(construction, conditional);
    ExceptionAction action = CException_DestroyAction(
        conditional ? ActionKind::DestroyLocalCond : ActionKind::DestroyLocal, object,
        CClass_DestructorOf(object->type));
    ExprNode* address = CExpr_NewObjectRefNode(object, true);
    if (conditional) {
      action.condition = NewClearedFlag();
      address = CExpr_NewCommaNode(SetFlag(action.condition, true), address);
      if (construction) address = CExpr_NewCommaNode(construction, address);
    } else if (construction) {
      InsertBefore(StatementKind::Expression, construction);
    }
    Push(action);
    return address;
  }

  ExprNode* LowerNew(ExprNode* e, bool conditional) {
    const ExprNode::NewException& parts = e->newException;
    const bool checksNull = e->kind == ENEWEXCEPTION;
    ExprNode* allocation = Lower(parts.allocation, conditional);
    ExprNode* construction = Lower(parts.construction, true);
    ExprNode* pointer =
        CExpr_NewIndirectNode(CExpr_NewObjectRefNode(parts.objects->pointer, true), e->type);
    ExceptionAction action{};
    action.kind = conditional ? ActionKind::DeletePointerCond : ActionKind::DeletePointer;
    action.object = parts.objects->pointer;
    action.function = parts.objects->deleteFunction;

    if (conditional) {
      action.condition = NewClearedFlag();
      Push(action);
      construction = CExpr_NewCommaNode(SetFlag(action.condition, true), construction);
      construction = CExpr_NewCommaNode(construction, SetFlag(action.condition, false));
      ExprNode* both =
          checksNull
              ? CExpr_SetLogicalResultType(CExpr_NewBinaryNode(allocation, construction, ELAND))
              : CExpr_NewCommaNode(allocation, construction);
      return CExpr_NewCommaNode(both, pointer);
    }

    Statement* allocates =
        InsertBefore(checksNull ? StatementKind::IfNotGoto : StatementKind::Expression, allocation);
    Push(action);
    InsertBefore(StatementKind::Expression, construction);
    actions_ = actions_->next;
    if (checksNull) {
      previous_ = CFunc_InsertLabel(allocates->label = CFunc_NewLabel(), previous_);
      previous_->actions = actions_;
    }
    return pointer;
  }

  void LowerOperands(ExprNode* e, bool conditional) {
    if (e->kind == EMEMBER && e->member.object)
      e->member.object = Lower(e->member.object, conditional);
    ForEachOperand(e, [&](ExprNode*& operand) {
      if (!HoldsNothingToLower(operand))
        operand = Lower(operand, conditional || IsSequenced(e, operand));
    });
  }

  ExprNode* Lower(ExprNode* e, bool conditional) {
    CError_CheckNesting();
    switch (e->kind) {
      case EOBJREF:
        if (e->object->dataKind == DataKind::Alias) CExpr2_ResolveAliasRef(e);
        return e;
      case ETEMP:
      case EFUNCCALL:
      case EFUNCCALLP:
      case EASS:
      case ENEWEXCEPTION:
      case ENEWEXCEPTIONARRAY: return LowerWhatMayBuild(e, conditional);
      default: LowerOperands(e, conditional); return e;
    }
  }

  // The nodes that may construct a temporary. Out of line, so that the walk over the others needs
  // no large frame.
  [[gnu::noinline]] ExprNode* LowerWhatMayBuild(ExprNode* e, bool conditional) {
    switch (e->kind) {
      case ETEMP:
        if (AsNewDestructibleTemp(e)) return LowerConstruction(nullptr, e, conditional);
        GiveObject(e);
        return e;
      case EFUNCCALL:
      case EFUNCCALLP:
        if (!e->call.arguments) break;
        if (ExprNode* temp = AsNewDestructibleTemp(e->call.arguments->expr);
            temp && CFunc_BuildsFirstArgument(e))
          return LowerConstruction(e, temp, conditional);
        break;
      case EASS:
        if (e->left->kind != EINDIRECT) break;
        if (ExprNode* temp = AsNewDestructibleTemp(e->left->operand))
          return CExpr_NewIndirectNode(LowerConstruction(e, temp, conditional), e->type);
        break;
      case ENEWEXCEPTION:
      case ENEWEXCEPTIONARRAY: return LowerNew(e, conditional);
      default: break;
    }
    LowerOperands(e, conditional);
    return e;
  }

  Statement* current_ = nullptr;
  Statement* previous_ = nullptr;       // What is inserted goes behind it.
  ExceptionAction* actions_ = nullptr;  // With those of the temporaries met so far.
  std::unordered_map<int32_t, ObjectRecord*> objectsById_;
};

void LowerTemporaries(Statement* head) {
  TemporaryLowering lowering;
  ExceptionAction* previousActions = head->actions;
  for (Statement* previous = head; Statement* statement = previous->next;) {
    // What a statement builds is not destroyed if that very statement throws.
    ExceptionAction* actions =
        statement->flags & kStatementConstructs ? previousActions : statement->actions;
    previousActions = statement->actions;
    previous = statement->HasExpression()
                   ? lowering.CException_LowerStatement(statement, previous, actions)
                   : statement;
  }
}

bool CException_HasCalls(const Statement* statement) {
  bool found = false;
  for (; statement && !found; statement = statement->next) {
    if (statement->HasExpression())
      CExpr2_WalkExpression(statement->expr, [&](ExprNode*) { found = true; },
                            {EFUNCCALL, EFUNCCALLP});
  }
  return found;
}

ExceptionAction* NewSpecificationAction(const ExceptionSpec* types) {
  ExceptionAction* action = functionPool.New<ExceptionAction>();
  action->kind = ActionKind::Specification;
  action->handler = CFunc_NewLabel();
  action->state = CFunc_NewTempObject(&ExceptionStructType);
  if (!types->type) return action;
  for (const ExceptionSpec* entry = types; entry; entry = entry->next) ++action->count;
  // It is stored with the body of an inline function.
  ObjectRecord** next = action->allowedTypes = permanentPool.NewArray<ObjectRecord*>(action->count);
  for (const ExceptionSpec* entry = types; entry; entry = entry->next)
    *next++ = CException_MakeTypeStringObject(entry->type, entry->qualifiers);
  return action;
}

// body; handler: __unexpected(&state); for (;;) {}
void CException_AddSpecificationCheck(Statement* head, const ExceptionSpec* types) {
  ExceptionAction* check = NewSpecificationAction(types);
  Statement* last = head;
  for (Statement* statement = head; statement; statement = statement->next) {
    ExceptionAction** link = &statement->actions;
    while (*link && *link != check) link = &(*link)->next;
    *link = check;
    last = statement;
  }
  if (last->FallsThrough()) last = CFunc_InsertStatement(StatementKind::Return, last);

  last = CFunc_InsertLabel(check->handler, last);
  last->flags |= kStatementExternalEntry;
  last->actions = functionPool.New<ExceptionAction>();
  last->actions->kind = ActionKind::ActiveCatchBlock;
  last->actions->state = check->state;
  last->actions->destroysCaught = true;
  ExprNode* state = CExpr_NewObjectRefNode(check->state, true);
  last = CFunc_InsertExpression(CExpr2_NewFunctionCall(gRuntime.unexpected, state), last);
  last = CFunc_InsertLabel(CFunc_NewLabel(), last);
  CFunc_InsertJump(StatementKind::Goto, last->label, nullptr, last);
}

}  // namespace

void CException_ResetUnit() { unitHasTemporaries = false; }

void CException_NoteTemporaries() { unitHasTemporaries = true; }

void CException_LowerFunction(Statement* head) {
  // Only a temporary, or a statement that builds a part of the object, makes the pass change
  // anything.
  if (unitHasTemporaries || gBody.hasActions) LowerTemporaries(head);
  const ExceptionSpec* types = gScope.function ? gScope.function->Function()->exceptions : nullptr;
  if (types && CException_HasCalls(head)) CException_AddSpecificationCheck(head, types);
}
