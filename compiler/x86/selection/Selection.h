// Instruction selection: each generator appends the code of one kind of tree and returns where its
// value is. Operands.h says what those places can be.
#pragma once

#include <span>

#include "compiler/frontend/model/Objects.h"
#include "compiler/x86/selection/Operands.h"

struct Statement;

// ---- Expressions.cpp ----

// Sees to it that an object that is a local gets a register, or at least memory.
void NewCG_NoteUse(const ObjectRecord* object, bool needsMemory);
// Readies a tree for selection: notes its calls and side effects, and which locals need memory.
void NewCG_PrepareExpression(ExprNode* node);
// The same, of a tree that the optimizer takes over at -O0, before it has weighed every use.
void NewCG_PrepareTakenTree(ExprNode* tree);
// Once the optimizer has weighed every use, gives each local that a taken-over tree uses and that
// weighs nothing its weight of 1.
void NewCG_WeighTakenLocals();
// Evaluates a tree. Without `valueNeeded` the result means nothing, and the x87 stack gets none.
X86Operand NewCG_GenExpression(ExprNode* node, bool valueNeeded);
// Whether the node reads a named object without effect, so that its value is the object's operand.
inline bool NewCG_IsPlainObjectValue(const ExprNode* node) {
  return IsObjectValue(node) && !node->hasSideEffects && !IsVoid(node->type) &&
         !IsFunction(node->type);
}
// The walk through the kinds, the indirection and the address would come to the same operand.
inline X86Operand NewCG_GenValue(ExprNode* node) {
  if (NewCG_IsPlainObjectValue(node)) return NewCG_ObjectOperand(node->operand->object);
  return NewCG_GenExpression(node, true);
}
inline void NewCG_Discard(ExprNode* node) { NewCG_GenExpression(node, false); }
// An integer value that is good for `size`, extended if its own type is smaller.
X86Operand NewCG_GenInteger(ExprNode* node, X86SizeCode size = Dword);
// A value of 8 bytes.
Halves NewCG_GenHalves(ExprNode* node);
// Lets a tree whose value is about to be cut to the type compute at that size.
void NewCG_NarrowExpression(TypeRecord* type, ExprNode* node);

struct OperandPair {
  X86Operand left, right;
};
// The integer operands of a binary node, evaluated in its order.
OperandPair NewCG_EvalOperands(ExprNode* node, X86SizeCode leftSize, X86SizeCode rightSize);
// The scalar, in a place that evaluating `next` doesn't change.
X86Operand NewCG_ProtectValue(const X86Operand& value, X86SizeCode size, const ExprNode* next);

inline bool IsSwapped(const ExprNode* node) { return node->flags & kExprSwapped; }

// ---- Addresses.cpp ----

// The memory that an address tree points at.
X86Operand NewCG_GenMemory(ExprNode* address);
// The memory or register variable that an EINDIRECT designates; for a bit-field, its unit.
X86Operand NewCG_GenLvalue(ExprNode* node);
// The same place, addressed so that evaluating `next` doesn't move it.
X86Operand NewCG_ProtectPlace(const X86Operand& place, const ExprNode* next);
// Whether an EINDIRECT accesses a volatile object.
// The type queries are made here, so that the common access asks them without a call.
inline bool NewCG_IsVolatileAccess(const ExprNode* node) {
  if (CParser_IsVolatileType(node->type, node->flags)) return true;
  if (!IsObjectValue(node)) return false;
  const ObjectRecord* object = node->operand->object;
  return CParser_IsVolatileType(object->type, object->qualifiers);
}
// Reorders the sum under an indirection so that one scaled index remains, on the right.
void NewCG_ReassociateAddress(ExprNode* sum);

// ---- Arithmetic.cpp ----

// A binary operator, EMUL to EOR, on integers.
X86Operand NewCG_GenArithmetic(ExprNode* node);
// Computes `destination kind= right` at an integer type. Where the operation can't be done in
// place, the result is a new temporary and the destination stays as it was.
X86Operand NewCG_ApplyOperation(ExprKind kind, const TypeRecord* type,
                                const X86Operand& destination, const X86Operand& right);
// The size at which that function wants its right operand.
X86SizeCode NewCG_RightOperandSize(ExprKind kind, X86SizeCode size);

// ---- Assignments.cpp ----

X86Operand NewCG_GenAssignment(ExprNode* node, bool valueNeeded);
X86Operand NewCG_GenCompoundAssignment(ExprNode* node, bool valueNeeded);
X86Operand NewCG_GenIncDec(ExprNode* node, bool valueNeeded);
// The value of a bit-field lvalue, extended to 32 bits.
X86Operand NewCG_LoadBitfield(ExprNode* node);
// Copies bytes between two memory operands.
void NewCG_CopyBlock(const X86Operand& destination, const X86Operand& source, int32_t size);
// Copies bytes from [ESI] to [EDI].
void NewCG_BlockMove(uint32_t size);

// ---- Conditions.cpp ----

// Jumps to the label when the truth of the tree is `whenTrue`.
void NewCG_GenBranch(ExprNode* node, const X86Operand& label, bool whenTrue);
// A comparison or a logical operator as 0 or 1.
X86Operand NewCG_GenTruthValue(ExprNode* node);

// ---- Floating.cpp ----

// Pushes the value of a floating tree.
void NewCG_GenFloatValue(ExprNode* node);
// Pushes both values; true when the second ends on top, as it does unless the first had to wait in
// memory.
bool NewCG_GenFloatOperands(ExprNode* first, ExprNode* second);
// Pushes the operands of a binary node in its order; true when the right one ends on top.
bool NewCG_GenFloatPair(ExprNode* node);
X86Operand NewCG_GenFloatConstant(const ExprNode* node);
X86Operand NewCG_GenFloatBinary(ExprNode* node);
// A conversion from or to a floating type.
X86Operand NewCG_GenFloatConversion(ExprNode* node);
X86Operand NewCG_GenFloatIncDec(ExprNode* node, bool valueNeeded);
X86Operand NewCG_GenFloatAssign(ExprNode* node, bool valueNeeded);
// A compound assignment with a floating right side.
X86Operand NewCG_GenFloatAssignOp(ExprNode* node, bool valueNeeded);
// Drops ST(0).
void NewCG_PopFloat();

// ---- Calls.cpp ----

X86Operand NewCG_GenCall(ExprNode* call, bool valueNeeded);
// Stores for each step which of the call's arguments is evaluated in it.
void NewCG_ArgumentOrder(const ExprNode* call, std::span<int32_t> order);
// Follows every CALL that can throw.
void NewCG_NoteCall();

// ---- Intrinsics.cpp ----

enum class Intrinsic : uint8_t { None, Alloca, Memcpy, Memmove, Math };

// What a call is replaced by.
Intrinsic NewCG_IntrinsicOf(const ExprNode* call);
X86Operand NewCG_GenIntrinsic(ExprNode* call, bool valueNeeded);
// Moves ESP down by a number of bytes, and leaves it in EAX too.
void NewCG_CallStackAlloc(const X86Operand& size);

// ---- Switch.cpp ----

void NewCG_GenSwitch(const Statement* statement);

// ---- Options ----

bool NewCG_PrefersSpeed();
