// The expression parser and the builders of the built-in operators. Trees leave here checked,
// converted and partly folded. Implicit conversions, calls and the C++ forms are in CExpr2.h.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/preprocessor/Tokens.h"

struct ClassType;
struct MemberPointerType;
struct MemberVar;
struct NameEntry;
struct NameLookupResult;

// Decides whether an expression may use the unqualified name or the object, of which the other is
// null; reports when it may not.
using ObjectRefCheck = bool (*)(NameEntry* name, ObjectRecord* object);

// What the surroundings tell the expression parser. A function body that is compiled in the middle
// of another saves it and starts with a fresh one.
struct ExprParserState {
  ObjectRefCheck objectRefCheck = nullptr;  // Installed while a default argument is parsed.
  bool inTemplateArguments = false;         // A `>` ends the expression.
  bool operandIsUnevaluated = false;        // Division by zero is not reported.
};
extern ExprParserState gExprParser;

// Resets the module for a new translation unit.
void CExpr_Setup();

// Nodes. They come from the per-function pool, and their operand types are not checked.

// A zero-filled node of the given kind and type.
ExprNode* CExpr_NewNode(ExprKind kind, TypeRecord* type);
// A copy of the node alone, which shares its operands.
ExprNode* CExpr_CopyNode(const ExprNode* node);
// An argument cell in front of `next`.
ExprList* CExpr_NewList(ExprNode* expr, ExprList* next = nullptr);
// A binary node with the type of `left` and the flags of both operands.
ExprNode* CExpr_NewBinaryNode(ExprNode* left, ExprNode* right, ExprKind kind);
// A unary node with the type and flags of its operand.
ExprNode* CExpr_NewUnaryNode(ExprNode* operand, ExprKind kind);
// An EINDIRECT of the given type.
ExprNode* CExpr_NewIndirectNode(ExprNode* address, TypeRecord* type);
// The same, made in the place of `spent`, a node that nothing refers to any more.
ExprNode* CExpr_RenewAsIndirectNode(ExprNode* spent, ExprNode* address, TypeRecord* type);
// An ETYPCON to the given type.
ExprNode* CExpr_NewConversionNode(ExprNode* operand, TypeRecord* type);
// An ECOMMA with the type and flags of `value`.
ExprNode* CExpr_NewCommaNode(ExprNode* sideEffect, ExprNode* value);
// An ECOND with the type of `whenTrue`.
ExprNode* CExpr_NewConditionalNode(ExprNode* condition, ExprNode* whenTrue, ExprNode* whenFalse);
// An assignment or compound assignment with the type and flags of the lvalue.
ExprNode* CExpr_NewAssignmentNode(ExprNode* lvalue, ExprNode* value, ExprKind kind = EASS);
// An EINTCONST of the sign-extended value.
ExprNode* CExpr_NewIntConstNode(TypeRecord* type, int32_t value);
// An EINTCONST of a value that is already reduced to the type.
ExprNode* CExpr_NewInt64ConstNode(TypeRecord* type, CInt64 value);
// An EFLOATCONST.
ExprNode* CExpr_NewFloatConstNode(TypeRecord* type, double value);
// The `long` constant 0, with which parsing goes on after an error.
ExprNode* CExpr_NewErrorNode();
// The address of an object.
ExprNode* CExpr_NewObjectRefNode(ObjectRecord* object, bool markUsed);
// The address of an object that the source names; the object is marked as used.
ExprNode* CExpr_MakeObjectRef(ObjectRecord* object);
// The object as an lvalue.
ExprNode* CExpr_MakeObjectValue(ObjectRecord* object);
// The address of a temporary. With an id, copies of the node mean the same temporary.
ExprNode* CExpr_NewTempNode(TypeRecord* type, bool withId);
// A comma that is an lvalue when `operand` is one.
ExprNode* CExpr_MakeCommaLValue(ExprNode* sideEffect, ExprNode* operand);
// Puts the operands of a commutative node into the order that the code generators expect.
void CExpr_OrderCommutativeOperands(ExprNode* node);
// Gives the node the type of comparisons, and returns it.
ExprNode* CExpr_SetLogicalResultType(ExprNode* node);

// Tests.

// Whether the node is an integer or floating zero.
bool CExpr_IsConstZero(const ExprNode* node);
// Whether the node is an integer or floating one.
bool CExpr_IsConstOne(const ExprNode* node);
// Whether the node is an integer constant with every bit set.
bool CExpr_IsAllOnes(const ExprNode* node);
// Whether the node is a non-zero constant or an address that can't be null.
bool CExpr_IsKnownNonZero(const ExprNode* node);
// Whether values of the type are moved as blocks: structures, classes, member-function pointers.
bool CExpr_IsBlockValueType(const TypeRecord* type);

// Arithmetic. The operands are values; constants are converted and folded in place.

// The token by which the target description knows a binary operator.
TokenCode CExpr_OperatorToken(ExprKind kind);
// The integral promotion.
ExprNode* CExpr_PromoteIntegral(ExprNode* e);
// Retypes an enumeration value to its integral type; any other type is an illegal operand.
ExprNode* CExpr_ConvertEnumToInt(ExprNode* e);
// Reports an operand that `++` and `--` don't accept.
void CExpr_CheckIncDecOperand(ExprNode* e);
// Converts between arithmetic types.
ExprNode* CExpr_ConvertArithmetic(ExprNode* e, TypeRecord* type);
// Brings both operands to their common type.
void CExpr_UsualArithmeticConversions(ExprNode*& left, ExprNode*& right);
// The same for the comparison `kind`, which is kept narrow where that can't change the result.
void CExpr_BalanceComparisonOperands(ExprKind kind, ExprNode*& left, ExprNode*& right);
// left * right
ExprNode* CExpr_MakeMultiply(ExprNode* left, ExprNode* right);
// left / right
ExprNode* CExpr_MakeDivide(ExprNode* left, ExprNode* right);
// left % right
ExprNode* CExpr_MakeRemainder(ExprNode* left, ExprNode* right);
// left + right
ExprNode* CExpr_MakeAdd(ExprNode* left, ExprNode* right);
// left - right
ExprNode* CExpr_MakeSubtract(ExprNode* left, ExprNode* right);
// ESHL or ESHR.
ExprNode* CExpr_MakeShift(ExprKind kind, ExprNode* left, ExprNode* right);
// EAND, EXOR or EOR.
ExprNode* CExpr_MakeBitwise(ExprKind kind, ExprNode* left, ExprNode* right);
// A pointer plus an index.
ExprNode* CExpr_MakePointerAdd(ExprNode* pointer, ExprNode* index);
// A pointer minus an index or another pointer.
ExprNode* CExpr_MakePointerSubtract(ExprNode* pointer, ExprNode* other);
// An address plus a number of bytes, folded where possible; it keeps its type and flags.
ExprNode* CExpr_AddByteOffset(ExprNode* address, int32_t offset);
// An index as a 4-byte integer.
ExprNode* CExpr_ToOffsetInteger(ExprNode* e);
// Adds the value to a constant inside the sum `e`; false when it has none.
bool CExpr_FoldConstantIntoSum(ExprNode* e, CInt64 value);
// The same for a 32-bit value.
bool CExpr_FoldIntIntoSum(ExprNode* e, int32_t value);
// Replaces the read of an object whose value is known by that value.
ExprNode* CExpr_FoldConstObjectRead(ExprNode* e);
// The object whose value the constant `e` is, as an lvalue; null when `e` is a value of its own.
ExprNode* CExpr_ConstObjectOf(const ExprNode* e);
// Makes the constant `e` a value of its own, before an operation changes or copies it.
ExprNode* CExpr_ForgetConstObject(ExprNode* e);

// Comparisons and logical operators.

// Any of the six comparisons, of operands of any type.
ExprNode* CExpr_MakeComparison(ExprKind kind, ExprNode* left, ExprNode* right);
// A comparison with a pointer on at least one side.
ExprNode* CExpr_MakePointerComparison(ExprKind kind, ExprNode* left, ExprNode* right);
// EEQU or ENOTEQU with a pointer to member on at least one side.
ExprNode* CExpr_MakeMemberPointerEquality(ExprKind kind, ExprNode* left, ExprNode* right);
// Simplifies a relational comparison of an unsigned value with zero.
ExprNode* CExpr_FoldUnsignedZeroComparison(ExprNode* node, bool isLess, bool isOrEqual);
// ELAND or ELOR.
ExprNode* CExpr_MakeLogical(ExprKind kind, ExprNode* left, ExprNode* right);
// !operand
ExprNode* CExpr_MakeLogicalNot(ExprNode* operand);
// condition ? whenTrue : whenFalse, for a condition that is already converted.
ExprNode* CExpr_MakeConditional(ExprNode* condition, ExprNode* whenTrue, ExprNode* whenFalse);

// Assignments, of a value to an lvalue that has been checked.

// lvalue = value
ExprNode* CExpr_MakeAssignment(ExprNode* lvalue, ExprNode* value);
// lvalue op= value
ExprNode* CExpr_MakeCompoundAssignment(ExprKind kind, ExprNode* lvalue, ExprNode* value);

// Values, addresses and conversions.

// What a value of reference type refers to; any other value unchanged.
ExprNode* CExpr_DereferenceReference(ExprNode* e);
// Turns an array or a function into a pointer.
ExprNode* CExpr_DecayArrayOrFunction(ExprNode* e);
// The same for the function operand of a call, which needs no checks.
ExprNode* CExpr_DecayForCall(ExprNode* e);
// Decays `e` and folds the read of a constant object.
ExprNode* CExpr_MakeRValue(ExprNode* e);
// &e
ExprNode* CExpr_MakeAddressOf(ExprNode* e, bool checkRegister = false);
// Converts for an assignment, an initialization, an argument or a return.
ExprNode* CExpr_AssignmentConversion(ExprNode* e, TypeRecord* type, uint32_t qualifiers);
// The value that is passed for a parameter.
ExprNode* CExpr_ConvertArgument(ExprNode* e, TypeRecord* type, uint32_t qualifiers);
// A copy of a class value in a temporary, when the class has a copy constructor.
ExprNode* CExpr_CopyToClassTemp(ExprNode* e);
// Warns when a pointer to const loses its const.
void CExpr_CheckConstPointerConversion(ExprNode* e, TypeRecord* type, uint32_t qualifiers);
// (type)e
ExprNode* CExpr_ExplicitCast(ExprNode* e, TypeRecord* type, uint32_t qualifiers);

// Pointers to members.

// &Class::member, for an EMEMBER node.
ExprNode* CExpr_MakeMemberPointerConstant(ExprNode* member);
// The pointer to the member function that fits `type`; its record is emitted with `initialise`.
ExprNode* CExpr_MakeMemberFunctionPointer(ExprNode* member, TypeRecord* type, bool initialise);
// An EOBJLIST of the static member functions among the candidates.
ExprNode* CExpr_MakeMemberFunctionList(ObjectList* candidates);
// Converts between pointers to members of related classes.
ExprNode* CExpr_ConvertMemberPointer(ExprNode* e, MemberPointerType* from, MemberPointerType* to);
// Turns the constant 0 or a named member function into a pointer to member.
ExprNode* CExpr_PrepareMemberPointerValue(ExprNode* e, MemberPointerType* type, bool initialise);
// (type)e for a pointer-to-member type.
ExprNode* CExpr_CastToMemberPointer(ExprNode* e, MemberPointerType* type, uint32_t qualifiers);
// object.*memberPointer
ExprNode* CExpr_MakeMemberPointerAccess(ExprNode* object, ExprNode* memberPointer);

// Parsing. Each function leaves the first token after what it read as the current token.

// A full expression, with commas.
ExprNode* CExpr_ParseExpression();
// The same, made a value.
ExprNode* CExpr_ParseExpressionValue();
// An expression without a comma at its top.
ExprNode* CExpr_ParseAssignmentExpression();
// The same, made a value.
ExprNode* CExpr_ParseAssignmentValue();
// An expression without an assignment at its top.
ExprNode* CExpr_ParseConditionalExpression();
// An expression of binary operators, from `||` down.
ExprNode* CExpr_ParseLogicalOrExpression();
// A cast or a unary expression.
ExprNode* CExpr_ParseCastExpression();
// A prefix operator with its operand, or a postfix expression.
ExprNode* CExpr_ParseUnaryExpression();
// With `addressOf`, a qualified data member yields an EMEMBER node.
ExprNode* CExpr_ParsePostfixExpression(bool addressOf);
// A literal, a name, `this` or an expression in parentheses.
ExprNode* CExpr_ParsePrimaryExpression(bool addressOf);
// An integral constant expression; its integral type goes to `typeOut`.
CInt64 CExpr_ParseIntegralConstant(TypeRecord** typeOut);
// The same without the type.
CInt64 CExpr_ParseIntegralConstantValue();
// At `sizeof`: reads it and its operand, and returns the size.
uint32_t CExpr_ParseSizeof();
// The expressions up to `)`, or without `inParentheses` up to `]`, which stays current.
ExprList* CExpr_ParseExpressionList(bool inParentheses);
// At the keyword of a basic type: int(x).
ExprNode* CExpr_ParseTypeConstruction();
// After the name of a class: C(a, b).
ExprNode* CExpr_ParseClassConstruction(ClassType* cls);
// After the name of any type: T(x).
ExprNode* CExpr_ParseFunctionalCast(TypeRecord* type, uint32_t qualifiers);
// At the `(` after an EMFPOINTER node.
ExprNode* CExpr_ParseMemberPointerCall(ExprNode* memberCall);
// At the `.` or `->` after an object that is no class; null when no destructor call follows.
ExprNode* CExpr_ParsePseudoDestructor(ExprNode* object);
// The expression for a name that has been looked up; reads past the name.
ExprNode* CExpr_MakeNameExpression(NameLookupResult* result, ExprNode* object, bool addressOf);
// The lvalue of a data member; without an object, the member of `*this`.
ExprNode* CExpr_MakeDataMemberAccess(ClassPath* path, MemberVar* member, ExprNode* object);
// Warns about an `==` whose result is not used.
void CExpr_WarnUnwantedCompare(const ExprNode* node);
// Warns about an `=` whose result is tested.
void CExpr_WarnUnwantedAssignment(const ExprNode* node);
