// Assignments, compound assignments, increments and decrements.
//
// `a op= b` has the value of `a = a op b` with `a` evaluated once. A compound node computes at the
// type of `a`, so it is built only where that gives the same result; everything else is spelled
// out here.
#include "compiler/frontend/expressions/CIRTransform.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

bool IsDivision(ExprKind kind) { return kind == EDIVASS || kind == EMODASS; }
bool IsAdditive(ExprKind kind) { return kind == EADDASS || kind == ESUBASS; }

bool AcceptsFloating(ExprKind kind) {
  return kind == EMULASS || kind == EDIVASS || IsAdditive(kind);
}

bool IsFitOperand(ExprKind kind, const TypeRecord* type) {
  return IsIntegral(type) || (IsFloating(type) && AcceptsFloating(kind));
}

ExprNode* IllegalOperand(ExprNode* lvalue) {
  CError_Error(ErrorCode::IllegalOperand);
  return lvalue;
}

// Whether the assignment leaves its target as it is.
bool IsIdentity(ExprKind kind, const ExprNode* lvalue, const ExprNode* value) {
  if (CParser_IsVolatileNode(lvalue) || IsFloating(value->type) != IsFloating(lvalue->type))
    return false;
  switch (kind) {
    case EMULASS:
    case EDIVASS: return CExpr_IsConstOne(value);
    case EMODASS: return false;
    case EANDASS: return CExpr_IsAllOnes(value);
    default: return IsIntConstZero(value);
  }
}

ExprNode* NewCompoundNode(ExprKind kind, ExprNode* lvalue, ExprNode* value) {
  return IsIdentity(kind, lvalue, value) ? lvalue : CExpr_NewAssignmentNode(lvalue, value, kind);
}

ExprNode* MakePointerStep(ExprKind kind, ExprNode* lvalue, ExprNode* index) {
  if (!IsAdditive(kind) || !IsIntegralOrEnum(index->type)) return IllegalOperand(lvalue);
  ExprNode* sum = IsIntConstZero(index) ? lvalue : CExpr_MakePointerAdd(lvalue, index);
  ExprNode* offset = sum == lvalue ? CExpr_NewIntConstNode(&TypeInt, 0) : sum->right;
  return NewCompoundNode(kind, lvalue, offset);
}

// Whether computing at the target's own type gives what the common type would.
bool CanComputeInPlace(ExprKind kind, const ExprNode* lvalue, const ExprNode* value) {
  const TypeRecord* type = lvalue->type;
  if (type == &TypeBool) return kind == EANDASS;
  if (IsFloating(type)) {
    if (!IsFloating(value->type) || value->type->size <= type->size) return true;
    return value->kind == EFLOATCONST &&
           CMachine_RoundFloatConst(type, value->floatValue) == value->floatValue;
  }
  // The code generators compute at the type of a floating operand.
  if (IsFloating(value->type)) return !IsBitfieldValue(lvalue);
  // The low bits of every other operation depend on the low bits of its operands alone.
  if (!IsDivision(kind)) return true;
  const TypeRecord* common = CExpr_CommonArithmeticType(lvalue, value);
  return common->size == type->size &&
         CParser_IsUnsignedType(common) == CParser_IsUnsignedType(type);
}

// The right operand as the compound node wants it.
ExprNode* ConvertForCompoundNode(ExprKind kind, TypeRecord* type, ExprNode* value) {
  if (IsIntegral(type) && IsFloating(value->type)) return value;
  if (type == &TypeBool) return CExpr_ConvertArithmetic(value, &TypeUChar);
  if (kind == EMULASS && type->size == 1) type = type == &TypeUChar ? &TypeUInt : &TypeInt;
  return CExpr_AssignmentConversion(value, type, 0);
}

ExprNode* SpellOut(ExprKind kind, ExprNode* lvalue, ExprNode* value) {
  CIRTransform target;
  CIRTransform_SetupLValue(target, lvalue, TempKind::Expression);
  ExprNode* result = CExpr_MakeBinaryOperation(OperationOfAssignment(kind),
                                               CIRTransform_MakeLValueRef(target), value);
  if (target.type == &TypeBool)
    result = CExpr2_ConvertToBool(result, false);
  else if (result->type != target.type)
    result = CExpr_ConvertArithmetic(result, target.type);
  ExprNode* assignment = CExpr_NewAssignmentNode(CIRTransform_MakeLValueRef(target), result);
  return CIRTransform_AddSetup(target, assignment);
}

// An operand that is not arithmetic can still convert to an arithmetic type. A class that offers
// only one keeps it, so that nothing is cut off before the operation.
ExprNode* ArithmeticOperand(ExprNode* value, TypeRecord* targetType) {
  if (IsClass(value->type)) {
    const ObjectList* functions = CExpr2_GetConversionFunctions(value->type->As<ClassType>());
    if (functions && !functions->next && IsArithmetic(ConvertedTypeOf(functions->object)))
      targetType = ConvertedTypeOf(functions->object);
  }
  if (!IsArithmetic(value->type)) value = CExpr_AssignmentConversion(value, targetType, 0);
  return IsEnum(value->type) ? CExpr_ConvertEnumToInt(value) : value;
}

}  // namespace

ExprNode* CExpr_MakeAssignment(ExprNode* lvalue, ExprNode* value) {
  if (IsSOMClass(lvalue->type)) {
    CError_Error(ErrorCode::SomAssignment);
    return lvalue;
  }
  return CExpr_NewAssignmentNode(lvalue,
                                 CExpr_AssignmentConversion(value, lvalue->type, CVOf(lvalue)));
}

ExprNode* CExpr_MakeCompoundAssignment(ExprKind kind, ExprNode* lvalue, ExprNode* value) {
  if (IsPointer(lvalue->type)) return MakePointerStep(kind, lvalue, value);
  if (IsEnum(lvalue->type) && !gOptions.cplusplus) lvalue = CExpr_ConvertEnumToInt(lvalue);
  if (!IsFitOperand(kind, lvalue->type)) return IllegalOperand(lvalue);

  value = ArithmeticOperand(value, lvalue->type);
  if (!IsFitOperand(kind, value->type)) return IllegalOperand(lvalue);
  if (IsDivision(kind) && CExpr_IsConstZero(value)) {
    CError_Error(ErrorCode::DivisionByZero);
    return lvalue;
  }

  if (!CanComputeInPlace(kind, lvalue, value)) return SpellOut(kind, lvalue, value);
  return NewCompoundNode(kind, lvalue, ConvertForCompoundNode(kind, lvalue->type, value));
}

ExprNode* CExpr_MakeIncDec(ExprKind kind, ExprNode* operand) {
  operand = CExpr2_MakeLvalue(operand, true, true);
  if (operand->kind != EINDIRECT) return operand;

  if (operand->type == &TypeBool && kind == EPOSTINC) return CExpr2_MakeBoolPostIncrement(operand);
  if (operand->type == &TypeBool && kind == EPREINC)
    return CExpr_NewAssignmentNode(operand, CExpr_NewIntConstNode(&TypeBool, 1));
  CExpr_CheckIncDecOperand(operand);
  return CExpr_NewUnaryNode(operand, kind);
}
