// The statements with which destructors end. Each target arranges them in its own way.

#include <ranges>
#include <vector>

#include "compiler/frontend/classes/CABIParts.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"

namespace {

ExprNode* MakeDestruction(ClassType* cls, const ObjectPart& part) {
  const ClassType* partClass = ElementClass(part.type);
  ExprNode* address = CABI_MakeThisExpr(cls, part.offset);
  if (IsArray(part.type)) {
    return CException_MakeDestroyArrayCall(address, CClass_FindDestructor(partClass),
                                           part.type->size / partClass->size, partClass->size);
  }
  const auto variant = part.member ? DestructorVariant::Complete : DestructorVariant::Base;
  return CABI_MakeDestructorCall(CClass_FindDestructor(partClass), address, variant, true, false);
}

Statement* DestroyInReverse(Statement* after, ClassType* cls,
                            const std::vector<ObjectPart>& parts) {
  for (const ObjectPart& part : std::views::reverse(parts)) {
    const ClassType* partClass = ElementClass(part.type);
    if (partClass && CClass_FindDestructor(partClass))
      after = CFunc_InsertExpression(MakeDestruction(cls, part), after);
  }
  return after;
}

}  // namespace

Statement* CABI_DestroyMembersAndBases(Statement* after, ClassType* cls) {
  std::vector<ObjectPart> parts;
  for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!entry->isVirtual) parts.push_back(ObjectPart::Of(entry));
  }
  if (!(cls->flags & kClassHandleBased)) {
    for (MemberVar* member = cls->dataMembers; member; member = member->next)
      parts.push_back(ObjectPart::Of(member));
  }
  return DestroyInReverse(after, cls, parts);
}

Statement* CABI_DestroyVirtualBases(Statement* after, ClassType* cls) {
  std::vector<ObjectPart> parts;
  for (VirtualBase* entry = cls->virtualBases; entry; entry = entry->next)
    parts.push_back(ObjectPart::Of(entry));
  return DestroyInReverse(after, cls, parts);
}

Statement* CABI_DeleteThis(Statement* after, ClassType* cls) {
  ObjectRecord* function = CParser_FindOperatorDelete(cls, false, false);
  return CFunc_InsertExpression(CExpr2_MakeDeleteCall(function, CABI_MakeThisExpr(nullptr, 0), cls),
                                after);
}

Statement* CABI_ReturnThis(Statement* after, const ClassType* cls) {
  Statement* statement = CFunc_InsertStatement(StatementKind::Return, after);
  if (!cls->som) statement->expr = CABI_MakeThisExpr(nullptr, 0);
  return gBody.tail = statement;
}

Statement* CABI_JoinReturns(Statement* body) {
  CodeLabel* end = nullptr;
  Statement* last = body;
  while (last->next) {
    last = last->next;
    if (last->kind != StatementKind::Return) continue;
    CError_Assert(!last->expr);
    if (last->next) {
      if (!end) end = CFunc_NewLabel();
      last->kind = StatementKind::Goto;
      last->label = end;
    } else {
      last->kind = StatementKind::Nop;
    }
  }
  last = end ? CFunc_InsertLabel(end, last) : CFunc_InsertStatement(StatementKind::Nop, last);
  last->actions = nullptr;  // the locals of the body are gone before the members are
  return last;
}

ExprNode* CABI_NewDestructorCall(ObjectRecord* function, ExprNode* address, ExprNode* flag,
                                 bool direct) {
  ExprNode* callee = CExpr_NewObjectRefNode(function, true);
  if (direct) callee->flags |= kExprDirectCall;
  ExprList* arguments = CExpr_NewList(address, flag ? CExpr_NewList(flag) : nullptr);
  ExprNode* call = CExpr2_NewCallNode(callee, arguments, function->Function());
  call->type = &TypeVoid;
  call->cost = kMaxCost;
  return call;
}
