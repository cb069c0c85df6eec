// Address trees become memory operands: a base, an index with its scale, and a displacement.

#include <bit>
#include <utility>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/x86/selection/Selection.h"

namespace {

constexpr uint32_t kLargestScale = 3;

bool IsWord(const ExprNode* node) {
  return node->type->size == kWordBytes && !IsFloating(node->type);
}

bool IsConstantProduct(const ExprNode* node) {
  return node->kind == EMUL && node->right->kind == EINTCONST && IsWord(node);
}

// The power of two by which an address can multiply the node's left operand; 0 when there is none.
uint8_t ScaleOf(const ExprNode* node) {
  if ((node->kind != EMUL && node->kind != ESHL) || node->right->kind != EINTCONST || !IsWord(node))
    return 0;
  const uint32_t constant = node->right->intValue.Low();
  if (node->kind == EMUL && !std::has_single_bit(constant)) return 0;
  const uint32_t scale = node->kind == EMUL ? std::countr_zero(constant) : constant;
  return scale <= kLargestScale ? scale : 0;
}

X86Operand AddIndex(X86Operand memory, const X86Operand& index, uint8_t scale) {
  if (index.Is(X86OperandKind::Immediate)) return memory.Displaced(index.disp << scale);
  if (memory.HasIndex()) memory = NewCG_Dereference(NewCG_AddressOf(memory));
  memory.index = NewCG_InRegister(index).reg;
  memory.scale = scale;
  return memory;
}

X86Operand NewCG_GenAddressAdd(ExprNode* sum) {
  ExprNode *base = sum->left, *index = sum->right;
  bool indexFirst = IsSwapped(sum);
  if (index->kind == EOBJREF || base->kind == EINTCONST || (ScaleOf(base) && !ScaleOf(index))) {
    std::swap(base, index);
    indexFirst = !indexFirst;
  }
  const uint8_t scale = ScaleOf(index);
  if (scale) index = index->left;

  if (indexFirst) {
    const X86Operand value = NewCG_ProtectValue(NewCG_GenInteger(index), Dword, base);
    return AddIndex(NewCG_GenMemory(base), value, scale);
  }
  const X86Operand memory = NewCG_ProtectPlace(NewCG_GenMemory(base), index);
  return AddIndex(memory, NewCG_GenInteger(index), scale);
}

bool IsVariableRegister(int32_t reg) { return reg != kNoRegister && reg < gNewCG.firstTemporary; }

// A + Y*k1 + Z*k2 becomes A + (Z + Y*(k1/k2))*k2.
void FactorIndexes(ExprNode* sum) {
  ExprNode *inner = sum->left, *last = sum->right;
  if (inner->kind != EADD || !IsConstantProduct(inner->right) || !IsConstantProduct(last)) return;
  ExprNode* first = inner->right;
  const uint32_t k1 = first->right->intValue.Low(), k2 = last->right->intValue.Low();
  if (!k2 || k1 % k2 || !IsWord(last->left)) return;

  first->right = CExpr_NewIntConstNode(first->right->type, static_cast<int32_t>(k1 / k2));
  last->left = CExpr_NewBinaryNode(last->left, first, EADD);
  sum->left = inner->left;
}

// The memory at an address that has to be worked out. It is kept out of line, so that the common
// case of NewCG_GenMemory runs without its frame.
[[gnu::noinline]] X86Operand GenComputedMemory(ExprNode* address) {
  CError_CheckNesting();
  switch (address->kind) {
    case EBITFIELD: return NewCG_GenMemory(address->operand);
    case ECOMMA: NewCG_Discard(address->left); return NewCG_GenMemory(address->right);
    case EADD:
      if (IsWord(address)) return NewCG_GenAddressAdd(address);
      break;
    case ETYPCON:
      if (IsWord(address) && IsWord(address->operand)) return NewCG_GenMemory(address->operand);
      break;
    default: break;
  }
  return NewCG_Dereference(NewCG_GenInteger(address));
}

}  // namespace

X86Operand NewCG_GenMemory(ExprNode* address) {
  if (address->kind == EOBJREF) return NewCG_ObjectOperand(address->object);
  return GenComputedMemory(address);
}

X86Operand NewCG_GenLvalue(ExprNode* node) {
  CError_Assert(node->kind == EINDIRECT);
  X86Operand place = NewCG_GenMemory(node->operand);
  // Preparation has found whether the access to a named object is volatile: it is its only effect.
  place.isVolatile = IsObjectValue(node) ? node->hasSideEffects : NewCG_IsVolatileAccess(node);
  return place;
}

X86Operand NewCG_ProtectPlace(const X86Operand& place, const ExprNode* next) {
  if (!next->hasSideEffects) return place;
  auto copyOf = [](int32_t reg) { return NewCG_LoadTemporary(Oper_MakeVirtualRegister(reg)).reg; };
  X86Operand result = place;
  if (place.Is(X86OperandKind::VirtualMemory) && IsVariableRegister(place.reg))
    result.reg = copyOf(place.reg);
  if (IsVariableRegister(place.index)) result.index = copyOf(place.index);
  return result;
}

void NewCG_ReassociateAddress(ExprNode* sum) {
  CError_CheckNesting();
  if (sum->left->kind == EMUL) {
    std::swap(sum->left, sum->right);
    sum->flags ^= kExprSwapped;
  }
  if (sum->left->kind == EADD) NewCG_ReassociateAddress(sum->left);
  FactorIndexes(sum);
}
