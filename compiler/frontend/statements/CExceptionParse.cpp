// `throw` and `try`. A throw builds its object in the thrower's frame and calls the run-time
// library, which finds a handler through the catch actions and enters it at its label.
#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Where an exception-state object holds the address of the object being handled.
constexpr int32_t kCaughtObjectOffset = 12;

void CheckExceptionsEnabled() {
  if (!gOptions.exceptions) CError_Error(ErrorCode::ExceptionsDisabled);
}

// A value that is already in storage gives its own address, the operand of its EINDIRECT node. Any
// other value goes through a temporary, whose address is used instead.
ExprNode* AddressOfValue(ExprNode* value) {
  value = CExpr2_MakeLvalue(value, false, false);
  return value->kind == EINDIRECT ? value->operand : CExpr2_MakeTempForReference(value, true);
}

// The argument list is built back to front. It ends up as destination, source, or for a class with
// virtual bases as destination, a short 1, source. `remaining` must skip exactly the parameters
// filled here, two or three of them, because CExpr2_BuildCall gets it as the rest of the parameter
// list.
ExprNode* CException_MakeCopyConstruction(ObjectRecord* constructor, const ClassType* cls,
                                          ExprNode* destination, ExprNode* source) {
  FunctionType* type = constructor->Function();
  const FunctionArgument* remaining = type->args->next->next;
  ExprList* arguments = CExpr_NewList(source);
  if (cls->flags & kClassHasVirtualBases) {
    arguments = CExpr_NewList(CExpr_NewIntConstNode(&TypeShort, 1), arguments);
    remaining = remaining->next;
  }
  return CExpr2_BuildCall(CExpr_NewObjectRefNode(constructor, true),
                          CExpr_NewList(destination, arguments), type, remaining);
}

// Copies a value into new storage.
ExprNode* MakeCopy(ExprNode* destination, TypeRecord* type, ExprNode* value) {
  if (auto* cls = type->TryAs<ClassType>()) {
    if (ObjectRecord* constructor = CClass_FindCopyConstructor(cls))
      return CException_MakeCopyConstruction(constructor, cls, destination, AddressOfValue(value));
  }
  // Changes the caller's node, so `destination` must not be shared with another part of the tree;
  // MakeThrowCall passes a copy for this reason.
  destination->flags &= ~kExprConst;
  return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(destination, type), value);
}

ExprNode* MakeThrowCall(ExprNode* value) {
  TypeRecord* type = value->type;
  // Has to come before the size test, which rejects a type that still has no size after this, such
  // as void.
  CTemplate_CompleteClassType(type);
  if (type->size == 0) {
    CError_Error(ErrorCode::IllegalType);
    return CExpr_NewErrorNode();
  }
  // With bases, so that a thrown D can also match a handler for its public base B. Handler strings
  // are made without them.
  ExprNode* typeString = CException_MakeTypeString(type, value->flags & kExprCVMask, true);
  // The copy is built through one node and passed to the library through another. Lowering finds
  // temporaries by their id, so both come to mean the same object.
  ExprNode* thrown = CExpr_NewTempNode(type, true);
  ExprNode* copy = MakeCopy(CExpr_CopyNode(thrown), type, value);
  // The comma makes the object's construction part of the first argument, whose value is still the
  // type string.
  return CExpr2_NewFunctionCall(gRuntime.throwException, CExpr_NewCommaNode(copy, typeString),
                                thrown, CException_MakeDestructorRef(CClass_DestructorOf(type)));
}

ObjectRecord* NewStateObject() {
  ObjectRecord* state = CFunc_NewTempObject(&ExceptionStructType);
  // The name goes into the current scope. CException_ParseTryBlock has opened one of its own by
  // then, so within a nested try the inner state object hides the outer one.
  if (gBody.exceptionMagic) {
    state->name = NameTable_Intern("__exception_magic");
    CScope_AddObject(gScope.nameSpace, state->name, state);
  }
  return state;
}

// The flag records that control can arrive here from outside the body's own jumps, as when the
// library enters a handler.
CodeLabel* AppendEntryLabel() {
  Statement* statement = CFunc_AppendLabel(CFunc_NewLabel());
  statement->flags |= kStatementExternalEntry;
  return statement->label;
}

void CException_DeclareCatchParameter(const DeclInfo& declaration, ObjectRecord* state) {
  TypeRecord* type = declaration.type;
  ObjectRecord* parameter = CFunc_NewDeclaredLocal(declaration);
  CFunc_AddLocal(parameter);
  CScope_AddObject(gScope.nameSpace, parameter->name, parameter);

  // The slot holds the object's address. For `catch (int& r)` that address is itself the
  // reference's value, so one load is enough. For `catch (int i)` the slot is read as an int* and
  // a second indirection fetches the int.
  ExprNode* slot = CExpr_AddByteOffset(CExpr_NewObjectRefNode(state, true), kCaughtObjectOffset);
  ExprNode* value = CExpr_NewIndirectNode(slot, type);
  if (!IsReference(type)) {
    value->type = CDecl_NewPointerType(type);
    value = CExpr_NewIndirectNode(value, type);
  }
  CFunc_AppendExpression(MakeCopy(CExpr_NewObjectRefNode(parameter, true), type, value));
  // Registered only after the copy has been appended: statements take the actions current at that
  // moment, and the parameter must not be destroyed if its own construction throws.
  if (ObjectRecord* destructor = CClass_DestructorOf(type))
    CException_RegisterLocalObject(parameter, 0, destructor);
}

// type-id [ identifier ]  |  ...
void ParseCatchDeclaration(ExceptionAction& handler) {
  // Leaves `catchType` null, which ParseHandlers takes to mean that an object of any type may
  // arrive.
  if (gToken.code == Token::Ellipsis) {
    CPrep_NextToken();
    return;
  }
  const DeclInfo declaration = CException_ParseTypeId();
  if (declaration.noSpecifiers) CError_Error(ErrorCode::DeclarationSyntaxError);
  if (!CDecl_CheckCompleteType(declaration.type) || !CDecl_CheckValueType(declaration.type)) return;
  handler.catchType = declaration.type;
  handler.catchQualifiers = declaration.qualifiers;
  handler.typeString = CException_MakeTypeStringObject(declaration.type, declaration.qualifiers);
  if (declaration.name) CException_DeclareCatchParameter(declaration, handler.state);
}

bool ParseBlock(const StatementContext& context) {
  if (gToken.code != '{') {
    CError_Error(ErrorCode::LeftBraceExpected);
    return false;
  }
  CFunc_ParseCompoundStatement(context);
  return true;
}

// catch ( declaration ) block
void ParseHandler(ExceptionAction& handler, const StatementContext& context) {
  CFunc_UpdateSourcePosition();
  // Appended before the scope opens, so the label carries the active catch block but nothing that
  // belongs to the parameter.
  handler.handler = AppendEntryLabel();
  BlockScope scope;
  CPrep_NextToken();
  if (!CFunc_SkipToken('(', ErrorCode::LeftParenExpected)) return;
  ParseCatchDeclaration(handler);
  if (CFunc_SkipToken(')', ErrorCode::RightParenExpected)) ParseBlock(context);
}

// The statements of the try block already have `first`; the other handlers are linked behind it.
void ParseHandlers(ExceptionAction* first, const StatementContext& context) {
  // All handlers share one active action, so `destroysCaught` is set for all as soon as one needs
  // it: `catch (int)` followed by `catch (B&)` sets it for both.
  ExceptionAction fields{};
  fields.kind = ActionKind::ActiveCatchBlock;
  fields.state = first->state;
  ExceptionAction* active = CException_PushAction(fields);
  fields.kind = ActionKind::CatchBlock;
  // Read before the loop overwrites `first->next`. Each further handler starts with this link, so
  // catches A, B and C form the chain A, B, C, then the actions outside the try, in source order.
  fields.next = first->next;

  CodeLabel* handled = CFunc_NewLabel();
  for (ExceptionAction* handler = first;; handler = handler->next = functionPool.Copy(fields)) {
    ParseHandler(*handler, context);
    // What was thrown may be derived from the handler's class, and have a destructor of its own.
    active->destroysCaught |= !handler->catchType || IsClass(StripReference(handler->catchType));
    if (gToken.code != Token::Catch) break;
    // Needed only when another handler follows; the last one falls through to the label.
    CFunc_AppendJump(StatementKind::Goto, handled);
  }
  // Still carries the active action, while the `end` label of CException_ParseTryBlock doesn't.
  // Handlers that run to their end thus leave the catch at a single place.
  CFunc_AppendLabel(handled);
}

}  // namespace

// throw [ assignment-expression ]
ExprNode* CException_ParseThrow() {
  CheckExceptionsEnabled();
  const TokenCode next = CPrep_NextToken();
  ExprNode* call;
  // These tokens mean that there is no operand, as in `throw;` or `c ? throw : x`. The call keeps
  // its three arguments.
  if (next == ')' || next == ',' || next == ':' || next == ';') {
    call = CExpr2_NewFunctionCall(gRuntime.throwException, CExpr_NewErrorNode(),
                                  CExpr_NewErrorNode(), CExpr_NewErrorNode());
  } else {
    call = MakeThrowCall(CExpr_ParseAssignmentValue());
  }
  call->flags |= kExprVolatile;  // It doesn't return.
  return call;
}

// try block handler { handler }
void CException_ParseTryBlock(const StatementContext& context) {
  CheckExceptionsEnabled();
  BlockScope scope;
  ExceptionAction* outer = gBody.actions;
  ExceptionAction fields{};
  fields.kind = ActionKind::CatchBlock;
  fields.state = NewStateObject();

  // This label precedes the push and so lies outside the try's own catch action; the TryEntry
  // statement is the first to carry it.
  AppendEntryLabel();
  ExceptionAction* firstHandler = CException_PushAction(fields);
  CFunc_AppendStatement(StatementKind::TryEntry)->expr = CExpr_NewObjectRefNode(fields.state, true);
  CPrep_NextToken();
  // The early returns don't reset `gBody.actions`; the end of `scope` does.
  if (!ParseBlock(context)) return;
  if (gToken.code != Token::Catch) return CError_Error(ErrorCode::CatchExpected);
  CodeLabel* end = CFunc_NewLabel();
  CFunc_AppendJump(StatementKind::Goto, end);

  // Handlers are parsed without the try's catch actions, so that an exception thrown in one goes
  // to an enclosing try and not to its siblings. The second reset drops the active catch block
  // that ParseHandlers pushed.
  gBody.actions = outer;
  ParseHandlers(firstHandler, context);
  gBody.actions = outer;
  CFunc_AppendLabel(end);
}
