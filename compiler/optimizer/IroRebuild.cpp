// The way back from the linear code to statements and trees, and the use counts by which a code
// generator chooses its register variables.

#include <algorithm>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/IroDump.h"
#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroUtil.h"
#include "compiler/optimizer/IroVars.h"

namespace {

using enum LinearKind;

// Use weights

constexpr int32_t kWeightAtDepth[] = {1, 4, 16, 64};

// Whether a direct access reads the variable's bits as they are declared, and not as volatile. The
// answer depends on the access's type and flags alone, so the last plain pair is remembered.
bool IsPlainAccess(const LinearNode* reference, const LinearNode* access) {
  IroVar* var = reference->var;
  if (var && access->type == var->plainAccessType && access->exprFlags == var->plainAccessFlags)
    return true;
  const ObjectRecord* object = var ? var->object : reference->expr->object;
  if (IroUtil_Reinterprets(access->type, object->type) || IroUtil_IsVolatile(access)) return false;
  if (var) {
    var->plainAccessType = access->type;
    var->plainAccessFlags = access->exprFlags;
  }
  return true;
}

// The record that counts the uses of a local; null for other objects. A variable's entry knows it,
// which spares a visit to the expression and the object.
VarInfo* LocalInfoOf(const LinearNode* reference) {
  if (reference->var) return reference->var->localInfo;
  const ObjectRecord* object = reference->expr->object;
  CError_Assert(object->dataKind != DataKind::Alias);
  return object->dataKind == DataKind::Local ? object->varInfo : nullptr;
}

void IrOptimizer_WeightVarUse(const LinearNode* reference, int32_t weight) {
  VarInfo* info = LocalInfoOf(reference);
  if (!info) return;

  const LinearNode* access = reference->consumer;
  const bool isDirect = access && access->Is(EINDIRECT);
  const bool isUpdate = isDirect && IroUtil_IsAssigned(access) && IroUtil_IsRead(access);
  info->used = true;
  info->useWeight += isUpdate ? 2 * weight : weight;
  if (!info->addressTaken) info->addressTaken = !isDirect || !IsPlainAccess(reference, access);
}

// Until a loop is found every block lies at depth 0, and the block need not be read.
uint32_t LoopDepthOf(const LinearNode* node) {
  return gIro.hasLoopDepths ? node->block->loopDepth : 0;
}

int32_t WeightOf(const LinearNode* node) {
  return kWeightAtDepth[std::min<size_t>(LoopDepthOf(node), std::size(kWeightAtDepth) - 1)];
}

// The use that a reference makes. With the sets of the uninitialized-variable warning ready, one of
// a local is noted there as well.
void WeightReference(const LinearNode* reference) {
  IrOptimizer_WeightVarUse(reference, WeightOf(reference));
  if (gIro.notesLocalUses && reference->var && !reference->var->isGlobal)
    IroVars_NoteLocalUse(reference);
}

// A variable that an address is made of gains more from a register, and counts twice.
// A leaf, most often the variable of a direct access, is neither a load nor a scaled index.
void IrOptimizer_WeightAddressUse(const LinearNode* address, int32_t weight) {
  if (address->kind == Operand) return;
  if (address->Is(EADD)) {
    IrOptimizer_WeightAddressUse(address->left, weight);
    IrOptimizer_WeightAddressUse(address->right, weight);
    return;
  }
  if (IrOptimizer_IsScaledIndex(address)) address = address->left;
  if (IroUtil_GetVarAccess(address)) IrOptimizer_WeightVarUse(address->left, weight);
}

// Trees

inline ExprNode* BuildExpr(const LinearNode* node);

[[gnu::noinline]] void BuildCall(ExprNode* e, const LinearNode* node) {
  e->call.callee = BuildExpr(node->left);
  e->call.functionType = node->call->type;
  ExprList** end = &e->call.arguments;
  for (const LinearNode* argument : node->call->arguments) {
    *end = functionPool.Copy(ExprList{nullptr, BuildExpr(argument)});
    end = &(*end)->next;
  }
  e->cost = kMaxCost;
}

// The fields that every rebuilt node takes from its linear node.
ExprNode* Describe(ExprNode* e, const LinearNode* node) {
  e->kind = node->op;
  e->type = node->type;
  e->flags = node->exprFlags & ~kExprSwapped;
  if (kOptimizerTarget.followsLinearOrder) {
    e->position = static_cast<int32_t>(node->index);
    if (node->kind == Binary && node->rightFirst) e->flags |= kExprSwapped;
  }
  return e;
}

[[noreturn, gnu::noinline]] void RejectNode(const LinearNode* node) {
  IroDump_Log("Oh, oh, bad expression type in BuildExpr at: %d\n", node->index);
  CError_InternalError();
}

// Kept out of line, so that a leaf's way through BuildExpr saves no registers; a call's arguments
// and an error are further out, so that a unary or binary node saves few.
[[gnu::noinline]] ExprNode* BuildOperator(const LinearNode* node) {
  ExprNode* e = Describe(functionPool.New<ExprNode>(), node);
  switch (node->kind) {
    case Unary:
      // An address that is a leaf adds no use to the one that its reference makes.
      if (node->op == EINDIRECT && node->left->kind != Operand)
        IrOptimizer_WeightAddressUse(node->left, WeightOf(node));
      e->operand = BuildExpr(node->left);
      e->cost = std::max<uint8_t>(e->operand->cost, 1);
      break;
    case Binary:
      e->left = BuildExpr(node->left);
      e->right = BuildExpr(node->right);
      e->cost = IrOptimizer_BinaryCost(e);
      break;
    case Funccall: BuildCall(e, node); break;
    default: RejectNode(node);
  }
  return e;
}

// Most nodes are leaves, whose copies are made without the frame that an operator's recursion
// needs, right where an operand is built. A copy keeps every field of its expression, the cost too.
// An EOBJREF is always an Operand, and an EINDIRECT always Unary.
[[gnu::always_inline]] inline ExprNode* BuildExpr(const LinearNode* node) {
  if (node->kind != Operand) return BuildOperator(node);
  if (node->op == EOBJREF) WeightReference(node);
  return Describe(functionPool.Copy(*node->expr), node);
}

// Statements

// Code without a source statement counts as a part of the line before it. At -O0 each root comes
// from a statement of its own, whose record the new statement takes over. The fields are stored one
// by one: a record made whole first is put together on the stack from its bit fields and read back
// in wider words, which must wait until the narrow stores have left for the cache.
Statement* IrOptimizer_NewStatement(const LinearNode* root, const Statement* previous) {
  Statement* source = root->statement;
  const uint8_t flags = source ? source->flags : uint8_t{0};
  const int32_t sourceOffset = (source ? source : previous)->sourceOffset;
  ExceptionAction* actions = source ? source->actions : nullptr;
  Statement* statement =
      source && gIro.buildsWhileLinearizing ? source : functionPool.New<Statement>();
  statement->next = nullptr;
  statement->kind = StatementKind{};
  statement->flags = flags;
  statement->mark = false;
  statement->weight = static_cast<uint16_t>(std::min<uint32_t>(LoopDepthOf(root) + 1, UINT16_MAX));
  statement->sourceOffset = sourceOffset;
  statement->expr = nullptr;
  statement->label = nullptr;
  statement->actions = actions;
  return statement;
}

Statement* BuildStatement(const LinearNode* root, const Statement* previous) {
  if (root->kind == Passthrough) return root->statement;
  Statement* statement = IrOptimizer_NewStatement(root, previous);
  if (root->IsExpression()) {
    statement->kind = StatementKind::Expression;
    statement->expr = BuildExpr(root);
    return statement;
  }
  statement->kind = kStatementFormIndex.ofNode[static_cast<size_t>(root->kind)]->statement;
  if (root->left) statement->expr = BuildExpr(root->left);
  if (root->kind == Switch)
    statement->switchInfo = root->switchInfo;
  else
    statement->label = root->label;
  if (root->kind == Label) root->label->statement = statement;
  return statement;
}

}  // namespace

// The weights are counted as the trees are built, since building reads nothing that they write.
// Code that was built while it was linearized is still numbered in the order of the list, and its
// roots are listed, so that only the nodes of the trees are visited again.
Statement* IrOptimizer_RebuildStatements() {
  if (gIro.takesOverTrees) {
    gIro.keptTail->next = nullptr;
    return gIro.keptHead;
  }
  Statement* head = functionPool.Copy(Statement{.kind = StatementKind::Nop, .weight = 1});
  Statement* tail = head;
  if (gIro.buildsWhileLinearizing) {
    for (const LinearNode* root : gIro.roots) tail = tail->next = BuildStatement(root, tail);
  } else {
    uint32_t position = 0;
    for (LinearNode* node : AllNodes()) {
      node->index = position++;
      if (node->IsStatementRoot() && node->kind != End)
        tail = tail->next = BuildStatement(node, tail);
    }
  }
  tail->next = nullptr;
  return head;
}
