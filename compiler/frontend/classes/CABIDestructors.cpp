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

// DestructibleParts lists the parts with a destructor in the order of construction. Guarding
// registers them for unwinding in that order, and destroying walks the same list backwards, taking
// one action off for each part. CABI_GuardParts must therefore have run for the same set before
// CABI_DestroyParts. The remaining functions join a body's returns, so that statements added
// behind it are reached, and add the final delete or return.
ExprNode* MakeDestruction(ClassType* cls, const ObjectPart& part) {
  ExprNode* address = CABI_MakeThisExpr(cls, part.offset);
  if (IsArray(part.type)) {
    const int32_t size = StripArrays(part.type)->size;
    return CException_MakeDestroyArrayCall(address, part.Destructor(), part.type->size / size,
                                           size);
  }
  // The base variant leaves virtual bases alone, since the destructor of the complete object
  // destroys them.
  const auto variant = part.member ? DestructorVariant::Complete : DestructorVariant::Base;
  return CABI_MakeDestructorCall(part.Destructor(), address, variant, true, false);
}

using Parts = std::vector<ObjectPart>;

// In the order of their construction.
Parts DestructibleParts(const ClassType* cls, PartSet set) {
  Parts parts;
  if (set == PartSet::VirtualBases) {
    for (VirtualBase* entry = cls->virtualBases; entry; entry = entry->next)
      parts.push_back(ObjectPart::Of(entry));
  } else {
    for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
      if (!entry->isVirtual) parts.push_back(ObjectPart::Of(entry));
    }
    // The members of a handle-based class are left out here, so they are neither guarded nor
    // destroyed by this code.
    MemberVar* member = cls->flags & kClassHandleBased ? nullptr : cls->dataMembers;
    for (; member; member = member->next) parts.push_back(ObjectPart::Of(member));
  }
  // Parts without a destructor are dropped, which keeps actions and destructor calls in step, one
  // for one.
  std::erase_if(parts, [](const ObjectPart& part) { return !part.Destructor(); });
  return parts;
}

}  // namespace

void CABI_RegisterPart(Statement* statement, const ObjectPart& part, ObjectRecord* flag) {
  // `flag` has no effect for an array.
  if (IsArray(part.type)) {
    const int32_t size = StripArrays(part.type)->size;
    CException_RegisterMemberArray(statement, CABI_GetThisObject(), part.offset, part.Destructor(),
                                   part.type->size / size, size);
  } else {
    CException_RegisterSubobject(statement, CABI_GetThisObject(), part.offset, part.Destructor(),
                                 flag, part.member != nullptr);
  }
}

void CABI_GuardParts(Statement* body, const ClassType* cls, PartSet set, ObjectRecord* flag) {
  const Parts parts = DestructibleParts(cls, set);
  if (parts.empty()) return;
  // The actions go on the first statement behind the head: one that is marked as constructing, or
  // else a Nop inserted for them. The body must already hold a statement.
  if (!(body->next->flags & kStatementConstructs)) CFunc_InsertStatement(StatementKind::Nop, body);
  for (const ObjectPart& part : parts) CABI_RegisterPart(body->next, part, flag);
}

Statement* CABI_DestroyParts(Statement* after, ClassType* cls, PartSet set) {
  const Parts parts = DestructibleParts(cls, set);
  for (const ObjectPart& part : std::views::reverse(parts)) {
    after = CFunc_InsertExpression(MakeDestruction(cls, part), after);
    // The part's action comes off for its own destructor call, so a throw from it unwinds only the
    // parts still left. With a and b registered in that order, b is destroyed first and a's action
    // remains.
    after->actions = after->actions->next;
  }
  return after;
}

Statement* CABI_DeleteThis(Statement* after, ClassType* cls) {
  ObjectRecord* function = CParser_FindOperatorDelete(cls, false, false);
  // The null class passes `this` as it is, so a handle is not followed.
  return CFunc_InsertExpression(CExpr2_MakeDeleteCall(function, CABI_MakeThisExpr(nullptr, 0), cls),
                                after);
}

Statement* CABI_ReturnThis(Statement* after, const ClassType* cls) {
  Statement* statement = CFunc_InsertStatement(StatementKind::Return, after);
  if (!cls->som) statement->expr = CABI_MakeThisExpr(nullptr, 0);
  // The new return becomes the end of the body, so later appended statements follow it.
  return gBody.tail = statement;
}

// For a body with an early and a final return, the early one becomes a jump to a new label at the
// end and the final one a Nop. Every path then reaches the statements that are added after the
// result.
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
  // A statement is added in either case, so clearing the actions below does not touch one of the
  // body's own.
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
  // The call is typed void even if the destructor returns `this`, so its result cannot be used.
  call->type = &TypeVoid;
  call->cost = kMaxCost;
  return call;
}
