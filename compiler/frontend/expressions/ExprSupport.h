// What the files of this folder share among themselves.
#pragma once

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"

// Types.

inline TypeRecord* PointeeOf(const TypeRecord* pointer) {
  return pointer->As<PointerType>()->target;
}

// The class that a pointer type points at; null for every other type.
inline ClassType* PointedClass(const TypeRecord* type) {
  return IsPointer(type) ? PointeeOf(type)->TryAs<ClassType>() : nullptr;
}

inline IntegralKind RankOf(const TypeRecord* type) { return type->As<BasicType>()->integralKind; }
inline bool IsNumeric(const TypeRecord* type) { return IsIntegral(type) || IsFloating(type); }
inline bool IsScalar(const TypeRecord* type) { return IsNumeric(type) || IsPointer(type); }

inline bool IsMemberFunctionPointer(const TypeRecord* type) {
  return IsMemberPointer(type) && IsFunction(type->As<MemberPointerType>()->target);
}

// Objects and paths.

// The object as a function; null when it is anything else.
inline ObjectRecord* AsFunction(ObjectBase* object) {
  ObjectRecord* record = object->TryAs<ObjectRecord>();
  return record && IsFunction(record->type) ? record : nullptr;
}

inline bool IsNonStaticMemberFunction(ObjectBase* object) {
  ObjectRecord* function = AsFunction(object);
  return function && function->Function()->HasThis();
}

// The object that a using-declaration stands for.
inline ObjectRecord* StripAliases(ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  return object;
}

inline ObjectList* NewObjectList(ObjectBase* object, ObjectList* next = nullptr) {
  return functionPool.Copy(ObjectList{next, object});
}

inline ClassType* LastClassOf(const ClassPath* path) {
  while (path->next) path = path->next;
  return path->cls;
}

// Nodes.

inline Qualifiers CVOf(const ExprNode* e) { return e->flags & kExprCVMask; }

inline bool IsIntConstZero(const ExprNode* e) {
  return e->kind == EINTCONST && e->intValue.IsZero();
}

// The constant 0 that stands for any null pointer. In C an enumerator will do.
inline bool IsNullConstant(const ExprNode* e) {
  return IsIntConstZero(e) && (IsIntegral(e->type) || (IsEnum(e->type) && !gOptions.cplusplus));
}

inline ExprNode* Retyped(ExprNode* e, TypeRecord* type) {
  e->type = type;
  return e;
}

inline ExprNode* WithFlags(ExprNode* e, Qualifiers qualifiers) {
  e->flags = qualifiers & kExprCVMask;
  return e;
}

// Reports the error and returns the node with which parsing goes on.
inline ExprNode* ErrorExpression(ErrorCode code) {
  CError_Error(code);
  return CExpr_NewErrorNode();
}

inline void ReportTypeMismatch(const ExprNode* left, const ExprNode* right) {
  CError_Error(ErrorCode::TypeMismatch, left->type, CVOf(left), right->type, CVOf(right));
}

// Makes an address one of `target`, in place where that leaves its computation as it is.
ExprNode* CExpr_RetypeAddress(ExprNode* address, TypeRecord* target);
// A temporary of the class that is initialized from the value.
ExprNode* CExpr_MakeTemporaryCopy(ClassType* cls, ExprNode* value);
// `value`, after `dropped` when that has side effects.
ExprNode* CExpr_KeepSideEffects(ExprNode* dropped, ExprNode* value);
// Whether `e` has the value of an unsigned bit-field that is promoted to `int` despite its type.
bool CExpr_IsNarrowUnsignedBitfield(const ExprNode* e);
// The type to which the usual arithmetic conversions would bring two arithmetic operands.
TypeRecord* CExpr_CommonArithmeticType(const ExprNode* left, const ExprNode* right);
// Builds any arithmetic, bitwise, logical or comparing operator.
ExprNode* CExpr_MakeBinaryOperation(ExprKind kind, ExprNode* left, ExprNode* right);
// Steps an lvalue; `kind` is one of the four increments and decrements.
ExprNode* CExpr_MakeIncDec(ExprKind kind, ExprNode* operand);
// Whether a pointer is the address of a named object or of a part of one.
bool CExpr_IsObjectAddress(const ExprNode* pointer);
// An EPRECOMP with a fresh id, which its copies share.
ExprNode* CExpr_NewPrecomputedNode(TypeRecord* type);
// An ENULLCHECK that gives `precomputed`, an EPRECOMP node inside `expression`, its value.
ExprNode* CExpr_NewNullCheckNode(ExprNode* pointer, ExprNode* precomputed, ExprNode* expression);
// Converts a pointer between related classes so that null stays null.
ExprNode* CExpr_ConvertClassPointerOrNull(ExprNode* pointer, ClassType* from, ClassType* to);
// The candidate of an EMEMBER node that a pointer of the type can point at, or null.
ObjectRecord* CExpr_FindMemberFunctionFor(const ExprNode* member, const MemberPointerType* type);
// The address of the record of a pointer to member function.
ExprNode* CExpr_MemberFunctionPointerAddress(ExprNode* value);
// An EMEMBER node for what a lookup found.
ExprNode* CExpr_NewMemberNode(const NameLookupResult& found, ExprNode* object);
// The array that a string literal stands for.
ExprNode* CExpr_MakeStringLiteral(TypeRecord* element, const StringValue& text, bool isPascal);
// An EOBJLIST node.
ExprNode* CExpr_NewOverloadSetNode(ObjectList* candidates);

// Yields `use(pointer)`, or null without evaluating that when the pointer is null.
template <typename Use>
ExprNode* UseUnlessNull(ExprNode* pointer, Use use) {
  if (CExpr_IsObjectAddress(pointer)) return use(pointer);
  ExprNode* precomputed = WithFlags(CExpr_NewPrecomputedNode(pointer->type), pointer->flags);
  ExprNode* expression = use(precomputed);
  if (expression == precomputed) return CExpr_RetypeAddress(pointer, PointeeOf(expression->type));
  return CExpr_NewNullCheckNode(pointer, precomputed, expression);
}

// Calls the constructor that `target` names or leaves to be chosen, and yields the object's
// address.
ExprNode* CExpr2_CallConstructor(CallTarget target, ClassType* cls, ExprNode* address,
                                 ExprList* arguments, bool mostDerived);

// Overloading.

// The conversion functions of a class and those of its bases that it doesn't hide.
ObjectList* CExpr2_GetConversionFunctions(ClassType* cls);
// The type of the value that a conversion function yields.
inline TypeRecord* ConvertedTypeOf(ObjectBase* conversionFunction) {
  return StripReference(AsFunction(conversionFunction)->Function()->returnType);
}
// Converts a class operand through its one conversion function to an integral type, if it has one.
ExprNode* CExpr2_ConvertToIntegralOperand(ExprNode* operand);
// CExpr2_TryOperatorOverload, once an operand is known to be a class.
ExprNode* CExpr2_ResolveOperator(TokenCode op, ExprNode*& left, ExprNode*& right);
// At the `(` after a class object: the call of its `operator()`, or null when it has none.
ExprNode* CExpr2_TryCallOperator(ExprNode* object);

// The call of the operator function for these operands. When the result is null the built-in
// operator applies, and class operands have been converted for it where that is possible.
inline ExprNode* CExpr2_TryOperatorOverload(TokenCode op, ExprNode*& left, ExprNode*& right) {
  const bool hasClassOperand = IsClass(left->type) || (right && IsClass(right->type));
  return hasClassOperand && gOptions.cplusplus ? CExpr2_ResolveOperator(op, left, right) : nullptr;
}

inline ExprNode* CExpr2_TryOperatorOverload(TokenCode op, ExprNode*& operand) {
  ExprNode* none = nullptr;
  return CExpr2_TryOperatorOverload(op, operand, none);
}

// Tokens.

// Reads past the current token if it is `code`; else reports the error.
inline bool ExpectToken(TokenCode code, ErrorCode error) {
  if (gToken.code != code) {
    CError_Error(error);
    return false;
  }
  CPrep_NextToken();
  return true;
}

// The same, but a wrong token is skipped unless something encloses it.
inline void ExpectTokenOrSkip(TokenCode code, ErrorCode error) {
  if (gToken.code == code)
    CPrep_NextToken();
  else
    CError_ErrorSkip(error);
}

// After a `(`: reads the arguments and the `)`. False when that is missing.
inline bool ParseArguments(ExprList*& arguments) {
  arguments = CExpr_ParseExpressionList(true);
  return ExpectToken(')', ErrorCode::RightParenExpected);
}
