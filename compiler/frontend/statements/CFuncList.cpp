// The statement list of the function being built, with its labels, variables and scopes.
#include <algorithm>
#include <utility>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"

// Builds the linked statement list of one function, with its source labels, local variables and
// name scopes, and keeps the state of that work in `gBody`. CFunc_SetupFunction must run first,
// since it clears `gBody` and sets the head from which the Append functions grow the list. These
// stamp a new statement with the current loop weight, source offset and actions, whereas the
// Insert functions copy them from the statement before and leave the tail alone. Statements,
// labels and list entries come from `functionPool`.
BodyState gBody;

// A label that the source names. Few are, so a label that the compiler makes has no room for these
// lists.
struct SourceLabel {
  SourceLabel* next;  // In the function's list, the newest first.
  SourceLabel* nextInBucket;
  CodeLabel* label;
};

namespace {

// A loop multiplies the weight; deeper ones add less and less, so that it keeps to 16 bits.
constexpr int32_t kLoopWeightFactor = 8;
// Below this the weight multiplies: 1, 8, 64, 512, 4096. From here each loop adds 4096 until
// 0xF000 is reached, and after that 1.
constexpr int32_t kLoopWeightStep = 0x1000;
constexpr int32_t kLoopWeightLastStep = 0xF000;

constexpr int32_t kRegisterUseWeight = 100;
constexpr int32_t kRegisterUseWeightForSize = 5;

constexpr size_t kLabelBuckets = 256;

// The bucket array is allocated with the first source label, so a caller must make sure that it
// exists. Hashes 5 and 261 share bucket 5.
SourceLabel*& LabelBucket(const NameEntry* name) {
  return gBody.labelBuckets[name->hash % kLabelBuckets];
}

// Links the two both ways. A label whose `statement` is null has not been placed yet, which is how
// undefined and redefined labels are told.
Statement* Define(CodeLabel* label, Statement* statement) {
  statement->label = label;
  return label->statement = statement;
}

void PushLocalNameSpace() {
  NameSpace* local = CScope_NewNameSpace(nullptr, false);
  local->enclosing = gScope.nameSpace;
  gScope.nameSpace = local;
}

}  // namespace

NameSpace* CFunc_SetupFunction(Statement* head, ObjectRecord*) {
  *head = {};
  head->kind = StatementKind::Nop;
  head->weight = 1;
  // Drops all that the previous function left, labels and locals included, so the fields below can
  // only be set after it.
  gBody = {};
  gBody.tail = head;
  gBody.loopWeight = 1;
  gBody.positions.declaration = gParser.declarationPosition;
  PushLocalNameSpace();
  return gScope.nameSpace;
}

BlockScope::BlockScope() : savedActions_(gBody.actions), savedNameSpace_(gScope.nameSpace) {
  PushLocalNameSpace();
}

// With the actions restored too, statements appended after the block no longer carry those that
// were added inside it.
BlockScope::~BlockScope() {
  gBody.actions = savedActions_;
  gScope.nameSpace = savedNameSpace_;
}

void CFunc_UpdateSourcePosition() {
  SourcePosition position = {gBody.positions.declaration.file, gBody.sourceOffset};
  gBody.sourceOffset = CPrep_ExtendSourcePosition(&position);
}

bool CFunc_SkipToken(TokenCode token, ErrorCode otherwise) {
  if (gToken.code != token) {
    CError_ErrorSkip(otherwise);
    return false;
  }
  CPrep_NextToken();
  return true;
}

// ---- Statements ----

Statement* CFunc_InsertStatement(StatementKind kind, Statement* after) {
  Statement* statement = functionPool.New<Statement>();
  statement->next = after->next;
  statement->kind = kind;
  statement->weight = after->weight;
  statement->sourceOffset = after->sourceOffset;
  statement->actions = after->actions;
  // `gBody.tail` stays where it is. To add behind the tail, use CFunc_AppendStatement, which moves
  // it.
  return after->next = statement;
}

Statement* CFunc_InsertExpression(ExprNode* expr, Statement* after) {
  Statement* statement = CFunc_InsertStatement(StatementKind::Expression, after);
  statement->expr = expr;
  return statement;
}

Statement* CFunc_InsertLabel(CodeLabel* label, Statement* after) {
  return Define(label, CFunc_InsertStatement(StatementKind::Label, after));
}

Statement* CFunc_InsertJump(StatementKind kind, CodeLabel* target, ExprNode* condition,
                            Statement* after) {
  Statement* statement = CFunc_InsertStatement(kind, after);
  statement->label = target;
  statement->expr = condition;
  return statement;
}

Statement* CFunc_DuplicateStatement(Statement* statement) {
  // The copy is made while `next` still points to the follower and so takes that link over; only
  // then does the original point to the copy.
  return statement->next = functionPool.Copy(*statement);
}

// Cuts one statement in two. The original becomes a plain evaluation of `first`, and the copy
// behind it keeps the old kind, flags and label, with `rest` as its expression.
Statement* CFunc_SplitStatement(Statement* statement, ExprNode* first, ExprNode* rest) {
  Statement* second = CFunc_DuplicateStatement(statement);
  second->expr = rest;
  statement->kind = StatementKind::Expression;
  statement->flags = 0;
  statement->expr = first;
  statement->label = nullptr;
  return second;
}

Statement* CFunc_AppendStatement(StatementKind kind) {
  Statement* statement = CFunc_InsertStatement(kind, gBody.tail);
  statement->weight = uint16_t(gBody.loopWeight);
  statement->sourceOffset = gBody.sourceOffset;
  statement->actions = gBody.actions;
  return gBody.tail = statement;
}

Statement* CFunc_AppendExpression(ExprNode* expr) {
  CFunc_AppendStatement(StatementKind::Expression)->expr = expr;
  return gBody.tail;
}

Statement* CFunc_AppendLabel(CodeLabel* label) {
  return Define(label, CFunc_AppendStatement(StatementKind::Label));
}

Statement* CFunc_AppendJump(StatementKind kind, CodeLabel* target, ExprNode* condition) {
  CFunc_AppendStatement(kind)->label = target;
  gBody.tail->expr = condition;
  return gBody.tail;
}

void CFunc_EnterLoop() {
  int32_t& weight = gBody.loopWeight;
  if (weight < kLoopWeightStep)
    weight *= kLoopWeightFactor;
  else
    weight += weight < kLoopWeightLastStep ? kLoopWeightStep : 1;
}

// Undoes one CFunc_EnterLoop, so the bounds that are exclusive there are inclusive here: 4096 goes
// back to 512, 0x2000 to 4096, and 0xF001 to 0xF000.
void CFunc_ExitLoop() {
  int32_t& weight = gBody.loopWeight;
  if (weight <= kLoopWeightStep)
    weight = std::max(weight / kLoopWeightFactor, 1);
  else
    weight -= weight <= kLoopWeightLastStep ? kLoopWeightStep : 1;
}

// ---- Labels ----

CodeLabel* CFunc_NewLabel() {
  CodeLabel* label = functionPool.New<CodeLabel>();
  label->number = CParser_NewPrecompId();
  return label;
}

CodeLabel* CFunc_FindLabel() {
  // An empty list means that there are no buckets to look into yet. Names are compared by pointer.
  SourceLabel* entry = gBody.labels ? LabelBucket(gToken.name) : nullptr;
  while (entry && entry->label->sourceName != gToken.name) entry = entry->nextInBucket;
  return entry ? entry->label : nullptr;
}

// Serves a `goto` and the label itself alike, whichever is read first. It takes the name from the
// current token, so call it before moving on.
CodeLabel* CFunc_GetSourceLabel() {
  if (CodeLabel* known = CFunc_FindLabel()) return known;
  if (!gBody.labels) gBody.labelBuckets = functionPool.NewArray<SourceLabel*>(kLabelBuckets);
  CodeLabel* label = CFunc_NewLabel();
  label->sourceName = gToken.name;
  SourceLabel*& bucket = LabelBucket(gToken.name);
  // The entry goes to the front of both chains, and takes over their old heads before these are
  // overwritten.
  gBody.labels = bucket = functionPool.Copy(SourceLabel{gBody.labels, bucket, label});
  return label;
}

// Has to wait for the end of the body, because a `goto` may precede its label.
void CFunc_CheckLabels() {
  for (const SourceLabel* entry = gBody.labels; entry; entry = entry->next)
    if (!entry->label->statement) CError_Error(ErrorCode::UndefinedLabel, entry->label->sourceName);
}

// ---- Variables ----

void CFunc_SetupLocalObject(ObjectRecord* object) {
  VarInfo* info = object->varInfo = BackEnd_NewVarInfo();
  info->owner = gScope.function;
  if (object->storage == StorageClass::Register)
    info->useWeight = gOptions.optimize_for_size ? kRegisterUseWeightForSize : kRegisterUseWeight;
  if (CParser_IsVolatileObject(object)) info->addressTaken = true;
}

void CFunc_AddLocal(ObjectRecord* object) {
  gBody.locals = functionPool.Copy(VariableList{gBody.locals, object});
}

// The object is not in `gBody.locals` until CFunc_AddLocal puts it there, as CFunc_NewTempObject
// does.
ObjectRecord* CFunc_NewVariable(NameEntry* name, TypeRecord* type, Qualifiers qualifiers,
                                StorageClass storage) {
  ObjectRecord* object = CParser_NewTemporaryObject(nullptr, false);
  object->name = name;
  object->type = type;
  object->qualifiers = qualifiers;
  object->storage = storage;
  CFunc_SetupLocalObject(object);
  return object;
}

ObjectRecord* CFunc_NewTempObject(TypeRecord* type) {
  ObjectRecord* object = CFunc_NewVariable(CParser_GetUniqueName(), type);
  CFunc_AddLocal(object);
  return object;
}

ExprNode* CFunc_MakeTempObjectRef(TypeRecord* type) {
  ExprNode* address = CExpr_NewTempNode(type, false);
  // CFunc_EmitConditionalJump looks for this mark before it splits a condition into several tests.
  address->temp.needsDestruction = CClass_DestructorOf(type);
  return address;
}

ExprNode* CFunc_MakeInitialization(ObjectRecord* object, ExprNode* value) {
  ExprNode* address = CExpr_NewObjectRefNode(object, true);
  // An initialization has to store into const objects too, so the address must not carry the const
  // mark.
  address->flags &= ~kExprConst;
  return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(address, object->type), value);
}

// Tells whether the first argument is the address of the object that the call builds, as for a
// constructor or a function that returns its struct through memory. A call without arguments has
// no such address.
bool CFunc_BuildsFirstArgument(const ExprNode* call) {
  const FunctionType* type = call->call.functionType;
  return call->call.arguments &&
         ((type->flags & kFuncConstructor) || CMachine_IsStructReturn(type));
}
