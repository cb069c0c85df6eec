// Flattens statements and their expression trees into the linear code.
//
// At -O0, with no dump open, on a target that reads positions, the linear code of an expression
// would only be rebuilt into the same tree: each node would take over its own record, with the
// position, swap flag and cost that its linear node decided. So the tree is annotated in place
// instead, in one walk in the order of evaluation that does what linearizing and the rebuild would
// do at each node, and only the statements that are no expressions keep linear nodes, the skeleton
// that the flow graph is made of.

#include <algorithm>
#include <array>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroOrder.h"
#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroVars.h"

IroFunction gIro;

namespace {

using enum LinearKind;

LinearNode* IrOptimizer_LinearizeExpression(ExprNode* e);

// Whether the function has handlers. Their labels can come after the calls that throw to them, so
// the first call that asks looks for them among the statements that are left.
bool HasHandlers() {
  if (!std::exchange(gIro.handlersSought, true)) {
    for (const Statement* statement = gIro.linearizing; statement && !gIro.hasHandlers;
         statement = statement->next) {
      gIro.hasHandlers =
          statement->kind == StatementKind::Label && (statement->flags & kStatementExternalEntry);
    }
  }
  return gIro.hasHandlers;
}

// Appending makes most nodes, so it is kept one straight run of code in each place that appends.
[[gnu::always_inline]] inline LinearNode* NewNode(LinearKind kind, LinearNode* left,
                                                  LinearNode* right) {
  LinearNode* node = optimizerPool.New<LinearNode>();
  node->kind = kind;
  node->index = gIro.nodeCount++;
  node->left = left;
  node->right = right;
  if (left) left->consumer = node;
  if (right) right->consumer = node;
  return node;
}

[[gnu::always_inline]] inline LinearNode* IrOptimizer_AppendLinearNode(
    LinearKind kind, LinearNode* left = nullptr, LinearNode* right = nullptr) {
  LinearNode* node = NewNode(kind, left, right);
  node->statement = gIro.linearizing;
  node->previous = gIro.tail;
  (gIro.tail ? gIro.tail->next : gIro.head) = node;
  if (gIro.buildsWhileLinearizing)
    IroFlowgraph_PlaceNode(node, node->IsCall() && node->statement->actions && HasHandlers());
  return gIro.tail = node;
}

LinearNode* LinearizeLeaf(ExprNode* e) {
  if (e->kind == EINSTRUCTION) gIro.hasAssembly = true;
  LinearNode* node = IrOptimizer_AppendLinearNode(Operand);
  node->expr = e;
  if (gIro.buildsWhileLinearizing && e->kind == EOBJREF) node->var = IroVars_EnterObject(e->object);
  return node;
}

LinearNode* LinearizeUnary(ExprNode* e) {
  if (e->kind == EINDIRECT && e->operand->kind == EADD) IroTarget_ReassociateAddress(e->operand);
  return IrOptimizer_AppendLinearNode(Unary, IrOptimizer_LinearizeExpression(e->operand));
}

LinearNode* LinearizeBinary(ExprNode* e) {
  const bool hasFixedOrder =
      kOptimizerTarget.followsLinearOrder && (e->kind == ELESSEQU || e->kind == EGREATEREQU);
  const bool rightFirst = hasFixedOrder ? e->kind == EGREATEREQU : IroOrder_IsRightFirst(e);
  LinearNode* first = IrOptimizer_LinearizeExpression(rightFirst ? e->right : e->left);
  LinearNode* second = IrOptimizer_LinearizeExpression(rightFirst ? e->left : e->right);
  if (rightFirst) std::swap(first, second);
  LinearNode* node = IrOptimizer_AppendLinearNode(Binary, first, second);
  node->rightFirst = rightFirst;
  return node;
}

// The libraries have several spellings, such as __setjmp and sigsetjmp.
bool IsSetjmp(const ExprNode* callee) {
  return callee->kind == EOBJREF && callee->object->name &&
         callee->object->name->Text().ends_with("setjmp");
}

LinearNode* LinearizeCall(ExprNode* e) {
  size_t count = 0;
  for (const ExprList* cell = e->call.arguments; cell; cell = cell->next) ++count;
  const std::span arguments(optimizerPool.NewArray<LinearNode*>(count), count);
  IroOrder_ForEachArgument(e, [&](ExprNode* argument, int32_t position) {
    arguments[position] = IrOptimizer_LinearizeExpression(argument);
  });
  LinearNode* node =
      IrOptimizer_AppendLinearNode(Funccall, IrOptimizer_LinearizeExpression(e->call.callee));
  node->call = optimizerPool.Copy(LinearCall{arguments, e->call.functionType});
  for (LinearNode* argument : arguments) argument->consumer = node;
  gIro.callsSetjmp |= IsSetjmp(e->call.callee);
  return node;
}

LinearNode* Describe(LinearNode* node, const ExprNode* e) {
  node->op = e->kind;
  node->type = e->type;
  node->exprFlags = e->flags;
  return node;
}

// The node that each kind of expression becomes, and Nop for those that linear code can't hold.
constexpr auto kNodeKinds = [] {
  std::array<LinearKind, kExprKindCount> kinds{};
  for (int i = 0; i < kExprKindCount; ++i) {
    const auto kind = static_cast<ExprKind>(i);
    const bool isLeaf =
        IsKindBetween(kind, EINTCONST, ESTRINGCONST) || kind == EOBJREF || kind == EINSTRUCTION;
    kinds[i] = IsUnaryKind(kind)                  ? Unary
               : IsKindBetween(kind, EMUL, EBSET) ? Binary
               : IsCallKind(kind)                 ? Funccall
               : isLeaf                           ? Operand
                                                  : Nop;
  }
  return kinds;
}();

LinearKind NodeKindOf(const ExprNode* e) { return kNodeKinds[static_cast<size_t>(e->kind)]; }

// Kept out of line, so that a leaf's way through IrOptimizer_LinearizeExpression saves no
// registers.
[[gnu::noinline]] LinearNode* LinearizeOperator(ExprNode* e) {
  CError_CheckNesting();
  const LinearKind kind = NodeKindOf(e);
  CError_Assert(kind != Nop);
  LinearNode* node = kind == Unary    ? LinearizeUnary(e)
                     : kind == Binary ? LinearizeBinary(e)
                                      : LinearizeCall(e);
  return Describe(node, e);
}

// The value of a variable, the commonest operator, needs no recursion.
[[gnu::noinline]] LinearNode* LinearizeObjectValue(ExprNode* e) {
  LinearNode* node =
      IrOptimizer_AppendLinearNode(Unary, Describe(LinearizeLeaf(e->operand), e->operand));
  return Describe(node, e);
}

// Most nodes are leaves, which are made without the frame that an operator's recursion needs.
LinearNode* IrOptimizer_LinearizeExpression(ExprNode* e) {
  if (NodeKindOf(e) == Operand) return Describe(LinearizeLeaf(e), e);
  return IsObjectValue(e) ? LinearizeObjectValue(e) : LinearizeOperator(e);
}

// Trees annotated in place

// Where a node stands in an address, for the weights of the variables that it is made of.
enum class AddressRole : uint8_t {
  None,
  Whole,  // the address of an access, or a term of a sum that is one
  Part,   // an index, or a term that is no sum: a variable's value here counts once more
};

// A node on the way from the statement's root to the one being annotated: what a linear node
// would know as its consumer, and the consumer's consumer.
struct Ancestor {
  const ExprNode* node;  // null above the root
  const Ancestor* up;
  bool isLeft;         // the node is the left operand of `up`, a unary node's operand, or a callee
  bool isAddressPart;  // the value of a variable that an address is made of
};

constexpr Ancestor kAboveRoot = {};

ExprNode* AnnotateOperator(ExprNode* e, const Ancestor& up, bool isLeft, AddressRole role);
ExprNode* AnnotateObjectValue(ExprNode* e, const Ancestor& up, bool isLeft, AddressRole role);
ExprNode* Annotate(ExprNode* e, const Ancestor& up, bool isLeft, AddressRole role);

[[gnu::noinline]] int32_t AppendNodeAt(LinearKind kind) {
  return static_cast<int32_t>(IrOptimizer_AppendLinearNode(kind)->index);
}

// The position of the node that linearizing would append next. It joins the open block: only a node
// that opens one is made, and it stands for the nodes of expressions that join the block after it,
// which fall through and jump nowhere, as it does.
[[gnu::always_inline]] inline int32_t NextPosition(LinearKind kind) {
  if (!gIro.openBlock) [[unlikely]]
    return AppendNodeAt(kind);
  return static_cast<int32_t>(gIro.nodeCount++);
}

// Whether the access, a node on the way, is the target of an assignment, or loads.
bool IsAssigned(const Ancestor& access) {
  const ExprNode* consumer = access.up->node;
  if (!consumer || !access.isLeft) return false;
  const ExprKind kind = consumer->kind;
  return IsIncDecKind(kind) || IsAssignmentKind(kind) || kind == EBCLR || kind == EBSET;
}
bool IsRead(const Ancestor& access) {
  const ExprNode* consumer = access.up->node;
  return !consumer || !access.isLeft || consumer->kind != EASS;
}

// Whether a direct access reads the variable's bits as they are declared, and not as volatile. The
// answer depends on the access's type and flags alone, so the last plain pair is remembered.
[[gnu::noinline]] bool FindPlainAccess(const ExprNode* access, const ObjectRecord* object,
                                       IroVar* var) {
  if (IroUtil_Reinterprets(access->type, object->type)) return false;
  // The flag on an access of a pointer may speak of the pointer's target.
  const bool isDeclaredVolatile = var ? var->declaredVolatile : CParser_IsVolatileObject(object);
  const bool isVolatile =
      CParser_IsVolatileType(access->type, access->flags) ||
      (IsPointer(object->type) ? isDeclaredVolatile
                               : (access->flags & kExprVolatile) || isDeclaredVolatile);
  if (isVolatile) return false;
  if (var) {
    var->plainAccessType = access->type;
    var->plainAccessFlags = access->flags;
  }
  return true;
}
bool IsPlainAccess(const ExprNode* access, const ObjectRecord* object, IroVar* var) {
  if (var && access->type == var->plainAccessType && access->flags == var->plainAccessFlags)
    return true;
  return FindPlainAccess(access, object, var);
}

// Counts a use of a local into its record, as the rebuild would.
void WeighUse(const ExprNode* reference, IroVar* var, const ExprNode* access, bool isDirect,
              int32_t weight) {
  const ObjectRecord* object = reference->object;
  CError_Assert(var || object->dataKind != DataKind::Alias);
  VarInfo* info = var                                   ? var->localInfo
                  : object->dataKind == DataKind::Local ? object->varInfo
                                                        : nullptr;
  if (!info) return;
  info->used = true;
  info->useWeight += weight;
  if (!info->addressTaken) info->addressTaken = !isDirect || !IsPlainAccess(access, object, var);
}

bool IsObjectPlusOffset(const ExprNode* e) {
  return e->kind == EADD && e->left->kind == EOBJREF && e->right->kind == EINTCONST;
}

// Whether a direct access at the offset reads known bytes within the variable. Variables at fixed
// addresses may overlap anything.
bool Covers(const IroVar* var, const ExprNode* access, int32_t offset) {
  return var->object->dataKind != DataKind::Absolute && offset >= 0 &&
         offset <= var->object->type->size - access->type->size;
}

// Whether the reference, which is no direct access's operand, is the address of one at an offset
// within the variable that reads it.
bool IsReadAtOffset(const Ancestor& up, const IroVar* var) {
  if (!up.node || !IsObjectPlusOffset(up.node)) return false;
  const ExprNode* access = up.up->node;
  return access && access->kind == EINDIRECT &&
         Covers(var, access, up.node->right->intValue.SignedLow()) && IsRead(*up.up);
}

// A reference enters its object, weighs its use, and lists that of a local for the warning, which
// counts any use but a read by a direct access as an assignment. Before the passes that find
// loops, every block lies at depth 0, where a use weighs 1; one that is read and assigned at once,
// or that an address is made of, counts twice.
[[gnu::noinline]] void NoteReference(const ExprNode* e, const Ancestor& up) {
  IroVar* var = IroVars_EnterObject(e->object);
  const ExprNode* access = up.node;
  const bool isDirect = access && access->kind == EINDIRECT;
  const bool isRead = !isDirect || IsRead(up);
  const bool isUpdate = isDirect && isRead && IsAssigned(up);
  WeighUse(e, var, access, isDirect, (isUpdate ? 2 : 1) * (up.isAddressPart ? 2 : 1));
  if (!gBody.locals || !var || var->isGlobal) return;
  const bool reads = isDirect ? isRead && Covers(var, access, 0) : IsReadAtOffset(up, var);
  gIro.localUses.push_back({gIro.openBlock, var->index, reads});
}

// A leaf keeps its record and its cost.
[[gnu::always_inline]] inline ExprNode* AnnotateLeaf(ExprNode* e, const Ancestor& up) {
  if (e->kind == EINSTRUCTION) gIro.hasAssembly = true;
  const int32_t position = NextPosition(Operand);
  if (e->kind == EOBJREF) NoteReference(e, up);
  e->flags &= ~kExprSwapped;
  e->position = position;
  return e;
}

// An operator's record is cleared but for its kind, type, flags and operands, as a new one would
// be.
void FinishOperator(ExprNode* e, int32_t position, uint8_t cost, bool rightFirst) {
  e->cost = cost;
  e->flags = (e->flags & ~kExprSwapped) | (rightFirst ? kExprSwapped : 0);
  e->valueDiscarded = e->containsCall = e->hasSideEffects = false;
  e->memberIsList = e->memberIsQualified = e->memberAddressTaken = e->memberIsAmbiguous = false;
  e->position = position;
  e->precompId = 0;
}

ExprNode* AnnotateUnary(ExprNode* e, const Ancestor& up, bool isLeft) {
  ExprNode* operand = e->operand;
  AddressRole operandRole = AddressRole::None;
  if (e->kind == EINDIRECT && NodeKindOf(operand) != Operand) {
    if (operand->kind == EADD) IroTarget_ReassociateAddress(operand);
    operandRole = AddressRole::Whole;
  }
  const Ancestor self = {e, &up, isLeft, false};
  e->operand = Annotate(operand, self, true, operandRole);
  FinishOperator(e, NextPosition(Unary), std::max<uint8_t>(e->operand->cost, 1), false);
  e->right = nullptr;
  return e;
}

ExprNode* AnnotateBinary(ExprNode* e, const Ancestor& up, bool isLeft, AddressRole role) {
  const bool hasFixedOrder = e->kind == ELESSEQU || e->kind == EGREATEREQU;
  const bool rightFirst = hasFixedOrder ? e->kind == EGREATEREQU : IroOrder_IsRightFirst(e);
  AddressRole leftRole = AddressRole::None, rightRole = AddressRole::None;
  if (role == AddressRole::Whole && e->kind == EADD)
    leftRole = rightRole = AddressRole::Whole;
  else if (role == AddressRole::Whole && IrOptimizer_IsScaledIndex(e))
    leftRole = AddressRole::Part;
  const Ancestor self = {e, &up, isLeft, false};
  if (rightFirst) e->right = Annotate(e->right, self, false, rightRole);
  e->left = Annotate(e->left, self, true, leftRole);
  if (!rightFirst) e->right = Annotate(e->right, self, false, rightRole);
  FinishOperator(e, NextPosition(Binary), IrOptimizer_BinaryCost(e), rightFirst);
  return e;
}

// A call gets a new record and new cells for its arguments. One whose statement has actions may
// throw to a handler, which ends its block, so it keeps its linear node.
ExprNode* AnnotateCall(ExprNode* e, const Ancestor& up, bool isLeft) {
  size_t count = 0;
  for (const ExprList* cell = e->call.arguments; cell; cell = cell->next) ++count;
  ExprList* cells = functionPool.NewArray<ExprList>(count);
  for (size_t i = 1; i < count; ++i) cells[i - 1].next = &cells[i];
  const Ancestor self = {e, &up, isLeft, false};
  IroOrder_ForEachArgument(e, [&](ExprNode* argument, int32_t position) {
    cells[position].expr = Annotate(argument, self, false, AddressRole::None);
  });
  ExprNode* callee = Annotate(e->call.callee, self, true, AddressRole::None);
  const bool mayThrow = gIro.linearizing->actions && HasHandlers();
  const int32_t position = mayThrow ? AppendNodeAt(Funccall) : NextPosition(Funccall);
  gIro.callsSetjmp |= IsSetjmp(e->call.callee);

  ExprNode* call = functionPool.New<ExprNode>();
  call->kind = e->kind;
  call->type = e->type;
  call->flags = e->flags & ~kExprSwapped;
  call->position = position;
  call->call = {callee, count ? cells : nullptr, e->call.functionType};
  call->cost = kMaxCost;
  return call;
}

[[gnu::noinline]] ExprNode* AnnotateOperator(ExprNode* e, const Ancestor& up, bool isLeft,
                                             AddressRole role) {
  CError_CheckNesting();
  const LinearKind kind = NodeKindOf(e);
  CError_Assert(kind != Nop);
  return kind == Unary    ? AnnotateUnary(e, up, isLeft)
         : kind == Binary ? AnnotateBinary(e, up, isLeft, role)
                          : AnnotateCall(e, up, isLeft);
}

// The value of a variable, the commonest operator, needs no recursion.
[[gnu::noinline]] ExprNode* AnnotateObjectValue(ExprNode* e, const Ancestor& up, bool isLeft,
                                                AddressRole role) {
  const Ancestor self = {e, &up, isLeft, role != AddressRole::None};
  AnnotateLeaf(e->operand, self);
  FinishOperator(e, NextPosition(Unary), std::max<uint8_t>(e->operand->cost, 1), false);
  e->right = nullptr;
  return e;
}

[[gnu::noinline]] ExprNode* AnnotateCopy(ExprNode* e, const Ancestor& up, bool isLeft,
                                         AddressRole role);

// The front end leaves every position 0, and one that is not has been annotated already: a tree
// that is reached twice becomes two, as linear code would. Most nodes are leaves, which are
// annotated without the frame that an operator's recursion needs.
[[gnu::always_inline]] inline ExprNode* Annotate(ExprNode* e, const Ancestor& up, bool isLeft,
                                                 AddressRole role) {
  if (e->position != 0) [[unlikely]]
    return AnnotateCopy(e, up, isLeft, role);
  if (NodeKindOf(e) == Operand) return AnnotateLeaf(e, up);
  return IsObjectValue(e) ? AnnotateObjectValue(e, up, isLeft, role)
                          : AnnotateOperator(e, up, isLeft, role);
}

ExprNode* AnnotateCopy(ExprNode* e, const Ancestor& up, bool isLeft, AddressRole role) {
  ExprNode* copy = functionPool.Copy(*e);
  copy->position = 0;
  return Annotate(copy, up, isLeft, role);
}

// Statements

// The node of a statement that is no expression, after that of its expression.
LinearNode* AppendStatementNode(const Statement* statement, LinearNode* value) {
  const StatementForm* form = kStatementFormIndex.ofStatement[static_cast<size_t>(statement->kind)];
  CError_Assert(form);
  LinearNode* node = IrOptimizer_AppendLinearNode(form->node, value);
  if (node->kind == Switch)
    node->switchInfo = statement->switchInfo;
  else if (node->kind == Label || node->kind == Goto || node->IsConditionalJump())
    node->label = statement->label;

  if (node->kind == Label) {
    node->label->linearNode = node;
    gIro.hasHandlers |= statement->flags & kStatementExternalEntry;
  }
  gIro.hasAssembly |= node->kind == Passthrough;
  return node;
}

// Returns the statement's root, if it has one.
LinearNode* LinearizeStatement(const Statement* statement) {
  LinearNode* value =
      statement->HasExpression() ? IrOptimizer_LinearizeExpression(statement->expr) : nullptr;
  if (statement->kind == StatementKind::Expression) return value;
  LinearNode* node = AppendStatementNode(statement, value);
  return node->kind == Nop ? nullptr : node;
}

// Returns whether the rebuild keeps the statement.
bool AnnotateStatement(Statement* statement) {
  if (statement->HasExpression())
    statement->expr = Annotate(statement->expr, kAboveRoot, false, AddressRole::None);
  if (statement->kind == StatementKind::Expression) return statement->expr;
  return AppendStatementNode(statement, nullptr)->kind != Nop;
}

// A statement that is kept takes the fields that a rebuilt one would have, while it is at hand:
// its weight at depth 0, no mark, and a label or switch only if its kind has one. It is linked
// after the statement kept before it; its own link still leads the walk of the old list.
void TakeOverStatement(Statement* statement) {
  using enum StatementKind;
  gIro.keptTail = gIro.keptTail->next = statement;
  const StatementKind kind = statement->kind;
  if (kind == Asm) return;
  statement->mark = false;
  statement->weight = 1;
  if (!statement->HasExpression()) statement->expr = nullptr;
  if (kind == Label) statement->label->statement = statement;
  const bool hasTarget =
      kind == Label || kind == Goto || kind == IfGoto || kind == IfNotGoto || kind == Switch;
  if (!hasTarget) statement->label = nullptr;
}

}  // namespace

LinearNode* IrOptimizer_NewLinearNode(LinearKind kind, LinearNode* left, LinearNode* right) {
  return NewNode(kind, left, right);
}

// A node's scan moves with it.
void IrOptimizer_RenumberNodes() {
  const bool hasScans = !gIro.scans.empty();
  std::vector<IroScan> scans;
  gIro.nodeCount = 0;
  for (LinearNode* node : AllNodes()) {
    if (hasScans) scans.push_back(IroScanOf(node));
    node->index = gIro.nodeCount++;
  }
  gIro.scans.assign(scans.begin(), scans.end());
}

void IrOptimizer_LinearizeFunction(Statement* head) {
  if (gIro.takesOverTrees) {
    gIro.keptHead = gIro.keptTail =
        functionPool.Copy(Statement{.kind = StatementKind::Nop, .weight = 1});
    // Room for the uses of most functions, so that the list seldom moves; the pool's pages are
    // touched only as it fills.
    constexpr size_t kLocalUsesAtFirst = 1024;
    if (gBody.locals) gIro.localUses.reserve(kLocalUsesAtFirst);
  }
  IrOptimizer_AppendLinearNode(Nop);
  for (Statement* statement = head->next; statement; statement = statement->next) {
    gIro.hasActions |= statement->actions != nullptr;
    gIro.linearizing = statement;
    if (gIro.takesOverTrees) {
      if (!AnnotateStatement(statement)) continue;
      if (statement->actions) gIro.actionChains.push_back(statement->actions);
      TakeOverStatement(statement);
      if (statement->HasExpression()) IroTarget_PrepareTakenTree(statement->expr);
      continue;
    }
    LinearNode* root = LinearizeStatement(statement);
    if (!gIro.buildsWhileLinearizing || !root) continue;
    gIro.roots.push_back(root);
    if (statement->actions) gIro.actionChains.push_back(statement->actions);
  }
  gIro.linearizing = nullptr;
  IrOptimizer_AppendLinearNode(End);
  gIro.blocksFormed = gIro.buildsWhileLinearizing;
}
