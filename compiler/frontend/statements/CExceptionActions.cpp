// Making, comparing and performing exception actions.
#include <string_view>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/ClassAbi.h"

namespace {

// The statement that built the object doesn't have the action, so an empty one shows that the
// object is alive even if its scope ends right here.
void RegisterLocal(const ExceptionAction& action) {
  // The push must come first, since an appended statement gets the actions that are current at
  // that moment.
  CException_PushAction(action);
  CFunc_AppendStatement(StatementKind::Nop);
}

// `Specification` counts too, so the actions of parts are inserted in front of it, further in.
bool IsSubobjectAction(const ExceptionAction* action) {
  using enum ActionKind;
  const ActionKind kind = action->kind;
  return kind == DestroyMember || kind == DestroyMemberCond || kind == DestroyMemberArray ||
         kind == DestroyBase || kind == Specification;
}

// Returns the link, not the action, so that the caller can splice there; without such actions it
// is the null link at the end. Whatever follows the first one found is taken to belong to the same
// tail.
ExceptionAction** FindSubobjectActions(Statement* statement) {
  ExceptionAction** link = &statement->actions;
  while (*link && !IsSubobjectAction(*link)) link = &(*link)->next;
  return link;
}

// The parts of an object outlive all locals of its constructor, which has been parsed by now. So
// the action goes behind theirs, in front of those of the parts built earlier.
void CException_InsertSubobjectAction(Statement* statement, const ExceptionAction& fields) {
  ExceptionAction* action = functionPool.Copy(fields);
  // Read before the loop, which overwrites this very link. A list X, M1 becomes X, M2, M1, where X
  // belongs to a local and M2 is the new part.
  action->next = *FindSubobjectActions(statement);
  statement->flags |= kStatementConstructs;
  // Statements share list nodes, so a later one may already reach the new action through a link
  // set before. Storing it again then changes nothing.
  for (; statement; statement = statement->next) *FindSubobjectActions(statement) = action;
  gBody.hasActions = true;
}

ObjectRecord* FindPragmaVariable(std::string_view name) {
  NameLookupResult result{};
  const ObjectList* found = CScope_LookupName(&result, NameTable_Intern(name));
  ObjectRecord* variable = found ? found->object->TryAs<ObjectRecord>() : nullptr;
  CError_Assert(variable && variable->dataKind == DataKind::Local);
  return variable;
}

ExprNode* MakeCleanupCall(const ExceptionAction* action) {
  // A clean-up call gets the value of the variable, which is a pointer; the destructor calls below
  // get the address of the object itself.
  if (action->kind == ActionKind::CleanupCall)
    return CExpr2_NewFunctionCall(action->function, CExpr_MakeObjectValue(action->object));
  ExprNode* address = CExpr_NewObjectRefNode(action->object, true);
  if (action->kind == ActionKind::DestroyLocalArray)
    return CException_MakeDestroyArrayCall(address, action->function, action->count,
                                           action->elementSize);
  return CABI_MakeDestructorCall(action->function, CExpr_AddByteOffset(address, action->offset),
                                 DestructorVariant::Complete, true, false);
}

}  // namespace

ExceptionAction CException_DestroyAction(ActionKind kind, ObjectRecord* object,
                                         ObjectRecord* destructor, int32_t offset) {
  // `DestroyMemberCond` counts as a base because CException_RegisterSubobject uses it for virtual
  // bases. A base must not destroy virtual bases, which is left to the complete object.
  const bool isBase = kind == ActionKind::DestroyBase || kind == ActionKind::DestroyMemberCond;
  ExceptionAction action{};
  action.kind = kind;
  action.object = object;
  action.offset = offset;
  action.function = CABI_GetDestructorObject(
      destructor, isBase ? DestructorVariant::Base : DestructorVariant::Complete);
  return action;
}

ExprNode* CException_MakeDestructorRef(ObjectRecord* destructor) {
  if (!destructor) return CExpr_NewErrorNode();
  return CExpr_NewObjectRefNode(CABI_GetDestructorObject(destructor, DestructorVariant::Complete),
                                true);
}

ExprNode* CException_MakeDestroyArrayCall(ExprNode* address, ObjectRecord* destructor,
                                          int32_t count, int32_t elementSize) {
  return CExpr2_NewFunctionCall(
      gRuntime.destroyArray, address, CException_MakeDestructorRef(destructor),
      CExpr_NewIntConstNode(&TypeULong, elementSize), CExpr_NewIntConstNode(&TypeULong, count));
}

ExceptionAction* CException_PushAction(const ExceptionAction& action) {
  ExceptionAction* pushed = functionPool.Copy(action);
  // The new action is linked in front, so statements appended earlier keep their shorter list, and
  // both share the tail.
  pushed->next = gBody.actions;
  gBody.hasActions = true;
  return gBody.actions = pushed;
}

void CException_RegisterLocalObject(ObjectRecord* object, int32_t offset,
                                    ObjectRecord* destructor) {
  // Offset 0 stands for the whole object; otherwise only the part at that offset is destroyed.
  const ActionKind kind = offset ? ActionKind::DestroyLocalOffset : ActionKind::DestroyLocal;
  // The destruction is a use of the object, even if the source never mentions it again.
  object->useFlags |= kUseReferenced;
  RegisterLocal(CException_DestroyAction(kind, object, destructor, offset));
}

void CException_RegisterLocalArray(ObjectRecord* object, ObjectRecord* destructor, int32_t count,
                                   int32_t elementSize) {
  ExceptionAction action =
      CException_DestroyAction(ActionKind::DestroyLocalArray, object, destructor);
  action.count = count;
  action.elementSize = elementSize;
  RegisterLocal(action);
}

void CException_RegisterCleanupCall(ObjectRecord* object, ObjectRecord* function) {
  ExceptionAction action{};
  action.kind = ActionKind::CleanupCall;
  action.object = object;
  action.function = function;
  RegisterLocal(action);
}

void CException_RegisterSubobject(Statement* statement, ObjectRecord* thisObject, int32_t offset,
                                  ObjectRecord* destructor, ObjectRecord* flagObject,
                                  bool isMember) {
  ActionKind kind = isMember ? ActionKind::DestroyMember : ActionKind::DestroyBase;
  // With a flag object, `isMember` no longer matters. The flag also becomes the action's
  // condition.
  if (flagObject) kind = ActionKind::DestroyMemberCond;
  ExceptionAction action = CException_DestroyAction(kind, thisObject, destructor, offset);
  action.condition = flagObject;
  CException_InsertSubobjectAction(statement, action);
}

void CException_RegisterMemberArray(Statement* statement, ObjectRecord* thisObject, int32_t offset,
                                    ObjectRecord* destructor, int32_t count, int32_t elementSize) {
  ExceptionAction action =
      CException_DestroyAction(ActionKind::DestroyMemberArray, thisObject, destructor, offset);
  action.count = count;
  action.elementSize = elementSize;
  CException_InsertSubobjectAction(statement, action);
}

bool CException_IsSameAction(const ExceptionAction* a, const ExceptionAction* b) {
  // Taking over the other's link makes the comparison cover all fields but `next`.
  ExceptionAction relinked = *a;
  relinked.next = b->next;
  return relinked == *b;
}

// With the tail A, B and the longer list C, A, B, the excess is 3 - 2 = 1; after C is skipped the
// rest matches, and 1 is returned. An empty tail gives the whole length.
int32_t CException_CommonActionTail(const ExceptionAction* tail, const ExceptionAction* longer) {
  int32_t excess = 0;
  for (const ExceptionAction* action = longer; action; action = action->next) ++excess;
  for (const ExceptionAction* action = tail; action; action = action->next) --excess;
  if (excess < 0) return -1;
  for (int32_t i = 0; i < excess; ++i) longer = longer->next;
  // Both lists now have the same length, so they end together. Once they meet in a shared node,
  // the rest is the same and needs no comparing.
  for (; tail != longer; tail = tail->next, longer = longer->next)
    if (!CException_IsSameAction(tail, longer)) return -1;
  return excess;
}

void CException_MarkActionsUsed(const ExceptionAction* actions) {
  for (; actions; actions = actions->next)
    if (actions->function) CInline_MarkObjectUsed(actions->function);
}

// Actions for members and bases are left out: when a constructor ends normally, its parts must
// live on. They serve unwinding only.
bool CException_ActionNeedsCleanup(const ExceptionAction* action) {
  using enum ActionKind;
  const ActionKind kind = action->kind;
  return kind == DestroyLocal || kind == DestroyLocalOffset || kind == DestroyLocalArray ||
         kind == DestroyLocalCond || kind == CleanupCall || kind == ActiveCatchBlock;
}

Statement* CException_InsertActionCleanup(ExceptionAction* action, Statement* after) {
  // Returning `after` unchanged lets a caller go through a whole list and pass each result on to
  // the next call.
  if (!CException_ActionNeedsCleanup(action)) return after;
  Statement* statement = CFunc_InsertStatement(StatementKind::Expression, after);
  // The clean-up runs without its own action, so an exception thrown from it doesn't destroy the
  // same object again; the outer actions still apply.
  statement->actions = action->next;
  if (action->kind == ActionKind::ActiveCatchBlock) {
    statement->kind =
        action->destroysCaught ? StatementKind::EndHandlerDestroy : StatementKind::EndHandler;
    statement->expr = CExpr_NewObjectRefNode(action->state, true);
    return statement;
  }
  statement->expr = MakeCleanupCall(action);
  if (!action->condition) return statement;

  // The copy must be taken while the statement still holds the call, which is then overwritten by
  // the test. The result is: if not condition, go to the label; the call; the label. The label is
  // returned as the last statement, so that what follows runs in both cases.
  Statement* call = CFunc_DuplicateStatement(statement);
  statement->kind = StatementKind::IfNotGoto;
  statement->expr = CExpr_MakeObjectValue(action->condition);
  statement->label = CFunc_NewLabel();
  return CFunc_InsertLabel(statement->label, call);
}

void CException_HandlePragmaTerminate() {
  ExceptionAction action{};
  action.kind = ActionKind::Terminate;
  CException_PushAction(action);
}

void CException_HandlePragmaArrayInit() {
  ExceptionAction action{};
  action.kind = ActionKind::DestroyPartialArray;
  action.object = FindPragmaVariable("ptr");
  action.partialArray = {FindPragmaVariable("i"), FindPragmaVariable("dtor"),
                         FindPragmaVariable("size")};
  CException_PushAction(action);
}

void CException_HandlePragmaMagic() { gBody.exceptionMagic = true; }
