// Lvalues and temporaries. C++ makes lvalues of assignments, prefix increments and conditionals;
// here they get the form EINDIRECT(address) that every consumer expects.
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Sizes the buffer that the constant writers fill, so it must not be less than the size of the
// largest constant type.
constexpr int kLargestConstantSize = 8;

ExprNode* MakeStaticConstant(const ExprNode* constant) {
  uint8_t bytes[kLargestConstantSize] = {};
  if (constant->kind == EFLOATCONST) {
    CMachine_WriteFloatConst(constant->type, constant->floatValue, bytes);
  } else {
    const bool isInteger = IsIntegralOrEnum(constant->type);
    // Constants that are not integers, such as pointers, are written as unsigned long.
    CMachine_WriteIntConst(isInteger ? StripEnum(constant->type) : &TypeULong, constant->intValue,
                           bytes);
  }
  ObjectRecord* object = CInit_NewAnonymousObject(constant->type);
  CInit_DeclareData(object, bytes, nullptr);
  return CExpr_MakeObjectRef(object);
}

// The ETEMP node stands for the temporary's address. It is copied so that each use has a node of
// its own, since nodes get overwritten in place here.
ExprNode* ValueOfTemp(const ExprNode* temp) {
  return CExpr_NewIndirectNode(CExpr_CopyNode(temp), temp->temp.type);
}

// (e, *address), with a bit-field's designator kept right under the EINDIRECT.
ExprNode* DesignateAfter(ExprNode* e, ExprNode* address) {
  if (address->kind == EBITFIELD)
    address->operand = CExpr_NewCommaNode(e, address->operand);
  else
    address = CExpr_NewCommaNode(e, address);
  // The flags of e are carried over, so the new designator keeps its qualifiers.
  return WithFlags(CExpr_NewIndirectNode(address, e->type), e->flags);
}

// A branch that reads a const object has been folded to its value; beside another lvalue it
// designates the object again.
void UnfoldConstObjects(ExprNode*& whenTrue, ExprNode*& whenFalse) {
  ExprNode* trueObject = CExpr_ConstObjectOf(whenTrue);
  ExprNode* falseObject = CExpr_ConstObjectOf(whenFalse);
  ExprNode* trueLvalue = trueObject ? trueObject : whenTrue;
  ExprNode* falseLvalue = falseObject ? falseObject : whenFalse;
  // Both branches must designate objects. In c ? constObject : 5 the folded value stays, as there
  // is no second object to choose.
  if ((trueObject || falseObject) && trueLvalue->kind == EINDIRECT &&
      falseLvalue->kind == EINDIRECT) {
    whenTrue = trueLvalue;
    whenFalse = falseLvalue;
  }
}

ExprNode* MakeConditionalLvalue(ExprNode* e) {
  // These are references into e, so the assignments below change the node itself, even on the
  // paths that return e.
  auto& [condition, whenTrue, whenFalse] = e->cond;
  UnfoldConstObjects(whenTrue, whenFalse);
  // Branches that differ in type or qualifiers can't share one address type, so the conditional
  // stays a plain value.
  if (!CParser_IsSameType(whenTrue->type, whenFalse->type) || CVOf(whenTrue) != CVOf(whenFalse))
    return e;
  whenTrue = CExpr2_MakeLvalue(whenTrue, false, false);
  whenFalse = CExpr2_MakeLvalue(whenFalse, false, false);
  for (const ExprNode* branch : {whenTrue, whenFalse}) {
    if (branch->kind != EINDIRECT || IsBitfieldValue(branch)) return e;
  }
  // c ? a : b becomes *(c ? &a : &b). This is why a bit-field branch was turned away above.
  ExprNode* address = CExpr_NewConditionalNode(condition, CExpr_MakeAddressOf(whenTrue),
                                               CExpr_MakeAddressOf(whenFalse));
  return WithFlags(CExpr_NewIndirectNode(address, whenTrue->type), e->flags | CVOf(whenTrue));
}

// Postfix operators are absent because they yield the old value, not the object.
bool YieldsItsTarget(ExprKind kind) {
  return kind == EPREINC || kind == EPREDEC || kind == ECOMMA || IsAssignmentKind(kind);
}

// Whether the call yields the address of a temporary that it has filled.
bool FillsTemporary(const ExprNode* call) {
  return CFunc_BuildsFirstArgument(call) && call->call.arguments->expr->kind == ETEMP;
}

bool IsCallResult(const ExprNode* e) {
  if (e->kind == ECOMMA) return IsCallResult(e->right);
  if (e->kind == ECOND) return IsCallResult(e->cond.whenTrue) || IsCallResult(e->cond.whenFalse);
  return IsCallKind(e->kind);
}

// Arrays and functions are replaced by an error node, whereas a const object is reported and still
// returned.
ExprNode* CheckModifiable(ExprNode* lvalue) {
  if (IsArray(lvalue->type)) return ErrorExpression(ErrorCode::IllegalOperand);
  if (IsFunction(lvalue->type)) return ErrorExpression(ErrorCode::NotAnLvalue);
  if (CParser_IsConstNode(lvalue)) CError_Error(ErrorCode::AssignmentToConstant);
  return lvalue;
}

}  // namespace

// Either way the result is an address. A read-only constant gets a static object; anything that
// may be written needs a temporary filled on each evaluation, or a change would last until the
// next one. That form is (temp = e, temp).
ExprNode* CExpr2_MakeTempForReference(ExprNode* e, bool isReadOnly) {
  if (isReadOnly && (e->kind == EINTCONST || e->kind == EFLOATCONST)) return MakeStaticConstant(e);
  ExprNode* temp = CExpr_NewTempNode(e->type, true);
  return CExpr_NewCommaNode(CExpr_NewAssignmentNode(ValueOfTemp(temp), e), temp);
}

// Gives a class returned by a call a place in memory, so that its members can be addressed. Other
// values pass through untouched.
ExprNode* CExpr2_StoreRegisterResult(ExprNode* e) {
  if (!IsStructOrClass(e->type) || !IsCallResult(e)) return e;
  return WithFlags(CExpr_NewIndirectNode(CExpr2_MakeTempForReference(e, false), e->type), e->flags);
}

ExprNode* CExpr2_MakeZeroValue(TypeRecord* type) {
  if (!IsStructOrClass(type))
    return CExpr_ExplicitCast(CExpr_NewIntConstNode(&TypeInt, 0), type, 0);
  ObjectRecord* zeros = CInit_NewAnonymousObject(type);
  CInit_DeclareData(zeros, nullptr, nullptr);
  return CExpr_MakeObjectValue(zeros);
}

// With required false, failure is silent and e comes back without an EINDIRECT on top, so the
// caller must test the kind. With modifiable true, constness is reported even if required is
// false.
ExprNode* CExpr2_MakeLvalue(ExprNode* e, bool modifiable, bool required) {
  if (gOptions.cplusplus && YieldsItsTarget(e->kind)) {
    ExprNode* address = CExpr2_SaveAddress(e);
    if (!address) {
      if (required) CError_Error(ErrorCode::UnimplementedFeature);
      return e;
    }
    e = DesignateAfter(e, address);
  } else if (gOptions.cplusplus && e->kind == ECOND) {
    e = MakeConditionalLvalue(e);
  }

  if (e->kind != EINDIRECT) {
    if (required) CError_Error(ErrorCode::NotAnLvalue);
    return e;
  }
  if (required && !CExpr2_IsLvalue(e)) CError_Warning(ErrorCode::NotAnLvalue);
  return modifiable ? CheckModifiable(e) : e;
}

// Having the EINDIRECT form isn't enough: a temporary, or a call that fills one, has it too
// without being an lvalue.
bool CExpr2_IsLvalue(const ExprNode* e) {
  if (e->kind != EINDIRECT) return false;
  const ExprNode* address = e->operand;
  return address->kind != ETEMP && !(IsCallKind(address->kind) && FillsTemporary(address));
}

// Returns a second way to reach the object that e designates, without repeating side effects. It
// may rewrite e to store its address, so e must be evaluated before the result is used: *f() = 3
// becomes *(t = f()) = 3, after which t serves as the address and f runs once.
ExprNode* CExpr2_SaveAddress(ExprNode* e) {
  while (e->kind != EINDIRECT) {
    if (e->kind == ECOMMA)
      e = e->right;
    else if (IsIncDecKind(e->kind) || IsAssignmentKind(e->kind))
      e = e->left;
    else if (ExprNode* object = CExpr_ConstObjectOf(e))
      e = object;  // the read of a const object, folded to its value
    else
      return nullptr;
  }

  ExprNode* designator = IsBitfieldValue(e) ? e->operand : nullptr;
  // Left operands of commas stay behind in e, where they are evaluated once; only the final
  // address is saved.
  ExprNode* address = designator ? designator->operand : e->operand;
  while (address->kind == ECOMMA) address = address->right;
  // A named object or a numbered temporary without a destructor can be named again at no cost.
  // Other addresses are computed once and stored.
  const bool isReusable = address->kind == EOBJREF || (address->kind == ETEMP && address->temp.id &&
                                                       !address->temp.needsDestruction);
  ExprNode* saved = isReusable ? CExpr_CopyNode(address) : CExpr2_SaveInTemp(address);
  return designator ? Retyped(CExpr_NewUnaryNode(saved, EBITFIELD), designator->type) : saved;
}

// Overwrites the node in place, so every expression that holds it now does the store as well. The
// old contents are copied first, or the assignment would contain itself.
ExprNode* CExpr2_SaveInTemp(ExprNode* node) {
  const ExprNode* temp = CExpr_NewTempNode(node->type, true);
  *node = *CExpr_NewAssignmentNode(ValueOfTemp(temp), CExpr_CopyNode(node));
  return ValueOfTemp(temp);
}

ExprNode* CExpr2_MakeBoolPostIncrement(ExprNode* lvalue) {
  // The address has to be taken before SaveInTemp turns lvalue into an assignment to a temporary;
  // afterwards it would lead to that temporary.
  ExprNode* target =
      WithFlags(CExpr_NewIndirectNode(CExpr2_SaveAddress(lvalue), &TypeBool), lvalue->flags);
  ExprNode* store = CExpr_NewAssignmentNode(target, CExpr_NewIntConstNode(&TypeBool, 1));
  ExprNode* oldValue = CExpr2_SaveInTemp(lvalue);
  // The result is ((old = b, b = 1), old). For a false b this stores true and yields false.
  return CExpr_NewCommaNode(CExpr_NewCommaNode(lvalue, store), oldValue);
}

void CExpr2_ResolveAliasRef(ExprNode* reference) {
  int32_t offset = 0;
  ObjectRecord* object = reference->object;
  for (; object->dataKind == DataKind::Alias; object = object->aliased) {
    CError_Assert(!object->aliasPath);
    // Offsets add up along the chain: an alias at 4 into an alias at 8 into x gives x + 12.
    offset += object->aliasOffset;
  }
  // The mark passes to the real object while reference->object still names the alias.
  object->useFlags |= reference->object->useFlags & kUseReferenced;
  reference->object = object;
  // The node is replaced in place so that its holders see the new address; the copy keeps it from
  // becoming its own operand.
  if (offset != 0) *reference = *CExpr_AddByteOffset(CExpr_CopyNode(reference), offset);
}
