// Lvalues that are evaluated once and used twice, and the compound assignments built from them.
#include "compiler/frontend/expressions/CIRTransform.h"

#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/statements/CFunc.h"

// Leaves one of two states. A plain variable sets object and needs no setup; for other addresses,
// setup stores the address in temp. For `*p++ += 1` that is `temp = p++`, and both uses then read
// through temp, so p moves once.
void CIRTransform_SetupLValue(CIRTransform& transform, ExprNode* lvalue, TempKind tempKind) {
  CError_Assert(lvalue->kind == EINDIRECT);
  transform = {.type = lvalue->type, .flags = static_cast<uint8_t>(CVOf(lvalue))};

  ExprNode* address = lvalue->operand;
  // The bit-field wrapper is taken off so that the plain address can be stored; its type is kept
  // for MakeLValueRef to put back.
  if (address->kind == EBITFIELD) {
    transform.bitfieldType = address->type;
    address = address->operand;
  }
  if (address->kind == EOBJREF) {
    transform.object = address->object;
    return;
  }

  address = CExpr_RetypeAddress(address, transform.type);
  TypeRecord* pointerType = CDecl_NewPointerType(transform.type);
  transform.temp = tempKind == TempKind::Expression
                       ? CExpr_NewTempNode(pointerType, true)
                       : CExpr_NewObjectRefNode(CFunc_NewTempObject(pointerType), true);
  transform.setup = CExpr_NewAssignmentNode(
      CExpr_NewIndirectNode(CExpr_CopyNode(transform.temp), pointerType), address);
}

// Builds new nodes on every call, so the read and the write don't share a tree. Depends on
// SetupLValue having run.
ExprNode* CIRTransform_MakeLValueRef(const CIRTransform& transform) {
  ExprNode* address = transform.object ? CExpr_NewObjectRefNode(transform.object, true)
                                       : CExpr_NewIndirectNode(CExpr_CopyNode(transform.temp),
                                                               transform.setup->type);
  if (transform.bitfieldType)
    address = Retyped(CExpr_NewUnaryNode(address, EBITFIELD), transform.bitfieldType);
  return WithFlags(CExpr_NewIndirectNode(address, transform.type), transform.flags);
}

// The comma makes setup run before temp is read. The setup node isn't copied, so add it to one
// expression only.
ExprNode* CIRTransform_AddSetup(const CIRTransform& transform, ExprNode* expression) {
  return transform.setup ? CExpr_NewCommaNode(transform.setup, expression) : expression;
}

ExprNode* CIRTransform_LowerCompoundAssignment(ExprNode* node) {
  CError_Assert(IsCompoundAssignmentKind(node->kind));
  CIRTransform target;
  CIRTransform_SetupLValue(target, node->left);

  // The right operand's type is the type of the operation: for a char c and a double d, `c += d`
  // becomes `c = (char)((double)c + d)`.
  const bool converts = target.type != node->right->type;
  ExprNode* result = CIRTransform_MakeLValueRef(target);
  if (converts) result = CExpr_NewConversionNode(result, node->right->type);
  result = CExpr_NewBinaryNode(result, node->right, OperationOfAssignment(node->kind));
  // A bool takes the test against zero instead, so 1 + 2 is stored as true and not as 3.
  if (target.type == &TypeBool)
    result = CExpr2_ConvertToBool(result, false);
  else if (converts)
    result = CExpr_NewConversionNode(result, target.type);

  ExprNode* assignment = CExpr_NewAssignmentNode(CIRTransform_MakeLValueRef(target), result);
  return CIRTransform_AddSetup(target, assignment);
}
