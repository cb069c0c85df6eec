// A routine with a result of 8 bytes, or a floating one, takes the address of that result as its
// first argument and returns it. The operation becomes an indirection through the call.

#include "compiler/x86/selection/Int64Lowering.h"

#include <array>
#include <string_view>
#include <vector>

#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/expressions/CIRTransform.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/CFunc.h"

namespace {

// A signed routine follows its unsigned twin, and one for double that for float.
// clang-format off
enum Routine : uint8_t {
  kNeg, kInv, kAdd, kSub, kMul, kDiv, kDivSigned, kMod, kModSigned, kShl, kShr, kShrSigned,
  kAnd, kOr, kXor, kCompare, kCompareSigned, kWiden, kWidenSigned,
  kToFloat, kSignedToFloat, kToDouble, kSignedToDouble,
  kFromFloat, kSignedFromFloat, kFromDouble, kSignedFromDouble,
  kRoutineCount
};
constexpr std::string_view kRoutineNames[kRoutineCount] = {
    "__rt_neg64", "__rt_inv64", "__rt_add64", "__rt_sub64", "__rt_mul64",
    "__rt_divu64", "__rt_divs64", "__rt_modu64", "__rt_mods64",
    "__rt_shl64", "__rt_shru64", "__rt_shrs64",
    "__rt_and64", "__rt_or64", "__rt_eor64", "__rt_cmpu64", "__rt_cmps64",
    "__rt_ultoi64", "__rt_sltoi64",
    "__rt_u64tof32", "__rt_s64tof32", "__rt_u64tof64", "__rt_s64tof64",
    "__rt_f32tou64", "__rt_f32tos64", "__rt_f64tou64", "__rt_f64tos64",
};
// clang-format on

struct ResultTemp {
  ObjectRecord* object;
  bool inUse;
};

struct {
  std::array<ObjectRecord*, kRoutineCount> routines;
  std::vector<ResultTemp> temps;  // of the function
} lowering;

ExprNode* CIRTransform_LowerInt64(ExprNode* node, bool used);

bool Is64Bit(const TypeRecord* type) { return IsEightByteInteger(type); }

Routine BySign(Routine unsignedRoutine, const TypeRecord* type) {
  return static_cast<Routine>(unsignedRoutine + !CParser_IsUnsignedType(type));
}

ObjectRecord* CIRTransform_GetRoutine(Routine routine) {
  ObjectRecord*& function = lowering.routines[routine];
  if (function) return function;
  const bool compares = routine == kCompare || routine == kCompareSigned;
  FunctionType* type =
      CDecl_NewFunctionType(compares ? static_cast<TypeRecord*>(&TypeShort) : &TypeVoidPtr);
  type->args = &OldStyleArgumentList;
  function = CParser_NewGlobalFunctionObject();
  function->name = NameTable_Intern(kRoutineNames[routine]);
  function->type = type;
  return function;
}

ObjectRecord* CIRTransform_GetTemp(TypeRecord* type) {
  for (ResultTemp& temp : lowering.temps) {
    if (temp.inUse || temp.object->type->size != type->size) continue;
    temp.inUse = true;
    return temp.object;
  }
  return lowering.temps.emplace_back(CFunc_NewTempObject(type), true).object;
}

ExprNode* NewCall(Routine routine, ExprNode* first, ExprNode* second, ExprNode* third = nullptr) {
  ObjectRecord* function = CIRTransform_GetRoutine(routine);
  ExprList* rest = CExpr_NewList(second, third ? CExpr_NewList(third) : nullptr);
  return CExpr2_NewCallNode(CExpr_NewObjectRefNode(function, true), CExpr_NewList(first, rest),
                            function->Function());
}

// What builds nodes is kept out of line, so that the walk over the many trees that need none
// runs without its frame.
[[gnu::noinline]] ExprNode* CallForResult(Routine routine, TypeRecord* type, ExprNode* left,
                                          ExprNode* right = nullptr) {
  ExprNode* address = CExpr_NewObjectRefNode(CIRTransform_GetTemp(type), true);
  ExprNode* call = NewCall(routine, address, left, right);
  ExprNode* result = CExpr_NewIndirectNode(call, type);
  call->flags |= kExprHiddenResult;
  return result;
}

[[gnu::noinline]] ExprNode* NewComparison(ExprKind kind, Routine routine, ExprNode* left,
                                          ExprNode* right, TypeRecord* type) {
  ExprNode* zero = CExpr_NewIntConstNode(&TypeShort, 0);
  ExprNode* comparison = CExpr_NewBinaryNode(NewCall(routine, left, right), zero, kind);
  comparison->type = type;
  return comparison;
}

ExprNode* CIRTransform_TestNonZero(ExprNode* value) {
  if (!Is64Bit(value->type)) return value;
  return NewComparison(ENOTEQU, kCompare, value, CExpr_NewIntConstNode(&TypeULongLong, 0),
                       CParser_GetBoolResultType());
}

ExprNode* ConvertedTo(TypeRecord* type, ExprNode* value) {
  if (value->type->size == type->size) return value;
  return value->kind == EINTCONST ? CExpr_NewIntConstNode(type, value->intValue.SignedLow())
                                  : CExpr_NewConversionNode(value, type);
}

[[gnu::noinline]] ExprNode* CIRTransform_LowerIncDec(ExprNode* node, bool used) {
  CIRTransform target;
  CIRTransform_SetupLValue(target, node->operand);
  auto value = [&target] { return CIRTransform_MakeLValueRef(target); };
  ExprNode* result = NewCall(node->kind == EPOSTINC || node->kind == EPREINC ? kAdd : kSub,
                             value()->operand, value(), CExpr_NewIntConstNode(node->type, 1));
  if (used && (node->kind == EPREINC || node->kind == EPREDEC)) {
    result = CExpr_NewIndirectNode(result, node->type);
  } else if (used) {
    ObjectRecord* old = CIRTransform_GetTemp(node->type);
    auto saved = [&] {
      return CExpr_NewIndirectNode(CExpr_NewObjectRefNode(old, true), node->type);
    };
    result = CExpr_NewCommaNode(CExpr_NewAssignmentNode(saved(), value()), result);
    result = CExpr_NewCommaNode(result, saved());
  }
  return CIRTransform_AddSetup(target, result);
}

Routine RoutineOf(const ExprNode* node) {
  switch (node->kind) {
    case EMUL: return kMul;
    case EDIV: return BySign(kDiv, node->type);
    case EMODULO: return BySign(kMod, node->type);
    case EADD: return kAdd;
    case ESUB: return kSub;
    case ESHL: return kShl;
    case ESHR: return BySign(kShr, node->type);
    case EAND: return kAnd;
    case EXOR: return kXor;
    case EOR: return kOr;
    default: CError_InternalError();
  }
}

ExprNode* LowerBinary(ExprNode* node, bool used) {
  const bool compares = IsComparisonKind(node->kind);
  const bool wide = Is64Bit(compares ? node->left->type : node->type);
  // An unused comparison of any type keeps only the evaluation of its operands, left to right.
  if (!used && (wide || compares)) return CExpr_NewCommaNode(node->left, node->right);
  if (!wide) return node;
  if (compares) {
    return NewComparison(node->kind, BySign(kCompare, node->left->type), node->left, node->right,
                         node->type);
  }
  const bool shifts = node->kind == ESHL || node->kind == ESHR;
  return CallForResult(RoutineOf(node), node->type, node->left,
                       shifts ? ConvertedTo(&TypeShort, node->right) : node->right);
}

// A routine can write its result straight into the target.
[[gnu::noinline]] ExprNode* LowerAssignment(ExprNode* node) {
  ExprNode* value = node->right;
  if (!Is64Bit(node->type) || value->kind != EINDIRECT || !IsCallKind(value->operand->kind) ||
      !(value->operand->flags & kExprHiddenResult) || CParser_IsVolatileNode(node->left))
    return node;
  CError_Assert(node->left->kind == EINDIRECT);
  value->operand->flags &= ~kExprHiddenResult;
  value->operand->call.arguments->expr = node->left->operand;
  value->type = node->type;
  return value;
}

ExprNode* CIRTransform_LowerIntToInt64(ExprNode* node) {
  const TypeRecord* from = node->operand->type;
  TypeRecord* word = CParser_IsUnsignedType(from) ? &TypeULong : &TypeLong;
  return CallForResult(BySign(kWiden, from), node->type, ConvertedTo(word, node->operand));
}

[[gnu::noinline]] ExprNode* LowerConversion(ExprNode* node) {
  const TypeRecord *from = node->operand->type, *to = node->type;
  auto isSingle = [](const TypeRecord* type) { return type->size == TypeFloat.size; };
  if (Is64Bit(from) && IsFloating(to))
    return CallForResult(BySign(isSingle(to) ? kToFloat : kToDouble, from), node->type,
                         node->operand);
  if (!Is64Bit(to) || Is64Bit(from)) return node;
  if (!IsFloating(from)) return CIRTransform_LowerIntToInt64(node);
  return CallForResult(BySign(isSingle(from) ? kFromFloat : kFromDouble, to), node->type,
                       node->operand);
}

ExprNode* LowerComma(ExprNode* node, bool used) {
  node->left = CIRTransform_LowerInt64(node->left, false);
  node->right = CIRTransform_LowerInt64(node->right, used);
  if (!used) node->type = node->right->type;
  return node;
}

// Whether a used operand stays as it is, seen without a call: a constant, a named object's read, or
// an operator on two of those that works on less than 8 bytes, read or not through an indirection,
// which lowers nothing itself.
bool IsLoweredAlready(const ExprNode* operand) {
  auto isLeaf = [](const ExprNode* node) { return node->kind == EINTCONST || IsObjectValue(node); };
  if (isLeaf(operand)) return true;
  if (operand->kind == EINDIRECT) operand = operand->operand;
  if (!IsKindBetween(operand->kind, EMUL, EOR) || !isLeaf(operand->left) || !isLeaf(operand->right))
    return false;
  return !Is64Bit(IsComparisonKind(operand->kind) ? operand->left->type : operand->type);
}

ExprNode* CIRTransform_LowerInt64(ExprNode* node, bool used) {
  CError_CheckNesting();
  const ExprKind kind = node->kind;
  if (kind == ECOMMA) return LowerComma(node, used);
  if (IsCompoundAssignmentKind(kind) && Is64Bit(node->type))
    return CIRTransform_LowerInt64(CIRTransform_LowerCompoundAssignment(node), used);

  auto lower = [](ExprNode*& operand) {
    if (!IsLoweredAlready(operand)) operand = CIRTransform_LowerInt64(operand, true);
  };
  if (kind == ELOGNOT || kind == ELAND || kind == ELOR) {
    ForEachOperand(node, [&lower](ExprNode*& operand) {
      lower(operand);
      operand = CIRTransform_TestNonZero(operand);
    });
  } else {
    ForEachOperand(node, lower);
  }

  if (IsKindBetween(kind, EMUL, EOR)) return LowerBinary(node, used);
  if (IsIncDecKind(kind) && Is64Bit(node->type)) return CIRTransform_LowerIncDec(node, used);
  switch (kind) {
    case EMONMIN:
    case EBINNOT:
      if (!Is64Bit(node->type)) return node;
      if (!used) return node->operand;
      return CallForResult(kind == EMONMIN ? kNeg : kInv, node->type, node->operand);
    case EASS: return LowerAssignment(node);
    case ETYPCON: return used ? LowerConversion(node) : node->operand;
    case ECOND: node->cond.condition = CIRTransform_TestNonZero(node->cond.condition); return node;
    default: return node;
  }
}

// Whether lowering would leave the tree as it is, as it leaves most: no node in it works on 8
// bytes, and no conversion or comparison whose value is not used is dropped. The walk only reads,
// so that such a tree is neither written again nor walked with the lowering's frame.
bool NeedsNoLowering(ExprNode* node, bool used) {
  CError_CheckNesting();
  if (Is64Bit(node->type)) return false;
  const ExprKind kind = node->kind;
  if (kind == ECOMMA) {
    return NeedsNoLowering(node->left, false) && NeedsNoLowering(node->right, used) &&
           (used || node->type == node->right->type);
  }
  if (!used && (kind == ETYPCON || IsComparisonKind(kind))) return false;
  bool unchanged = true;
  ForEachOperand(node, [&unchanged](ExprNode* operand) {
    // A constant or a named object's read has no operand that lowering could change.
    const bool isLeaf = operand->kind == EINTCONST || IsObjectValue(operand);
    unchanged = unchanged && (isLeaf ? !Is64Bit(operand->type) : NeedsNoLowering(operand, true));
  });
  return unchanged;
}

// The walk that marked the objects of the body found most trees to hold neither a node of 8 bytes
// nor one that moves control, such as a comma. Of such a tree lowering drops at most the top node,
// a conversion or a comparison whose value is not used.
bool NeedsNoLowering(const Statement* statement, bool used) {
  constexpr uint8_t kPlain = kStatementNoEightByteIntegers | kStatementNoControlFlow;
  if ((statement->flags & kPlain) != kPlain) return NeedsNoLowering(statement->expr, used);
  const ExprKind kind = statement->expr->kind;
  return used || !(kind == ETYPCON || IsComparisonKind(kind));
}

}  // namespace

void CInt64_Init() { lowering = {}; }

// The pass runs whatever pragma longlong says: a type declared while it was on keeps its 8 bytes,
// and selection has no sequences for them.
void CIRTransform_LowerFunction(Statement* head) {
  lowering.temps.clear();
  for (Statement* statement = head; statement; statement = statement->next) {
    if (!statement->HasExpression()) continue;
    ExprNode*& expr = statement->expr;
    const bool used = statement->kind != StatementKind::Expression;
    if (NeedsNoLowering(statement, used)) continue;
    // What the lowering makes may move control, as a comma does.
    statement->flags &= ~kStatementNoControlFlow;
    for (ResultTemp& temp : lowering.temps) temp.inUse = false;
    expr = CIRTransform_LowerInt64(expr, used);
    if (statement->IsConditionalJump()) expr = CIRTransform_TestNonZero(expr);
  }
}
