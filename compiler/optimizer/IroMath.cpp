// Algebraic simplifications that need no data flow: first on the trees of statements, where sums
// can be reshaped freely, and then on the fresh linear code.

#include <algorithm>
#include <optional>

#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

// Trees

bool IsBitwiseKind(ExprKind kind) { return kind == EAND || kind == EXOR || kind == EOR; }
bool IsAssociativeKind(ExprKind kind) {
  return kind == EMUL || kind == EADD || IsBitwiseKind(kind);
}
bool IsEqualityKind(ExprKind kind) { return kind == EEQU || kind == ENOTEQU; }

ExprNode* NewConstant(TypeRecord* type, CInt64 value) {
  return CExpr_NewInt64ConstNode(type, CMachine_NormalizeIntConst(type, value));
}

CInt64 Combine(ExprKind kind, CInt64 a, CInt64 b) {
  switch (kind) {
    case EMUL: return CInt64_Mul(a, b);
    case EADD: return CInt64_Add(a, b);
    case EAND: return CInt64_And(a, b);
    case EXOR: return CInt64_Xor(a, b);
    default: return CInt64_Or(a, b);
  }
}

// Whether the node is `x op constant`, on words.
bool HasConstantOperand(const ExprNode* e, ExprKind op) {
  return e->kind == op && IroUtil_IsWordType(e->type) && IroUtil_IsWordType(e->left->type) &&
         e->right->kind == EINTCONST;
}

// An address as its variable terms and one constant.
struct AddressSum {
  std::vector<ExprNode*> terms;
  uint32_t offset = 0;

  void Add(ExprNode* e) {
    if (e->kind == EINTCONST) {
      offset += e->intValue.Low();
    } else if (e->kind == EADD && IroUtil_IsWordType(e->type)) {
      Add(e->left);
      Add(e->right);
    } else if (HasConstantOperand(e, EMUL) && HasConstantOperand(e->left, EADD)) {
      offset += e->right->intValue.Low() * e->left->right->intValue.Low();
      ExprNode* product = CExpr_CopyNode(e);
      product->left = e->left->left;
      terms.push_back(product);
    } else {
      terms.push_back(e);
    }
  }

  // Moves the first object, or else the first load, to the front.
  bool PutBaseFirst() {
    auto base = std::ranges::find(terms, EOBJREF, &ExprNode::kind);
    if (base == terms.end()) base = std::ranges::find(terms, EINDIRECT, &ExprNode::kind);
    if (base == terms.end()) return false;
    std::rotate(terms.begin(), base, base + 1);
    return true;
  }
};

// a + (i + 2) * 4 becomes (a + 8) + i * 4.
ExprNode* IroMath_ReassociateAddress(ExprNode* address) {
  AddressSum sum;
  sum.Add(address);
  auto isWord = [](const ExprNode* term) { return IroUtil_IsWordType(term->type); };
  if (sum.terms.empty() || !std::ranges::all_of(sum.terms, isWord)) return address;

  const auto offsetPlace = sum.PutBaseFirst() ? sum.terms.begin() + 1 : sum.terms.end();
  if (sum.offset) sum.terms.insert(offsetPlace, NewConstant(&TypeLong, sum.offset));
  ExprNode* result = sum.terms.front();
  for (ExprNode* term : std::span(sum.terms).subspan(1)) {
    result = CExpr_NewBinaryNode(result, term, EADD);
    result->type = address->type;
    result->flags = address->flags;
  }
  return result;
}

void IroMath_Canonicalize(ExprNode* e) {
  if (e->kind == EINDIRECT && e->operand->kind == EADD)
    e->operand = IroMath_ReassociateAddress(e->operand);
  if (!IsIntegral(e->type) || !(IsAssociativeKind(e->kind) || IsEqualityKind(e->kind))) return;
  if (e->left->kind == EINTCONST && e->right->kind != EINTCONST) std::swap(e->left, e->right);

  // ~y == c becomes y == ~c.
  if (IsEqualityKind(e->kind) && e->right->kind == EINTCONST && e->left->kind == EBINNOT &&
      IroUtil_TypesMatch(e->left->type, e->left->operand->type)) {
    e->left = e->left->operand;
    e->right = NewConstant(e->left->type, CInt64_Inv(e->right->intValue));
  }
}

// A chain of one bitwise operator over constants and loads of one variable.
struct BitChain {
  const ExprNode* top;
  ExprNode* load = nullptr;
  int loadCount = 0;
  std::optional<CInt64> constant = {};

  // Right operands go first, so that a long chain of other things is given up at once.
  bool Scan(ExprNode* e) {
    if (e->kind == EINTCONST) {
      constant = constant ? Combine(top->kind, *constant, e->intValue) : e->intValue;
      return true;
    }
    if (!IroUtil_TypesMatch(e->type, top->type)) return false;
    if (e->kind == top->kind) return Scan(e->right) && Scan(e->left);
    if (!IsObjectValue(e) || (load && load->operand->object != e->operand->object)) return false;
    load = e;
    ++loadCount;
    return !CParser_IsVolatileNode(e) && !CParser_IsVolatileObject(e->operand->object);
  }
};

// (x | 1) | x becomes x | 1.
void IroMath_MergeBitChains(ExprNode* e) {
  if (!IsBitwiseKind(e->kind) || (e->left->kind != e->kind && e->right->kind != e->kind)) return;
  BitChain chain = {e};
  if (!chain.Scan(e) || !chain.load || !chain.constant || (e->kind == EXOR && chain.loadCount > 1))
    return;
  e->left = chain.load;
  e->right = NewConstant(e->type, *chain.constant);
}

// (x op c1) op c2 becomes x op (c1 op c2).
void IroMath_FoldConstantPairs(ExprNode* e) {
  if (!IsAssociativeKind(e->kind) || !IsIntegral(e->type) || e->right->kind != EINTCONST) return;
  const ExprNode* inner = e->left;
  if (inner->kind != e->kind || inner->right->kind != EINTCONST ||
      !IroUtil_IsIntegerType(inner->type) || inner->type->size != e->type->size)
    return;
  e->right = NewConstant(e->type, Combine(e->kind, inner->right->intValue, e->right->intValue));
  e->left = inner->left;
}

// Calls are not entered.
void SimplifyTree(ExprNode* e) {
  if (!IsUnaryKind(e->kind) && !IsBinaryKind(e->kind)) return;
  ForEachOperand(e, SimplifyTree);
  IroMath_Canonicalize(e);
  IroMath_MergeBitChains(e);
  IroMath_FoldConstantPairs(e);
}

// Linear code

void ReducePowerOfTwo(LinearNode* node) {
  const int shift = IroUtil_PowerOfTwo(node->right);
  if (shift < 0 || !IsIntegral(node->type) || node->type->size > kPointerSize) return;
  if (node->op != EMUL && !CParser_IsUnsignedType(node->type)) return;
  IroUtil_BecomeIntConstant(node->right, node->op == EMODULO ? (1 << shift) - 1 : shift);
  node->op = node->op == EMUL ? ESHL : node->op == EDIV ? ESHR : EAND;
}

LinearNode* IntegralConsumer(const LinearNode* node, ExprKind op) {
  LinearNode* consumer = node ? node->consumer : nullptr;
  return consumer && consumer->Is(op) && IsIntegral(consumer->type) ? consumer : nullptr;
}

// (T)!(U)(a == b) becomes a != b.
void NegateComparison(LinearNode* comparison) {
  LinearNode* inner = IntegralConsumer(comparison, ETYPCON);
  LinearNode* negation = IntegralConsumer(inner, ELOGNOT);
  LinearNode* outer = IntegralConsumer(negation, ETYPCON);
  if (!outer || outer->type->size != comparison->type->size) return;
  comparison->op = ENOTEQU;
  comparison->type = outer->type;
  IroUtil_RedirectOperand(outer, comparison);
  for (LinearNode* node : {inner, negation, outer}) IroUtil_DeleteNode(node);
}

std::optional<ExprKind> CompoundFormOf(ExprKind operation) {
  for (ExprKind kind :
       {EMULASS, EDIVASS, EMODASS, EADDASS, ESUBASS, ESHLASS, ESHRASS, EANDASS, EXORASS, EORASS}) {
    if (OperationOfAssignment(kind) == operation) return kind;
  }
  return std::nullopt;
}

// The code generators expect the right side of a compound assignment to have the target's type, or
// to be a pointer's offset. They update neither narrow nor 64-bit integers in place in all cases.
bool FitsCompoundAssignment(const TypeRecord* target, const LinearNode* operation) {
  const TypeRecord* value = operation->right->type;
  if (!IroUtil_TypesMatch(target, operation->type)) return false;
  if (IsPointer(target))
    return (operation->op == EADD || operation->op == ESUB) && IroUtil_IsWordType(value);
  return (IroUtil_IsWordType(target) || IsFloating(target)) && IroUtil_TypesMatch(target, value);
}

// x = x op y becomes x op= y.
void FormCompoundAssignment(LinearNode* assignment) {
  LinearNode *target = assignment->left, *operation = assignment->right;
  if (operation->kind != LinearKind::Binary || !IroUtil_GetVarAccess(target) ||
      !IroUtil_ExprEqual(target, operation->left) ||
      !FitsCompoundAssignment(target->type, operation) ||
      IroUtil_IsVolatile(target) != IroUtil_IsVolatile(operation->left))
    return;
  const std::optional<ExprKind> compound = CompoundFormOf(operation->op);
  if (!compound) return;
  assignment->op = *compound;
  IroUtil_RedirectOperand(operation, std::exchange(operation->right, nullptr));
  IroUtil_DeleteExpr(operation);
}

// Whether the statement is a constant, an address, or loads that start from a variable.
bool IsUnusedValue(const LinearNode* root) {
  if (root->kind == LinearKind::Operand) return root->op != EINSTRUCTION;
  while (root->Is(EINDIRECT) && !IroUtil_IsVolatile(root)) root = root->left;
  return root->Is(EOBJREF);
}

}  // namespace

void IroMath_SimplifyTrees(Statement* head) {
  for (Statement* statement = head; statement; statement = statement->next) {
    if (statement->HasExpression()) SimplifyTree(statement->expr);
  }
}

void IroMath_SimplifyLinear() {
  for (LinearNode* node : AllNodes()) {
    if (node->Is(EMUL) || node->Is(EDIV) || node->Is(EMODULO))
      ReducePowerOfTwo(node);
    else if (node->Is(EEQU))
      NegateComparison(node);
    else if (node->Is(EASS))
      FormCompoundAssignment(node);
    else if (node->IsStatementRoot() && IsUnusedValue(node))
      IroUtil_DeleteExpr(node);
  }
}
