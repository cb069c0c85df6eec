// Questions about linear code and changes to it that all passes share.
#pragma once

#include "compiler/optimizer/IroLinear.h"

// Types

// Whether values of the type are integers or pointers.
inline bool IroUtil_IsIntegerType(const TypeRecord* type) {
  return IsIntegralOrEnum(type) || IsPointer(type);
}
// Whether it is such a type of four bytes, whose arithmetic wraps as that of addresses does.
inline bool IroUtil_IsWordType(const TypeRecord* type) {
  return IroUtil_IsIntegerType(type) && type->size == kPointerSize;
}
// Whether a temporary of the type can live in a register.
inline bool IroUtil_IsScalarType(const TypeRecord* type) {
  return IroUtil_IsIntegerType(type) || IsFloating(type);
}
// Whether the same bits mean the same value in both types.
bool IroUtil_TypesMatch(const TypeRecord* a, const TypeRecord* b);
// Whether an access would read other bits from a register than from memory.
bool IroUtil_Reinterprets(const TypeRecord* accessed, const TypeRecord* declared);

// The address of a variable, for a direct access. It does without a pointer type of its own.
ExprNode* IroUtil_NewReference(ObjectRecord* object);

// Nodes

inline bool IroUtil_IsIntConstant(const LinearNode* node) { return node->Is(EINTCONST); }
inline bool IroUtil_IsConstant(const LinearNode* node) {
  return node->Is(EINTCONST) || node->Is(EFLOATCONST);
}
// The k of an integer constant 2^k, from 0 to 30; otherwise -1.
int IroUtil_PowerOfTwo(const LinearNode* node);

// Whether the node stores into its left operand.
inline bool IroUtil_IsAssignment(const LinearNode* node) {
  return node->IsExpression() && (IsIncDecKind(node->op) || IsAssignmentKind(node->op) ||
                                  node->op == EBCLR || node->op == EBSET);
}
// Whether the EINDIRECT is the target of an assignment.
inline bool IroUtil_IsAssigned(const LinearNode* access) {
  const LinearNode* consumer = access->consumer;
  return consumer && consumer->left == access && IroUtil_IsAssignment(consumer);
}
// Whether the EINDIRECT loads: it is not the target of a plain assignment.
inline bool IroUtil_IsRead(const LinearNode* access) {
  const LinearNode* consumer = access->consumer;
  return !consumer || consumer->left != access || !consumer->Is(EASS);
}
// Whether the node is a load or store that must happen exactly as it is written.
bool IroUtil_IsVolatile(const LinearNode* node);

// The object, when the node is an EINDIRECT straight over an EOBJREF; otherwise null.
inline ObjectRecord* IroUtil_GetVarAccess(const LinearNode* node) {
  return node->Is(EINDIRECT) && node->left->Is(EOBJREF) ? node->left->expr->object : nullptr;
}
// Whether the node is an object's address plus a constant.
inline bool IroUtil_IsObjectPlusOffset(const LinearNode* node) {
  return node->Is(EADD) && node->left->Is(EOBJREF) && IroUtil_IsIntConstant(node->right);
}
// The offset of an access to a variable or to a part of it.
inline int32_t IroUtil_AccessOffset(const LinearNode* access) {
  return access->left->Is(EADD) ? access->left->right->expr->intValue.SignedLow() : 0;
}
// The variable, when the node is an EINDIRECT of known bytes within one; otherwise null.
inline IroVar* IroUtil_AccessedVar(const LinearNode* node) {
  if (!node->Is(EINDIRECT)) return nullptr;
  IroVar* var = (IroUtil_IsObjectPlusOffset(node->left) ? node->left->left : node->left)->var;
  // Variables at fixed addresses may overlap anything.
  if (!var || var->object->dataKind == DataKind::Absolute) return nullptr;
  const int32_t offset = IroUtil_AccessOffset(node);
  return offset >= 0 && offset <= var->object->type->size - node->type->size ? var : nullptr;
}
// The EINDIRECT by which an EOBJREF is accessed in that way; null when its address is taken.
inline LinearNode* IroUtil_DirectAccessOf(const LinearNode* reference) {
  LinearNode* access = reference->consumer;
  if (access && IroUtil_IsObjectPlusOffset(access)) access = access->consumer;
  return access && IroUtil_AccessedVar(access) ? access : nullptr;
}

// Whether two expressions compute the same, operand for operand.
bool IroUtil_ExprEqual(const LinearNode* a, const LinearNode* b);

// Trees

// Calls `visit(LinearNode*)` for each node of the tree, operands first.
template <typename Visitor>
void IroUtil_WalkExpr(LinearNode* root, Visitor&& visit) {
  ForEachOperand(root, [&](LinearNode* operand) { IroUtil_WalkExpr(operand, visit); });
  visit(root);
}

// The root of the node's statement.
LinearNode* IroUtil_StatementRoot(LinearNode* node);
// The earliest node of the node's statement.
LinearNode* IroUtil_FirstNodeOfStatement(LinearNode* node);

// Makes one node a Nop. Its operands that remain become statements.
void IroUtil_DeleteNode(LinearNode* node);
// Makes all nodes of the tree Nops.
void IroUtil_DeleteExpr(LinearNode* root);
// Gives the replacement the node's place in its consumer, if it has one.
void IroUtil_RedirectOperand(LinearNode* node, LinearNode* replacement);
// The same, and deletes the node's tree.
void IroUtil_ReplaceOperand(LinearNode* node, LinearNode* replacement);
// Turns the node into a constant of its own type, and deletes its operands.
void IroUtil_BecomeConstant(LinearNode* node, const ExprNode* constant);
// The same for an integer, which is cut to the node's type.
void IroUtil_BecomeIntConstant(LinearNode* node, CInt64 value);

// Links a node into the list, and into the block of its neighbour.
void IroUtil_InsertBefore(LinearNode* node, LinearNode* before);
void IroUtil_InsertAfter(LinearNode* node, LinearNode* after);

// Builds code in front of a node of the list. Operands must be built before their consumer.
class IroBuilder {
 public:
  // The new nodes belong to the source statement of `before`.
  explicit IroBuilder(LinearNode* before) : IroBuilder(before, before->statement) {}
  IroBuilder(LinearNode* before, Statement* statement) : before_(before), statement_(statement) {}
  // Builds behind a node instead.
  static IroBuilder After(LinearNode* node);

  LinearNode* Node(LinearKind kind, LinearNode* left = nullptr, LinearNode* right = nullptr);
  // A unary or binary operator.
  LinearNode* Operation(ExprKind op, TypeRecord* type, LinearNode* left,
                        LinearNode* right = nullptr);
  LinearNode* IntConstant(TypeRecord* type, CInt64 value);
  LinearNode* Address(IroVar* var);
  // The variable as an lvalue of the given type.
  LinearNode* Access(IroVar* var, TypeRecord* type);
  // var op= value
  LinearNode* Assignment(IroVar* var, LinearNode* value, ExprKind op = EASS);
  // A copy of a tree that holds no call.
  LinearNode* Copy(LinearNode* root);
  // Brings a tree that holds no call here from its place in the list.
  LinearNode* Move(LinearNode* root);

 private:
  LinearNode* Place(LinearNode* node);
  LinearNode* Leaf(ExprNode* expr);

  LinearNode* before_;
  Statement* statement_;
};
