// Shared operations on the linear code. They keep the consumer links and the blocks' ends right.

#include "compiler/optimizer/IroUtil.h"

#include <bit>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/target/CMachine.h"

using enum LinearKind;

namespace {

// Compares, rewrites and builds nodes of the linear code, where a node stands in a doubly linked
// list, in a block that knows its first and last node, and often in a tree of operand and consumer
// links. A change has to keep all three in step. Deletion leaves a Nop in the list, and only Move
// takes nodes out of their place. IroBuilder puts its nodes in front of one fixed node, operands
// ahead of their consumer.
bool IsBlockType(const TypeRecord* type) { return IsStructOrClass(type) || IsArray(type); }

bool IroUtil_ConstantsEqual(const ExprNode* a, const ExprNode* b) {
  switch (a->kind) {
    case EINTCONST: return a->intValue == b->intValue;
    // By their bits, which tell the two zeros apart.
    case EFLOATCONST:
      return std::bit_cast<uint64_t>(a->floatValue) == std::bit_cast<uint64_t>(b->floatValue);
    case EOBJREF: return a->object == b->object;
    default: return false;
  }
}

// The object of an EOBJREF. A reference to a variable knows its entry, which spares a visit to the
// expression.
const ObjectRecord* ObjectOf(const LinearNode* reference) {
  return reference->var ? reference->var->object : reference->expr->object;
}

bool IsDeclaredVolatile(const LinearNode* reference) {
  return reference->var ? reference->var->declaredVolatile
                        : CParser_IsVolatileObject(reference->expr->object);
}

// The node is an operand, so it is not the only one of its block.
void Unlink(LinearNode* node) {
  if (node->block->first == node) node->block->first = node->next;
  if (node->block->last == node) node->block->last = node->previous;
  node->previous->next = node->next;
  node->next->previous = node->previous;
}

void LinkBetween(LinearNode* node, LinearNode* previous, LinearNode* next) {
  node->previous = previous;
  node->next = next;
  previous->next = next->previous = node;
}

}  // namespace

// Types

bool IroUtil_TypesMatch(const TypeRecord* a, const TypeRecord* b) {
  if (a == b) return true;
  if (a->size != b->size) return false;
  if (IsBitfield(a) && IsBitfield(b)) {
    const auto *x = a->As<BitfieldType>(), *y = b->As<BitfieldType>();
    return x->bitOffset == y->bitOffset && x->bitWidth == y->bitWidth &&
           IroUtil_TypesMatch(x->base, y->base);
  }
  // The sign counts, because the four bytes 0xFFFFFFFF are -1 as int and 4294967295 as unsigned
  // int.
  if (IroUtil_IsIntegerType(a) && IroUtil_IsIntegerType(b))
    return CParser_IsUnsignedType(a) == CParser_IsUnsignedType(b);
  return IsFloating(a) && IsFloating(b);
}

bool IroUtil_Reinterprets(const TypeRecord* accessed, const TypeRecord* declared) {
  if (accessed == declared) return false;
  return accessed->size != declared->size || IsBlockType(accessed) != IsBlockType(declared) ||
         IsFloating(accessed) != IsFloating(declared);
}

ExprNode* IroUtil_NewReference(ObjectRecord* object) {
  ExprNode* reference = CExpr_NewNode(EOBJREF, &TypeVoidPtr);
  reference->object = object;
  return reference;
}

// Nodes

int IroUtil_PowerOfTwo(const LinearNode* node) {
  if (!IroUtil_IsIntConstant(node)) return -1;
  // Read as unsigned, a negative constant exceeds INT32_MAX and gives -1, as zero does for want of
  // a set bit; 8 gives 3.
  const uint64_t value = node->expr->intValue.Unsigned();
  return value <= INT32_MAX && std::has_single_bit(value) ? std::countr_zero(value) : -1;
}

// The flag on an access of a pointer may speak of the pointer's target or of a structure around the
// pointer. Only for a whole variable can the two be told apart.
bool IroUtil_IsVolatile(const LinearNode* node) {
  if (!node->Is(EINDIRECT)) return false;
  if (CParser_IsVolatileType(node->type, node->exprFlags)) return true;
  const LinearNode* address = node->left;
  // With volatile int *p, a load of p itself may carry the flag for *p, so the declaration of p
  // decides here and the flag is not asked.
  if (address->Is(EOBJREF) && IsPointer(ObjectOf(address)->type))
    return IsDeclaredVolatile(address);
  if (node->exprFlags & kExprVolatile) return true;
  const LinearNode* base = address->Is(EADD) ? address->left : address;
  return base->Is(EOBJREF) && IsDeclaredVolatile(base);
}

// Equal trees need not yield equal values: neither stores between them nor the volatile flags are
// looked at, so a caller that merges loads must rule these out. Node kinds other than the three
// below never match.
bool IroUtil_ExprEqual(const LinearNode* a, const LinearNode* b) {
  if (a->kind != b->kind || a->op != b->op || !IroUtil_TypesMatch(a->type, b->type)) return false;
  switch (a->kind) {
    case Operand: return IroUtil_ConstantsEqual(a->expr, b->expr);
    case Unary: return IroUtil_ExprEqual(a->left, b->left);
    case Binary:
      return IroUtil_ExprEqual(a->right, b->right) && IroUtil_ExprEqual(a->left, b->left);
    default: return false;
  }
}

// Trees

LinearNode* IroUtil_StatementRoot(LinearNode* node) {
  while (node->consumer) node = node->consumer;
  return node;
}

LinearNode* IroUtil_FirstNodeOfStatement(LinearNode* node) {
  LinearNode* first = node;
  for (node = node->previous; node && !node->IsStatementRoot(); node = node->previous) {
    if (node->kind != Nop) first = node;
  }
  return first;
}

void IroUtil_DeleteNode(LinearNode* node) {
  ForEachOperand(node, [node](LinearNode* operand) {
    // An operand that IroUtil_RedirectOperand has already handed to another consumer must keep
    // that link. When x + 0 becomes x, x first takes the place of the sum, whose node can then be
    // deleted without harm to x.
    if (operand->consumer == node) operand->consumer = nullptr;
  });
  if (node->kind == Label) node->label->linearNode = nullptr;
  // The list links and the block stay, so a walk that stands on this node can go on.
  node->kind = Nop;
  node->left = node->right = node->consumer = nullptr;
  node->var = nullptr;
}

// Works because the walk visits operands first: deleting a node clears the links by which its
// operands are found.
void IroUtil_DeleteExpr(LinearNode* root) { IroUtil_WalkExpr(root, IroUtil_DeleteNode); }

void IroUtil_RedirectOperand(LinearNode* node, LinearNode* replacement) {
  replacement->consumer = std::exchange(node->consumer, nullptr);
  if (!replacement->consumer) return;
  ForEachOperand(replacement->consumer, [=](LinearNode*& operand) {
    if (operand == node) operand = replacement;
  });
}

// The replacement must lie outside the node's tree, or it would be deleted with it.
void IroUtil_ReplaceOperand(LinearNode* node, LinearNode* replacement) {
  IroUtil_RedirectOperand(node, replacement);
  IroUtil_DeleteExpr(node);
}

void IroUtil_BecomeConstant(LinearNode* node, const ExprNode* constant) {
  ExprNode* expr = CExpr_CopyNode(constant);
  expr->type = node->type;
  // The value is fitted to the node's type: 300 in an unsigned type of one byte becomes 44.
  if (expr->kind == EINTCONST)
    expr->intValue = CMachine_NormalizeIntConst(StripEnum(node->type), expr->intValue);
  else
    expr->floatValue = CMachine_RoundFloatConst(node->type, expr->floatValue);
  // Must come before the operand links are cleared, as they lead to the trees to delete.
  ForEachOperand(node, IroUtil_DeleteExpr);
  node->kind = Operand;
  node->op = expr->kind;
  node->exprFlags = 0;
  node->left = node->right = nullptr;
  node->expr = expr;
}

void IroUtil_BecomeIntConstant(LinearNode* node, CInt64 value) {
  ExprNode constant = {};
  constant.kind = EINTCONST;
  constant.intValue = value;
  IroUtil_BecomeConstant(node, &constant);
}

void IroUtil_InsertBefore(LinearNode* node, LinearNode* before) {
  LinkBetween(node, before->previous, before);
  node->block = before->block;
  // The node joins the block of `before`, even when the list's previous node lies in another
  // block.
  if (node->block->first == before) node->block->first = node;
}

void IroUtil_InsertAfter(LinearNode* node, LinearNode* after) {
  LinkBetween(node, after, after->next);
  node->block = after->block;
  if (node->block->last == after) node->block->last = node;
}

// Building

IroBuilder IroBuilder::After(LinearNode* node) {
  // The next node may belong to another block, so a Nop in the block of `node` serves as the fixed
  // point, and the new nodes line up between the two.
  LinearNode* anchor = IrOptimizer_NewLinearNode(Nop);
  IroUtil_InsertAfter(anchor, node);
  return {anchor, node->statement};
}

LinearNode* IroBuilder::Place(LinearNode* node) {
  node->statement = statement_;
  // Each node lands directly ahead of before_ and so behind those built earlier: building a, b and
  // a + b leaves exactly that order in the list.
  IroUtil_InsertBefore(node, before_);
  return node;
}

LinearNode* IroBuilder::Node(LinearKind kind, LinearNode* left, LinearNode* right) {
  return Place(IrOptimizer_NewLinearNode(kind, left, right));
}

LinearNode* IroBuilder::Leaf(ExprNode* expr) {
  LinearNode* node = Node(Operand);
  node->op = expr->kind;
  node->type = expr->type;
  node->exprFlags = expr->flags;
  node->expr = expr;
  return node;
}

LinearNode* IroBuilder::Operation(ExprKind op, TypeRecord* type, LinearNode* left,
                                  LinearNode* right) {
  LinearNode* node = Node(right ? Binary : Unary, left, right);
  node->op = op;
  node->type = type;
  return node;
}

LinearNode* IroBuilder::IntConstant(TypeRecord* type, CInt64 value) {
  return Leaf(CExpr_NewInt64ConstNode(type, CMachine_NormalizeIntConst(StripEnum(type), value)));
}

LinearNode* IroBuilder::Address(IroVar* var) {
  LinearNode* node = Leaf(IroUtil_NewReference(var->object));
  node->var = var;
  return node;
}

LinearNode* IroBuilder::Access(IroVar* var, TypeRecord* type) {
  return Operation(EINDIRECT, type, Address(var));
}

LinearNode* IroBuilder::Assignment(IroVar* var, LinearNode* value, ExprKind op) {
  LinearNode* node = Operation(op, var->object->type, Access(var, var->object->type), value);
  // The value was in the list before Access added the target, so the right operand is computed
  // first and the flag has to say so.
  node->rightFirst = true;
  return node;
}

LinearNode* IroBuilder::Copy(LinearNode* root) {
  LinearNode* copy = optimizerPool.Copy(*root);
  ForEachOperand(copy, [&](LinearNode*& operand) {
    operand = Copy(operand);
    operand->consumer = copy;
  });
  copy->index = gIro.nodeCount++;
  // Scans are found by node index, so the copy takes over the entry of its original, if there is
  // one.
  if (root->index < gIro.scans.size()) {
    gIro.scans.resize(gIro.nodeCount);
    gIro.scans[copy->index] = gIro.scans[root->index];
  }
  copy->consumer = nullptr;
  return Place(copy);
}

LinearNode* IroBuilder::Move(LinearNode* root) {
  IroUtil_WalkExpr(root, [this](LinearNode* node) {
    // Were before_ in the tree, it would be unlinked and then placed in front of itself. Operand
    // and consumer links stay as they are, so the new place must precede the root's consumer.
    CError_Assert(node != before_);
    Unlink(node);
    Place(node);
  });
  return root;
}
