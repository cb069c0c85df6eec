// Flattens statements and their expression trees into the linear code.

#include <algorithm>
#include <array>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroOrder.h"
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
  if (gIro.buildsWhileLinearizing && node->kind != Funccall) node->source = e;
  return Describe(node, e);
}

// The value of a variable, the commonest operator, needs no recursion.
[[gnu::noinline]] LinearNode* LinearizeObjectValue(ExprNode* e) {
  LinearNode* node =
      IrOptimizer_AppendLinearNode(Unary, Describe(LinearizeLeaf(e->operand), e->operand));
  if (gIro.buildsWhileLinearizing) node->source = e;
  return Describe(node, e);
}

// Most nodes are leaves, which are made without the frame that an operator's recursion needs.
LinearNode* IrOptimizer_LinearizeExpression(ExprNode* e) {
  if (NodeKindOf(e) == Operand) return Describe(LinearizeLeaf(e), e);
  return IsObjectValue(e) ? LinearizeObjectValue(e) : LinearizeOperator(e);
}

// Returns the statement's root, if it has one.
LinearNode* LinearizeStatement(const Statement* statement) {
  LinearNode* value =
      statement->HasExpression() ? IrOptimizer_LinearizeExpression(statement->expr) : nullptr;
  if (statement->kind == StatementKind::Expression) return value;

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
  return node->kind == Nop ? nullptr : node;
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
  IrOptimizer_AppendLinearNode(Nop);
  for (Statement* statement = head->next; statement; statement = statement->next) {
    gIro.hasActions |= statement->actions != nullptr;
    gIro.linearizing = statement;
    LinearNode* root = LinearizeStatement(statement);
    if (!gIro.buildsWhileLinearizing || !root) continue;
    gIro.roots.push_back(root);
    if (statement->actions) gIro.actionChains.push_back(statement->actions);
  }
  gIro.linearizing = nullptr;
  IrOptimizer_AppendLinearNode(End);
  gIro.blocksFormed = gIro.buildsWhileLinearizing;
}
