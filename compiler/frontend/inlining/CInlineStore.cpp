// Copies a finished body into an InlineFunction, and notes on the way how it uses its arguments:
// one that is only read can later be replaced by the caller's expression.
#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/inlining/TreeCopier.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Fails if the result is returned as a struct and has a destructor, or if an argument is
// undeclared or has a destructor.
bool HasExpandableSignature(const FunctionType* type) {
  if (CMachine_IsStructReturn(type) && CClass_DestructorOf(type->returnType)) return false;
  for (const FunctionArgument* argument = type->args; argument; argument = argument->next)
    if (!IsDeclaredArgument(argument) || CClass_DestructorOf(argument->type)) return false;
  return true;
}

// Assembly may leave the result in its register and return without a value, which only a call
// receives.
bool MayReturnInRegister(const FunctionType* type, const Statement* statement) {
  // The void test is part of the loop condition, so a void function gives false without a look at
  // its statements.
  for (; statement && !IsVoid(type->returnType); statement = statement->next) {
    if (statement->kind == StatementKind::Return && !statement->expr) return true;
  }
  return false;
}

// Whether a read of this type yields the whole value of the variable.
bool ReadsWhole(const TypeRecord* read, const TypeRecord* variable) {
  // Identical types qualify at once. Otherwise size and kind must match, so a two-byte read of a
  // four-byte variable fails, and floating and class types never qualify without identity.
  return read == variable || (read->size == variable->size && read->kind == variable->kind &&
                              !IsFloating(read) && !IsStructOrClass(read));
}

template <typename Record>
Record* ToPermanentArray(const std::vector<Record>& records) {
  // The vectors die with the storer, so what the record keeps is copied to the permanent pool.
  Record* array = permanentPool.NewArray<Record>(records.size());
  for (size_t i = 0; i < records.size(); ++i) array[i] = records[i];
  return array;
}

// Turns a body linked by pointers into arrays linked by indexes. Variables, labels and exception
// actions are looked up in maps that grow during the copy, so a storer serves one record and one
// call of Store.
class BodyStorer : TreeCopier, AsmStoreNames {
 public:
  explicit BodyStorer(InlineFunction& record) : TreeCopier(permanentPool), record_(record) {}

  void Store(const Statement* first) {
    // Arguments must come before locals: both share one numbering, and CopyVariable tells them
    // apart by comparing the index with argCount.
    record_.args = StoreVariables(gBody.arguments, record_.argCount, true);
    record_.locals = StoreVariables(gBody.locals, record_.localCount, false);
    for (const Statement* statement = first; statement; statement = statement->next) {
      // Labels are numbered in a pass of their own, because a jump may lead forward to a statement
      // not yet copied. The index is the label's position in the list: a label that is the third
      // statement gets 2.
      if (statement->kind == StatementKind::Label)
        labelIndexes_[statement->label] = record_.statementCount;
      ++record_.statementCount;
    }
    record_.statements = permanentPool.NewArray<InlineStatement>(record_.statementCount);
    InlineStatement* stored = record_.statements;
    for (const Statement* statement = first; statement; statement = statement->next)
      *stored++ = StoreStatement(*statement);
    // Actions are gathered while statements are copied, so their array can be made only now.
    record_.actions = ToPermanentArray(actions_);
    record_.actionCount = int32_t(actions_.size());
  }

 private:
  InlineVar* StoreVariables(const VariableList* list, int32_t& count, bool areArguments) {
    std::vector<InlineVar> variables;
    for (; list; list = list->next) {
      const ObjectRecord* object = list->object;
      if (object->dataKind != DataKind::Local) continue;
      // The index is the map's size before insertion. With two arguments and three locals, the
      // locals get 2, 3 and 4. Skipped objects take no number, which keeps the map in step with
      // the arrays.
      variableIndexes_.emplace(object, int32_t(variableIndexes_.size()));
      // An argument starts as never written unless it is volatile; a local starts with that flag
      // off.
      variables.push_back({object->name, object->type, object->qualifiers, object->storage, false,
                           areArguments && !CParser_IsVolatileObject(object)});
    }
    count = int32_t(variables.size());
    return ToPermanentArray(variables);
  }

  template <typename Key>
  static int32_t IndexIn(const std::unordered_map<const Key*, int32_t>& indexes, const Key* key) {
    auto found = indexes.find(key);
    // A variable or label that was not numbered beforehand is an internal error.
    CError_Assert(found != indexes.end());
    return found->second;
  }

  // Notes a use of the variable and returns its index.
  int32_t Use(const ObjectRecord* object, bool onlyRead) {
    const int32_t index = IndexIn(variableIndexes_, object);
    InlineVar& variable = record_.Variable(index);
    variable.used = true;
    // The flag can only go from true to false, so one write anywhere in the body outweighs any
    // number of reads, in whatever order they are met.
    variable.neverWritten &= onlyRead;
    return index;
  }

  InlineStatement StoreStatement(const Statement& statement) {
    // Label and switch start out empty and are filled in below just for the kinds of statement
    // that have them.
    InlineStatement stored = {statement.kind,
                              statement.flags,
                              statement.weight,
                              statement.sourceOffset,
                              StoreActions(statement.actions),
                              kNoIndex,
                              nullptr,
                              nullptr};
    if (statement.HasExpression()) stored.expr = Copy(statement.expr);
    if (statement.kind == StatementKind::Goto || statement.IsConditionalJump())
      stored.label = IndexIn(labelIndexes_, statement.label);
    if (statement.kind == StatementKind::Switch)
      stored.switchInfo = StoreSwitch(*statement.switchInfo);
    return stored;
  }

  InlineSwitch* StoreSwitch(const SwitchInfo& info) {
    std::vector<InlineCase> cases;
    for (const SwitchCase* entry = info.cases; entry; entry = entry->next)
      cases.push_back({IndexIn(labelIndexes_, entry->label), entry->value});
    // The default label is looked up unconditionally, so a switch must have one among the numbered
    // labels.
    return permanentPool.Copy(InlineSwitch{info.type, IndexIn(labelIndexes_, info.defaultLabel),
                                           int32_t(cases.size()), ToPermanentArray(cases)});
  }

  int32_t StoreActions(const ExceptionAction* action) {
    if (!action) return kNoIndex;
    // Statements can share actions or the tail of a chain, and a shared action is stored once. If
    // one statement has A followed by B and the next has just B, B gets index 0 and A index 1, and
    // the second statement finds 0 again.
    if (auto found = actionIndexes_.find(action); found != actionIndexes_.end())
      return found->second;
    CError_CheckNesting();
    // The rest of the chain is stored first, so `next` refers to a lower index than the action's
    // own.
    InlineAction stored = {*action, StoreActions(action->next), kNoIndex, {}};
    if (action->handler) stored.handler = IndexIn(labelIndexes_, action->handler);
    // The copied action still points into the body being compiled. Those pointers are cleared, as
    // the indexes beside them take their place.
    stored.action.next = nullptr;
    stored.action.handler = nullptr;
    // Unwinding reads the variable itself, so no expression can stand in for it.
    int32_t* index = stored.variables;
    for (ObjectRecord** variable : stored.action.Variables()) {
      *index++ = *variable ? Use(*variable, false) : kNoIndex;
      *variable = nullptr;
    }
    actions_.push_back(stored);
    return actionIndexes_[action] = int32_t(actions_.size()) - 1;
  }

  static bool IsVariable(const ExprNode* e) {
    return e->kind == EOBJREF && e->object->dataKind == DataKind::Local;
  }

  ExprNode* CopyVariable(const ExprNode* reference, bool onlyRead) {
    const int32_t index = Use(reference->object, onlyRead);
    const bool isArgument = index < record_.argCount;
    ExprNode* copy = pool_.Copy(*reference);
    copy->kind = isArgument ? EARGOBJ : ELOCOBJ;
    copy->object = nullptr;
    // Locals count from zero again in the tree: with two arguments, common index 3 becomes local
    // 1.
    copy->index = isArgument ? index : index - record_.argCount;
    return copy;
  }

  // Assembly may do anything with a variable it names, so the use counts as a write.
  int32_t IndexOfVariable(ObjectRecord* variable) override { return Use(variable, false); }
  int32_t IndexOfLabel(CodeLabel* label) override { return IndexIn(labelIndexes_, label); }

  ExprNode* Copy(const ExprNode* e) override {
    // A bare reference stands for the variable's address, through which it could be changed, so it
    // counts as a write. A read has an EINDIRECT on top, which the next test catches before the
    // reference is reached.
    if (IsVariable(e)) return CopyVariable(e, false);
    if (e->kind == EINDIRECT && IsVariable(e->operand)) {
      ExprNode* copy = pool_.Copy(*e);
      copy->operand = CopyVariable(e->operand, ReadsWhole(e->type, e->operand->object->type));
      return copy;
    }
    // The target of `x = 5` is also an EINDIRECT over a variable and would pass for a read when
    // the operands are copied. The write is therefore noted here.
    if ((IsIncDecKind(e->kind) || IsAssignmentKind(e->kind)) && e->left->kind == EINDIRECT &&
        IsVariable(e->left->operand))
      Use(e->left->operand->object, false);
    ExprNode* copy = TreeCopier::Copy(e);
    if (e->kind == ELABEL) {
      copy->label = nullptr;
      copy->index = IndexIn(labelIndexes_, e->label);
    } else if (e->kind == EINSTRUCTION) {
      copy->storedAsm = BackEnd_CopyAsmStatement(e, *this);
      // Whether assembly is tied to the frame is known only after copying. This overrides the kind
      // chosen by CInline_Classify, which must therefore be set before Store runs.
      if (copy->storedAsm->isTiedToFrame) record_.inlineKind = InlineKind::NotExpandable;
    }
    return copy;
  }

  InlineFunction& record_;
  std::unordered_map<const ObjectRecord*, int32_t> variableIndexes_;
  std::unordered_map<const CodeLabel*, int32_t> labelIndexes_;
  std::unordered_map<const ExceptionAction*, int32_t> actionIndexes_;
  std::vector<InlineAction> actions_;
};

}  // namespace

bool CInline_ContainsAssembly(const Statement* statement) {
  // Only the root of a statement's expression is examined, not its operands.
  for (; statement; statement = statement->next) {
    if (statement->HasExpression() && statement->expr->kind == EINSTRUCTION) return true;
  }
  return false;
}

// Picks the least demanding form of expansion. Plain expressions with at most a final return, such
// as `a(); return b;`, can become one expression; a jump, an early return or an exception action
// calls for statements.
InlineKind CInline_Classify(ObjectRecord* function, const Statement* first) {
  const FunctionType* type = function->Function();
  // An asm function makes its own frame.
  if (!HasExpandableSignature(type) || (function->qualifiers & kQualAsm))
    return InlineKind::NotExpandable;
  // Expanded in front of a statement, assembly meets no temporary of the caller in a register.
  if (CInline_ContainsAssembly(first))
    return MayReturnInRegister(type, first) ? InlineKind::NotExpandable : InlineKind::Statements;
  for (const Statement* statement = first; statement; statement = statement->next) {
    // A final return without a value counts only in a void function, since otherwise the
    // expression would have no result.
    const bool isFinalReturn = statement->kind == StatementKind::Return && !statement->next &&
                               (statement->expr || IsVoid(type->returnType));
    if (statement->actions || (statement->kind != StatementKind::Expression && !isFinalReturn))
      return InlineKind::Statements;
  }
  return InlineKind::Expression;
}

void CInline_StoreFunction(Statement* head, ObjectRecord* function, bool mustGenerate,
                           bool oldStyle) {
  InlineFunction* record = permanentPool.New<InlineFunction>();
  // The list starts with a head that is not part of the body, so classifying and storing begin at
  // the statement after it.
  record->inlineKind = CInline_Classify(function, head->next);
  record->oldStyle = oldStyle;
  if (gOptions.sym) record->positions = gBody.positions;
  BodyStorer(*record).Store(head->next);
  // The hidden result pointer is the value of an expanded call.
  if (CMachine_IsStructReturn(function->Function())) record->args[0].used = true;
  function->inlineFunction = record;
  CInline_NoteStoredBodies();

  // A reference met before the body was stored left nothing but kUseNeeded, because MarkFunction
  // passes over functions without a record. Such a function is dealt with here.
  if (mustGenerate || (function->useFlags & kUseNeeded)) {
    // Set first, so that later references, including the function's own recursive calls, don't put
    // it in the queue a second time.
    record->queued = true;
    if (gContext.precompiling)
      CPrec_RecordFunction(function);
    else
      CFunc_EmitFunction(head, function, oldStyle);
  }
}
