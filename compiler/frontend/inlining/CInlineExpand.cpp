// Replaces calls by copies of the stored bodies. Each pass expands one level of calls, so that the
// calls inside an expansion meet the stricter size limit of the next pass.
//
// A body of expressions goes where the call was. A body with control flow goes in front of the
// statement and leaves its result in a temporary, which is possible only where the call is sure to
// be evaluated.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/inlining/BodyInstance.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// Without an explicit depth: the most statements that are expanded in each pass.
constexpr int32_t kSmartStatementLimits[] = {INT32_MAX, 10, 7, 3};
constexpr size_t kMaxDeferredCalls = 16;

// The expansions that a call was copied through, innermost first.
struct Origin {
  const Origin* outer;
  const ObjectRecord* function;
};
using CallOrigins = std::unordered_map<const ExprNode*, const Origin*>;

const InlineFunction& RecordOf(const ExprNode* call) {
  return *call->call.callee->object->inlineFunction;
}

ExprNode* Join(ExprNode* first, ExprNode* second) {
  return first ? CExpr_NewCommaNode(first, second) : second;
}

bool ContainsControlFlow(ExprNode* e) {
  bool found = false;
  CExpr2_WalkExpression(e, [&](ExprNode*) { found = true; },
                        {ECOMMA, ECOND, ELAND, ELOR, ENULLCHECK});
  return found;
}

// The optimizer moves control flow in front of the statement, and the rest of the tree stays
// behind. An expanded call has to move as a whole, or another call could run in the middle of it.
ExprNode* KeepTogether(ExprNode* body) {
  ExprNode* top = body;
  while (top->kind == ELOGNOT || top->kind == ETYPCON) top = top->operand;
  bool movesWhole = false;
  ForEachOperand(top, [&](ExprNode* operand) { movesWhole |= IsSequenced(top, operand); });
  return movesWhole || !ContainsControlFlow(top) ? body : Join(CExpr_NewErrorNode(), body);
}

// A call through a declaration without a prototype may pass anything.
bool ArgumentsFit(const ExprList* arguments, const InlineFunction& record) {
  for (int32_t i = 0; i < record.argCount; ++i, arguments = arguments->next) {
    if (!arguments) return false;
    const TypeRecord* actual = arguments->expr->type;
    const TypeRecord* formal = record.args[i].type;
    if (IsFloating(actual) != IsFloating(formal)) return false;
    if (IsStructOrClass(actual) != IsStructOrClass(formal)) return false;
    if (IsStructOrClass(formal) && actual->size != formal->size) return false;
  }
  return !arguments;
}

// Whether copies of the argument, evaluated anywhere in the body, all have its value.
bool CanSubstitute(ExprNode* actual) {
  bool hasOwnString = false;
  if (gOptions.dont_reuse_strings)
    CExpr2_WalkExpression(actual, [&](ExprNode*) { hasOwnString = true; }, {ESTRINGCONST});
  return !hasOwnString && !CInline_HasSideEffects(actual);
}

// The EOBJREF that the address is sure to equal, or null.
ExprNode* CInline_FindResultObject(ExprNode* address) {
  while (address->kind == ECOMMA) address = address->right;
  if (IsCallKind(address->kind) && CFunc_BuildsFirstArgument(address))
    address = address->call.arguments->expr;
  return address->kind == EOBJREF ? address : nullptr;
}

// A called body may reach a local once its address has been used as a value.
void MarkEscapedLocals(ExprNode* e) {
  CError_CheckNesting();
  if (e->kind == EOBJREF && e->object->dataKind == DataKind::Local)
    e->object->useFlags |= kUseNeeded;
  if (!IsObjectValue(e)) ForEachOperand(e, MarkEscapedLocals);
}

// One call and the body that replaces it.
class Expansion : BodyInstance {
 public:
  Expansion(ExprNode* call, ExceptionAction* outerActions, CallOrigins* origins)
      : BodyInstance(RecordOf(call), outerActions),
        call_(call),
        record_(RecordOf(call)),
        origins_(origins) {
    if (origins) origin_ = functionPool.Copy(Origin{(*origins)[call], call->call.callee->object});
  }

  // The whole body as one expression.
  ExprNode* CInline_ExpandExpressionCall() {
    ExprNode* result = CInline_SetupArguments();
    for (int32_t i = 0; i < record_.statementCount; ++i) {
      const InlineStatement& stored = record_.statements[i];
      if (!stored.expr) continue;
      ExprNode* part = Copy(stored.expr);
      if (stored.kind == StatementKind::Return) part = Loaded(ResultValue(part));
      result = Join(result, part);
    }
    return result ? KeepTogether(CInline_FoldExpression(result)) : CExpr_NewErrorNode();
  }

  // Turns `statement` into the body, and returns the last new statement. With a label, returns jump
  // to it and leave their value in `result`, if that is given. Without one, the only return takes
  // the place of the statement.
  Statement* CInline_ExpandBody(Statement* statement, CodeLabel* end, ObjectRecord* result) {
    const Statement original = *statement;
    ExprNode* prologue = CInline_SetupArguments();
    statement->kind = prologue ? StatementKind::Expression : StatementKind::Nop;
    statement->expr = prologue ? CInline_FoldExpression(prologue) : nullptr;
    statement->label = nullptr;
    statement->flags = 0;

    Statement* last = statement;
    for (int32_t i = 0; i < record_.statementCount; ++i) {
      last = InsertStatement(i, last);
      last->flags &= kStatementExternalEntry;
      last->weight = uint16_t(std::min(original.weight + last->weight, int{UINT16_MAX}));
      last->sourceOffset = original.sourceOffset;
      const bool returns = last->kind == StatementKind::Return;
      if (last->expr)
        last->expr = CInline_FoldExpression(returns ? ResultValue(last->expr) : last->expr);
      if (returns && end) {
        last = ReplaceReturn(last, end, result);
      } else if (returns) {
        last->kind = original.kind;
        last->flags = original.flags;
        last->label = original.label;
      }
    }
    if (!end) return last;
    last = CFunc_InsertLabel(end, last);
    last->weight = original.weight;
    last->actions = original.actions;
    return last;
  }

 private:
  ExprNode* Copy(const ExprNode* e) override {
    ExprNode* copy = BodyInstance::Copy(e);
    if (origins_ && IsCallKind(copy->kind)) (*origins_)[copy] = origin_;
    return copy;
  }

  ObjectRecord* CInline_NewLocal(int32_t index) {
    ObjectRecord* local = NewVariable(index, CParser_GetUniqueName());
    if (!record_.Variable(index).neverWritten) local->useFlags |= kUseNeeded;
    CFunc_AddLocal(local);
    return local;
  }

  // Decides what stands for the argument; returns what must be evaluated before the body, or null.
  ExprNode* SetupArgument(int32_t index, ExprNode* actual) {
    const InlineVar& formal = record_.args[index];
    if (!formal.used) return CInline_HasSideEffects(actual) ? actual : nullptr;
    if (formal.neverWritten && CanSubstitute(actual)) {
      Substitute(index, CInline_Retype(actual, formal.type));
      return nullptr;
    }
    if (formal.neverWritten && IsReference(formal.type)) {
      if (ExprNode* object = CInline_FindResultObject(actual)) {
        Substitute(index, object);
        return actual;
      }
    }
    return CFunc_MakeInitialization(CInline_NewLocal(index), CInline_Retype(actual, formal.type));
  }

  // Binds all variables. The result evaluates the arguments from right to left, and may be null.
  ExprNode* CInline_SetupArguments() {
    for (int32_t i = 0; i < record_.localCount; ++i)
      if (record_.locals[i].used) CInline_NewLocal(record_.argCount + i);
    ExprNode* prologue = nullptr;
    int32_t index = 0;
    for (ExprList* actual = call_->call.arguments; actual; actual = actual->next) {
      if (ExprNode* part = SetupArgument(index++, actual->expr))
        prologue = prologue ? CExpr_NewCommaNode(part, prologue) : part;
    }
    return prologue;
  }

  // The value of the call, given that of a return.
  ExprNode* ResultValue(ExprNode* returned) {
    if (CMachine_IsStructReturn(call_->call.functionType)) return ArgumentValue(0, call_->type);
    return IsVoid(call_->type) ? returned : CInline_Retype(returned, call_->type);
  }

  // The call yielded a value, which later side effects could not change.
  static ExprNode* Loaded(ExprNode* value) {
    const bool isScalarRead = value->kind == EINDIRECT && !CExpr_IsBlockValueType(value->type);
    return isScalarRead ? CExpr_NewUnaryNode(value, EFORCELOAD) : value;
  }

  static Statement* ReplaceReturn(Statement* statement, CodeLabel* end, ObjectRecord* result) {
    statement->kind = statement->expr ? StatementKind::Expression : StatementKind::Nop;
    if (statement->expr && result)
      statement->expr = CFunc_MakeInitialization(result, statement->expr);
    return CFunc_InsertJump(StatementKind::Goto, end, nullptr, statement);
  }

  ExprNode* call_;
  const InlineFunction& record_;
  CallOrigins* origins_;
  const Origin* origin_ = nullptr;
};

// Whether the last statement returns a value, and no other returns.
// What an expansion may add to the frame: a variable for every argument and local.
int64_t VariableBytes(const InlineFunction& record) {
  int64_t bytes = 0;
  for (int32_t i = 0; i < record.argCount + record.localCount; ++i)
    bytes += record.Variable(i).type->size;
  return bytes;
}

bool ReturnsOnlyAtEnd(const InlineFunction& record) {
  for (int32_t i = 0; i < record.statementCount; ++i) {
    if (record.statements[i].kind == StatementKind::Return)
      return i == record.statementCount - 1 && record.statements[i].expr;
  }
  return false;
}

// A read whose value is dropped needs only its address.
ExprNode* DropDiscardedRead(ExprNode* e) {
  while (e->kind == EINDIRECT && !CParser_IsVolatileNode(e)) {
    e = IsBitfieldValue(e) ? e->operand->operand : e->operand;
    if (e->kind == EOBJREF) return CExpr_NewErrorNode();
  }
  return e;
}

// Splits the commas at the top of the statement, which brings more calls to the top.
void SimplifyStatement(Statement* statement) {
  for (;;) {
    if (statement->kind == StatementKind::Expression)
      statement->expr = DropDiscardedRead(statement->expr);
    if (statement->expr->kind != ECOMMA) return;
    CFunc_SplitStatement(statement, statement->expr->left, statement->expr->right);
  }
}

bool IsExpandable(const Statement* statement) {
  return statement->HasExpression() && statement->kind <= StatementKind::Return;
}

class FunctionExpander {
 public:
  explicit FunctionExpander(Statement* head) : head_(head) {}

  void Run() {
    const int passes = gOptions.inlineDepth == kInlineDepthSmart
                           ? int(std::size(kSmartStatementLimits))
                           : gOptions.inlineDepth;
    while (RunPass() && (++depth_ < passes || gOptions.always_inline))
      if (CPlugin_UserBrokeOff()) CError_UserBreak();
  }

 private:
  bool RunPass() {
    changed_ = false;
    for (Statement* statement = head_; statement; statement = statement->next) {
      if (IsExpandable(statement)) statement = CInline_ExpandStatement(statement);
    }
    return changed_;
  }

  bool IsInsideOwnExpansion(const ExprNode* call) {
    for (const Origin* origin = origins_[call]; origin; origin = origin->outer)
      if (origin->function == call->call.callee->object) return true;
    return false;
  }

  bool CInline_CanExpand(const ExprNode* e) {
    if (!IsCallKind(e->kind) || e->call.callee->kind != EOBJREF) return false;
    const ObjectRecord* function = e->call.callee->object;
    const InlineFunction* record = function->inlineFunction;
    if (!record || record->inlineKind == InlineKind::NotExpandable) return false;
    // A header stores the bodies of other functions too.
    if (!(function->qualifiers & kQualInline) && !(function->Function()->flags & kFuncAutoInline))
      return false;
    if (function->dataKind == DataKind::VirtualFunction &&
        !(e->call.callee->flags & kExprDirectCall))
      return false;
    // The function may have been cast to another type.
    if (!CParser_IsSameType(e->call.functionType->returnType, function->Function()->returnType) ||
        !ArgumentsFit(e->call.arguments, *record))
      return false;
    // The callee's variables join this function's, which must still fit in a frame.
    if (FrameBytes() + VariableBytes(*record) > kTarget.largestInlinedVariables) return false;
    if (gOptions.always_inline) return !IsInsideOwnExpansion(e);
    return gOptions.inlineDepth != kInlineDepthSmart ||
           record->statementCount <= kSmartStatementLimits[depth_];
  }

  // The bytes of the function's variables, with those that expansions have added.
  int64_t FrameBytes() {
    if (!std::exchange(frameKnown_, true)) {
      for (const VariableList* local = gBody.locals; local; local = local->next)
        frameBytes_ += local->object->type->size;
    }
    return frameBytes_;
  }

  Expansion Begin(ExprNode* call, ExceptionAction* outerActions) {
    if (!std::exchange(escapesKnown_, true)) {
      for (Statement* statement = head_; statement; statement = statement->next)
        if (statement->HasExpression()) MarkEscapedLocals(statement->expr);
    }
    changed_ = true;
    frameBytes_ = FrameBytes() + VariableBytes(RecordOf(call));
    return Expansion(call, outerActions, gOptions.always_inline ? &origins_ : nullptr);
  }

  // Returns the last statement that came of it.
  Statement* CInline_ExpandStatement(Statement* statement) {
    SimplifyStatement(statement);
    ExprNode* top = statement->expr;
    deferredCalls_.clear();
    expansionDone_ = false;
    if (!CInline_CanExpand(top)) {
      statement->expr = CInline_ExpandCallsInExpression(top, true);
    } else if (statement->kind == StatementKind::Expression) {
      return Begin(top, statement->actions)
          .CInline_ExpandBody(statement, CFunc_NewLabel(), nullptr);
    } else if (ReturnsOnlyAtEnd(RecordOf(top))) {
      return Begin(top, statement->actions).CInline_ExpandBody(statement, nullptr, nullptr);
    } else {
      ExpandOperands(top, true);
    }
    if (expansionDone_) statement->expr = CInline_FoldExpression(statement->expr);
    return CInline_ExpandDeferredCalls(statement);
  }

  void ExpandOperands(ExprNode* e, bool canDefer) {
    ForEachOperand(e, [&](ExprNode*& operand) {
      if (operand->kind == EINTCONST || IsObjectValue(operand)) return;  // as most are
      operand = CInline_ExpandCallsInExpression(operand, canDefer && !IsSequenced(e, operand));
    });
  }

  ExprNode* CInline_ExpandCallsInExpression(ExprNode* e, bool canDefer) {
    CError_CheckNesting();
    ExpandOperands(e, canDefer);
    return IsCallKind(e->kind) ? ExpandCall(e, canDefer) : e;
  }

  // Out of line, as most nodes are no call, so that the walk over them needs no large frame.
  [[gnu::noinline]] ExprNode* ExpandCall(ExprNode* e, bool canDefer) {
    if (!CInline_CanExpand(e)) return e;
    if (RecordOf(e).inlineKind == InlineKind::Expression) {
      expansionDone_ = true;
      return Begin(e, nullptr).CInline_ExpandExpressionCall();
    }
    if (canDefer && deferredCalls_.size() < kMaxDeferredCalls) deferredCalls_.push_back(e);
    return e;
  }

  Statement* CInline_ExpandDeferredCalls(Statement* statement) {
    for (ExprNode* call : deferredCalls_) {
      Expansion expansion = Begin(call, statement->actions);
      ObjectRecord* result = IsVoid(call->type) ? nullptr : CFunc_NewTempObject(call->type);
      Statement* rest = CFunc_DuplicateStatement(statement);
      expansion.CInline_ExpandBody(statement, CFunc_NewLabel(), result);
      *call = *(result ? CExpr_MakeObjectValue(result) : CExpr_NewErrorNode());
      statement = rest;
    }
    return statement;
  }

  Statement* head_;
  int depth_ = 0;
  bool changed_ = false;
  bool escapesKnown_ = false;
  bool frameKnown_ = false;
  int64_t frameBytes_ = 0;
  CallOrigins origins_;  // Kept only when no depth ends the passes.

  // Of the current statement.
  bool expansionDone_ = false;
  std::vector<ExprNode*> deferredCalls_;
};

// With `simplify`, each statement is first given what the expansion's first pass leaves of a body
// in which no call can be expanded, in the same walk, while its tree is at hand.
void MarkBodyObjects(Statement* head, bool simplify) {
  const ExceptionAction* marked = nullptr;
  for (Statement* statement = head; statement; statement = statement->next) {
    if (simplify && IsExpandable(statement)) SimplifyStatement(statement);
    if (statement->actions != marked) CException_MarkActionsUsed(marked = statement->actions);
    if (!statement->HasExpression()) continue;
    if (kTarget.notesStatementContents)
      CInline_MarkStatementObjects(statement);
    else
      CInline_MarkExpressionObjects(statement->expr, statement->kind != StatementKind::Expression);
  }
}

}  // namespace

void CInline_ExpandFunction(Statement* head) {
  // The callees may still be waiting to be parsed or instantiated. Most bodies find nothing to
  // wait for, and need not be set aside.
  if (CParser_HasDeferredWork()) {
    SuspendedBody suspended;
    CParser_RunDeferredWork(false);
  }
  const bool expands = !gOptions.dont_inline && gOptions.inlineDepth >= 0;
  // Most C units store no body, so their trees need no walk in search of calls.
  const bool searches = expands && CInline_HasStoredBodies();
  if (searches) FunctionExpander(head).Run();
  MarkBodyObjects(head, expands && !searches);
}
