// Makes and tests single nodes. Nothing here checks the types of operands.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/CMachine.h"

ExprParserState gExprParser;

namespace {

// The type of an object's address. Every name of an object in an expression takes its address, and
// a type outlives the function that names it, so a record for each name would fill the unit's pool
// with copies: one record for each type of object serves them all. Nothing changes such a record
// in place, and the order of the table is never seen.
class AddressTypes {
 public:
  void Clear() {
    slots_.assign(kFirstSize, {});
    shift_ = kFirstShift;
    count_ = 0;
  }

  PointerType* Of(TypeRecord* target) {
    const Slot& slot = slots_[Find(target)];
    return slot.target ? slot.pointer : Add(target);
  }

 private:
  struct Slot {
    TypeRecord* target;
    PointerType* pointer;
  };
  static constexpr size_t kFirstSize = 256;  // a power of two
  // The hash's top bits choose the slot, as many as the size has.
  static constexpr int kFirstShift = 64 - std::countr_zero(kFirstSize);

  size_t Find(const TypeRecord* target) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t hash = (uintptr_t(target) / alignof(TypeRecord)) * 0x9E3779B97F4A7C15u;
    size_t index = size_t(hash >> shift_);
    while (slots_[index].target && slots_[index].target != target) index = (index + 1) & mask;
    return index;
  }

  [[gnu::noinline]] PointerType* Add(TypeRecord* target) {
    if (2 * (count_ + 1) > slots_.size()) {
      std::vector<Slot> old(2 * slots_.size());
      std::swap(old, slots_);
      --shift_;
      for (const Slot& slot : old)
        if (slot.target) slots_[Find(slot.target)] = slot;
    }
    ++count_;
    return (slots_[Find(target)] = {target, CDecl_NewPointerType(target)}).pointer;
  }

  std::vector<Slot> slots_ = std::vector<Slot>(kFirstSize);
  int shift_ = kFirstShift;
  size_t count_ = 0;
};

AddressTypes addressTypes;

uint8_t CostAbove(int cost) { return std::min<int>(cost + 1, kMaxCost); }

[[gnu::always_inline]] inline ExprNode* NewNode(ExprKind kind, TypeRecord* type) {
  ExprNode* node = functionPool.New<ExprNode>();
  node->kind = kind;
  node->type = type;
  return node;
}

// A zero-filled node of a unary kind gets its operand, and the cost and flags that go with it.
ExprNode* InitUnaryNode(ExprNode* node, ExprNode* operand) {
  node->operand = operand;
  node->cost = std::max<uint8_t>(operand->cost, 1);
  node->flags = CVOf(operand);
  return node;
}

// The EOBJREF of an address that is one, with or without a constant offset; else null.
const ExprNode* BaseReferenceOf(const ExprNode* address) {
  if ((address->kind == EADD || address->kind == ESUB) && address->right->kind == EINTCONST)
    address = address->left;
  return address->kind == EOBJREF ? address : nullptr;
}

// An empty class takes no room as a base, so its one byte may belong to a neighbour.
ExprNode* AssignEmptyClass(ExprNode* lvalue, ExprNode* value) {
  return CExpr_MakeCommaLValue(value->kind == EINDIRECT ? value->operand : value, lvalue);
}

}  // namespace

void CExpr_Setup() {
  gExprParser = {};
  addressTypes.Clear();
}

ExprNode* CExpr_NewNode(ExprKind kind, TypeRecord* type) { return NewNode(kind, type); }

ExprNode* CExpr_CopyNode(const ExprNode* node) { return functionPool.Copy(*node); }

ExprList* CExpr_NewList(ExprNode* expr, ExprList* next) {
  return functionPool.Copy(ExprList{next, expr});
}

ExprNode* CExpr_NewBinaryNode(ExprNode* left, ExprNode* right, ExprKind kind) {
  ExprNode* node = CExpr_NewNode(kind, left->type);
  node->left = left;
  node->right = right;
  // Operands that need as many registers as each other need one more together. No cost passes
  // kMaxCost, so the rule is one sum, without a branch that the operands' costs would make hard to
  // foresee.
  const int higher = std::max(left->cost, right->cost);
  node->cost = std::min(higher + int(left->cost == right->cost), int(kMaxCost));
  node->flags = CVOf(left) | CVOf(right);
  return node;
}

ExprNode* CExpr_NewUnaryNode(ExprNode* operand, ExprKind kind) {
  return InitUnaryNode(CExpr_NewNode(kind, operand->type), operand);
}

ExprNode* CExpr_NewIndirectNode(ExprNode* address, TypeRecord* type) {
  return Retyped(CExpr_NewUnaryNode(address, EINDIRECT), type);
}

ExprNode* CExpr_RenewAsIndirectNode(ExprNode* spent, ExprNode* address, TypeRecord* type) {
  std::memset(spent, 0, sizeof *spent);
  spent->kind = EINDIRECT;
  return Retyped(InitUnaryNode(spent, address), type);
}

ExprNode* CExpr_NewConversionNode(ExprNode* operand, TypeRecord* type) {
  return Retyped(CExpr_NewUnaryNode(operand, ETYPCON), type);
}

ExprNode* CExpr_NewCommaNode(ExprNode* sideEffect, ExprNode* value) {
  ExprNode* comma = CExpr_NewBinaryNode(sideEffect, value, ECOMMA);
  return WithFlags(Retyped(comma, value->type), value->flags);
}

ExprNode* CExpr_NewConditionalNode(ExprNode* condition, ExprNode* whenTrue, ExprNode* whenFalse) {
  ExprNode* node = CExpr_NewNode(ECOND, whenTrue->type);
  node->cond = {condition, whenTrue, whenFalse};
  node->cost = CostAbove(std::max({condition->cost, whenTrue->cost, whenFalse->cost}));
  node->flags = CVOf(whenTrue) | CVOf(whenFalse);
  return node;
}

ExprNode* CExpr_NewAssignmentNode(ExprNode* lvalue, ExprNode* value, ExprKind kind) {
  const ClassType* cls = lvalue->type->TryAs<ClassType>();
  if (cls && (cls->flags & kClassEmpty)) return AssignEmptyClass(lvalue, value);
  return WithFlags(CExpr_NewBinaryNode(lvalue, value, kind), lvalue->flags);
}

ExprNode* CExpr_NewIntConstNode(TypeRecord* type, int32_t value) {
  return CExpr_NewInt64ConstNode(type, value);
}

ExprNode* CExpr_NewInt64ConstNode(TypeRecord* type, CInt64 value) {
  ExprNode* node = CExpr_NewNode(EINTCONST, type);
  node->intValue = value;
  return node;
}

ExprNode* CExpr_NewFloatConstNode(TypeRecord* type, double value) {
  ExprNode* node = CExpr_NewNode(EFLOATCONST, type);
  node->floatValue = value;
  return node;
}

ExprNode* CExpr_NewErrorNode() { return CExpr_NewIntConstNode(&TypeLong, 0); }

namespace {

// Every name of an object in an expression makes one, so it is expanded in the callers here.
[[gnu::always_inline]] inline ExprNode* NewObjectRefNode(ObjectRecord* object, bool markUsed) {
  if (object->storage == StorageClass::Typedef)
    return Retyped(ErrorExpression(ErrorCode::ExpressionSyntaxError), &TypeVoidPtr);

  ExprNode* node = NewNode(EOBJREF, addressTypes.Of(object->type));
  node->object = object;
  if (!IsFunction(object->type)) node->flags = object->qualifiers & kQualCV;
  if (markUsed) object->useFlags |= kUseReferenced;
  return node;
}

[[gnu::always_inline]] inline ExprNode* MakeObjectRef(ObjectRecord* object) {
  if (gExprParser.objectRefCheck && !gExprParser.objectRefCheck(nullptr, object))
    return CExpr_NewIntConstNode(&TypeVoidPtr, 0);

  ExprNode* reference = NewObjectRefNode(object, true);
  if (object->dataKind == DataKind::Alias && !object->aliasPath) CExpr2_ResolveAliasRef(reference);
  return reference;
}

}  // namespace

ExprNode* CExpr_NewObjectRefNode(ObjectRecord* object, bool markUsed) {
  return NewObjectRefNode(object, markUsed);
}

ExprNode* CExpr_MakeObjectRef(ObjectRecord* object) { return MakeObjectRef(object); }

// Most names in an expression come here, so the two nodes are made in line.
ExprNode* CExpr_MakeObjectValue(ObjectRecord* object) {
  ExprNode* address = MakeObjectRef(object);
  // A member of an unnamed union can be a bit-field.
  if (const BitfieldType* bitfield = object->type->TryAs<BitfieldType>()) [[unlikely]] {
    address = CExpr_NewUnaryNode(CExpr_RetypeAddress(address, bitfield->base), EBITFIELD);
    return CExpr_NewIndirectNode(Retyped(address, object->type), bitfield->base);
  }
  return Retyped(InitUnaryNode(NewNode(EINDIRECT, address->type), address), object->type);
}

ExprNode* CExpr_NewTempNode(TypeRecord* type, bool withId) {
  CException_NoteTemporaries();
  ExprNode* node = CExpr_NewNode(ETEMP, CDecl_NewPointerType(type));
  node->temp.type = type;
  if (withId) node->temp.id = CParser_NewPrecompId();
  return node;
}

ExprNode* CExpr_NewOverloadSetNode(ObjectList* candidates) {
  ExprNode* node = CExpr_NewNode(EOBJLIST, candidates->object->As<ObjectRecord>()->type);
  node->candidates = candidates;
  return node;
}

ExprNode* CExpr_RetypeAddress(ExprNode* address, TypeRecord* target) {
  // The read of a volatile pointer has to stay one.
  const PointerType* old = address->type->TryAs<PointerType>();
  const Qualifiers own = old ? old->qualifiers & kQualVolatile : 0;
  if (old && old->target == target && old->qualifiers == own) return address;

  // An increment steps by the size of what it points at.
  PointerType* type = CDecl_NewPointerType(target, own);
  if (IsIncDecKind(address->kind)) return CExpr_NewConversionNode(address, type);
  return Retyped(address, type);
}

ExprNode* CExpr_NewPrecomputedNode(TypeRecord* type) {
  ExprNode* node = CExpr_NewNode(EPRECOMP, type);
  node->precompId = CParser_NewPrecompId();
  return node;
}

ExprNode* CExpr_NewNullCheckNode(ExprNode* pointer, ExprNode* precomputed, ExprNode* expression) {
  ExprNode* node = CExpr_NewNode(ENULLCHECK, expression->type);
  node->left = pointer;
  node->right = expression;
  node->precompId = precomputed->precompId;
  node->cost = std::max(pointer->cost, expression->cost);
  node->flags = CVOf(expression);
  return node;
}

ExprNode* CExpr_MakeCommaLValue(ExprNode* sideEffect, ExprNode* operand) {
  if (operand->kind != EINDIRECT || IsBitfieldValue(operand))
    return CExpr_NewCommaNode(sideEffect, operand);
  ExprNode* address = CExpr_NewCommaNode(sideEffect, operand->operand);
  return WithFlags(CExpr_NewIndirectNode(address, operand->type), operand->flags);
}

ExprNode* CExpr_KeepSideEffects(ExprNode* dropped, ExprNode* value) {
  return CInline_HasSideEffects(dropped) ? CExpr_NewCommaNode(dropped, value) : value;
}

// Integer constants go to the right, floating constants to the left, and otherwise the operand
// that needs fewer registers comes first.
void CExpr_OrderCommutativeOperands(ExprNode* node) {
  const ExprNode* left = node->left;
  const ExprNode* right = node->right;
  if (right->kind == EINTCONST || left->kind == EFLOATCONST) return;
  if (left->kind == EINTCONST || right->kind == EFLOATCONST ||
      (IsNumeric(node->type) && left->cost > right->cost)) {
    std::swap(node->left, node->right);
  }
}

ExprNode* CExpr_SetLogicalResultType(ExprNode* node) {
  return WithFlags(Retyped(node, CParser_GetBoolResultType()), 0);
}

bool CExpr_IsConstZero(const ExprNode* node) {
  if (node->kind == EFLOATCONST) return CMachine_IsFloatZero(node->floatValue);
  return IsIntConstZero(node);
}

bool CExpr_IsConstOne(const ExprNode* node) {
  if (node->kind == EFLOATCONST) return CMachine_IsFloatOne(node->floatValue);
  return node->kind == EINTCONST && node->intValue == 1;
}

bool CExpr_IsAllOnes(const ExprNode* node) {
  if (node->kind != EINTCONST) return false;
  if (node->type->size <= 2) return CInt64_Extend16(node->intValue) == -1;
  if (node->type->size <= 4) return CInt64_Extend32(node->intValue) == -1;
  return node->intValue == -1;
}

bool CExpr_IsKnownNonZero(const ExprNode* node) {
  switch (node->kind) {
    case EINTCONST:
    case EFLOATCONST: return !CExpr_IsConstZero(node);
    case ESTRINGCONST:
    case ETEMP: return true;
    default: break;
  }
  const ExprNode* reference = BaseReferenceOf(node);
  return reference && reference->object->dataKind == DataKind::Local;
}

bool CExpr_IsObjectAddress(const ExprNode* pointer) {
  return pointer->kind == ETEMP || BaseReferenceOf(pointer);
}

bool CExpr_IsBlockValueType(const TypeRecord* type) {
  return IsStructOrClass(type) || IsMemberFunctionPointer(type);
}
