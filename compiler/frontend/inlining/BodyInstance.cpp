// Rebuilds statements from a stored body, and generates a stored function out of line.
#include "compiler/frontend/inlining/BodyInstance.h"

#include "common/support/MemPool.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"

// Turns the index-based form of a stored body back into live statements and trees. A user first
// binds the variables with NewVariable or Substitute and then inserts the statements in order,
// because copying a tree looks its variables up in those bindings. Labels and exception actions
// are instead made when first asked for and kept by index, so that references to one index share
// one object.
BodyInstance::BodyInstance(const InlineFunction& record, ExceptionAction* outerActions)
    : TreeCopier(functionPool),
      record_(record),
      outerActions_(outerActions),
      bindings_(record.argCount + record.localCount),
      actions_(record.actionCount) {}

ObjectRecord* BodyInstance::NewVariable(int32_t index, NameEntry* name) {
  const InlineVar& stored = record_.Variable(index);
  return bindings_[index].object =
             CFunc_NewVariable(name, stored.type, stored.qualifiers, stored.storage);
}

// A stored index may come from a precompiled header; one beyond the maps is an internal error.
const BodyInstance::Binding& BodyInstance::BindingOf(int32_t index) const {
  CError_Assert(index >= 0 && size_t(index) < bindings_.size());
  return bindings_[index];
}

ObjectRecord* BodyInstance::Variable(int32_t index) const {
  ObjectRecord* object = BindingOf(index).object;
  CError_Assert(object);
  return object;
}

ObjectRecord* BodyInstance::VariableAt(int32_t index) {
  ObjectRecord* variable = Variable(index);
  variable->useFlags |= kUseReferenced;
  return variable;
}

ExprNode* BodyInstance::ArgumentValue(int32_t index, TypeRecord* type) {
  // Each read gets its own copy, since an argument may be read several times and CInline_Retype
  // may change the node it is given.
  if (const ExprNode* substitute = BindingOf(index).substitute)
    return CInline_Retype(CInline_CopyExpression(substitute), type);
  return CExpr_NewIndirectNode(CExpr_NewObjectRefNode(Variable(index), true), type);
}

ExprNode* BodyInstance::Copy(const ExprNode* e) {
  // Tested before the tree is copied, as the substitute is a value and replaces the whole read.
  // Going down to the EARGOBJ would end in Variable, which asserts when only a substitute is
  // bound.
  if (e->kind == EINDIRECT && e->operand->kind == EARGOBJ &&
      BindingOf(e->operand->index).substitute)
    return ArgumentValue(e->operand->index, e->type);
  ExprNode* copy = TreeCopier::Copy(e);
  if (e->kind == EARGOBJ || e->kind == ELOCOBJ) {
    copy->kind = EOBJREF;
    // Locals follow the arguments in the bindings: with 2 arguments, ELOCOBJ 0 is binding 2.
    copy->object = Variable(e->kind == EARGOBJ ? e->index : record_.argCount + e->index);
    copy->object->useFlags |= kUseReferenced;
  } else if (e->kind == ELABEL) {
    copy->label = Label(e->index);
  } else if (e->kind == EINSTRUCTION) {
    BackEnd_ExpandAsmStatement(copy, *e->storedAsm, *this);
  }
  return copy;
}

CodeLabel* BodyInstance::Label(int32_t index) {
  CError_Assert(index >= 0 && index < record_.statementCount);
  // A label is known by the index of its statement, hence one slot per statement. A forward jump
  // makes the label, and InsertStatement places that same one when it gets there.
  labels_.resize(record_.statementCount);
  if (!labels_[index]) labels_[index] = CFunc_NewLabel();
  return labels_[index];
}

ExceptionAction* BodyInstance::Actions(int32_t index) {
  if (index == kNoIndex) return outerActions_;
  CError_Assert(index >= 0 && index < record_.actionCount);
  if (actions_[index]) return actions_[index];
  CError_CheckNesting();
  const InlineAction& stored = record_.actions[index];
  ExceptionAction* action = functionPool.Copy(stored.action);
  // If action 2 has next 0, and action 0 has kNoIndex, asking for 2 yields the chain 2, 0,
  // outerActions_. Statements that store the same index share the chain.
  action->next = Actions(stored.next);
  if (stored.handler != kNoIndex) action->handler = Label(stored.handler);
  const int32_t* variableIndex = stored.variables;
  for (ObjectRecord** variable : action->Variables()) {
    if (*variableIndex != kNoIndex) *variable = Variable(*variableIndex);
    // The stored indices run parallel to the action's variables, so kNoIndex still uses up its
    // place.
    ++variableIndex;
  }
  return actions_[index] = action;
}

SwitchInfo* BodyInstance::CInline_CopySwitch(const InlineSwitch& stored) {
  SwitchInfo* info =
      functionPool.Copy(SwitchInfo{nullptr, Label(stored.defaultLabel), stored.type});
  // Cases go in at the front, so walking backwards leaves the list in stored order.
  for (int32_t i = stored.count; i-- > 0;) {
    const InlineCase& entry = stored.cases[i];
    info->cases = functionPool.Copy(SwitchCase{info->cases, Label(entry.label), entry.value});
  }
  return info;
}

Statement* BodyInstance::InsertStatement(int32_t index, Statement* after) {
  const InlineStatement& stored = record_.statements[index];
  Statement* statement = stored.kind == StatementKind::Label
                             ? CFunc_InsertLabel(Label(index), after)
                             : CFunc_InsertStatement(stored.kind, after);
  statement->flags = stored.flags;
  statement->weight = stored.weight;
  statement->sourceOffset = stored.sourceOffset;
  statement->actions = Actions(stored.actions);
  if (stored.expr) statement->expr = Copy(stored.expr);
  if (stored.label != kNoIndex) statement->label = Label(stored.label);
  if (stored.switchInfo) statement->switchInfo = CInline_CopySwitch(*stored.switchInfo);
  return statement;
}

void CInline_GenerateDeferredFunction(ObjectRecord* function) {
  const InlineFunction* record = function->inlineFunction;
  if (!record || gContext.precompiling) return;

  BackEnd_BeginDeferredFunction();
  ScopeGuard scope;
  CScope_PushFunctionScope(function);
  const bool hasPositions = record->positions.declaration.file;
  // Symbols stay on only for a function whose declaration has a file, and not under nosyminline.
  // The old setting returns on exit.
  ScopedValue sym(gOptions.sym, gOptions.sym && hasPositions && !gOptions.nosyminline);
  ScopedValue position(gParser.declarationPosition, record->positions.declaration);
  Statement head;
  CFunc_SetupFunction(&head, function);
  gBody.positions = record->positions;

  BodyInstance body(*record, nullptr);
  // Every variable is bound before the first statement needs one. With 2 arguments and 1 local,
  // index 2 goes to the locals, then 1 and 0 to the arguments, each at the front of its list.
  for (int32_t i = record->argCount + record->localCount; i-- > 0;) {
    VariableList*& list = i < record->argCount ? gBody.arguments : gBody.locals;
    list = functionPool.Copy(VariableList{list, body.NewVariable(i, record->Variable(i).name)});
  }
  for (int32_t i = 0; i < record->statementCount; ++i)
    gBody.tail = body.InsertStatement(i, gBody.tail);
  CFunc_EmitFunction(&head, function, record->oldStyle);
}
