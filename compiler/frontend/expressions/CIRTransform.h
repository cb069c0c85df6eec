// Rewrites `a op= b` as `a = a op b` with the address of `a` evaluated once, for the targets that
// the parser or a code generator can't update in place.
#pragma once

#include "compiler/frontend/model/ExprNode.h"

// An lvalue that can be referred to any number of times.
struct CIRTransform {
  ObjectRecord* object = nullptr;  // The target, when it is a named object.
  ExprNode* temp = nullptr;        // Otherwise the address of the temporary with its address,
  ExprNode* setup = nullptr;       // and the assignment that fills that temporary.
  TypeRecord* type = nullptr;
  TypeRecord* bitfieldType = nullptr;
  uint8_t flags = 0;
};

enum class TempKind : uint8_t {
  Local,       // A local of the function being generated.
  Expression,  // An ETEMP, for the parser, whose tree may end up in any function.
};

// Fills the record for a target lvalue.
void CIRTransform_SetupLValue(CIRTransform& transform, ExprNode* lvalue,
                              TempKind tempKind = TempKind::Local);
// A fresh lvalue of the target.
ExprNode* CIRTransform_MakeLValueRef(const CIRTransform& transform);
// The expression, after the saving of the target's address when that is needed.
ExprNode* CIRTransform_AddSetup(const CIRTransform& transform, ExprNode* expression);
// The plain assignment for a compound one. The operation is done at the type of the right operand.
ExprNode* CIRTransform_LowerCompoundAssignment(ExprNode* node);
