// The operator grammar, from the comma down to the prefix operators. The binary operators between
// `||` and `*` differ only in their precedence, so one loop parses them all.
//
// Operands are made values first. In C++ they are then offered to operator overloading, and only
// after that to the builder of the built-in operator.
#include <array>
#include <optional>

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

struct BinaryOperator {
  ExprKind kind;
  int precedence;  // 0 for a token that is no binary operator.
};

constexpr int kLoosestPrecedence = 1;

constexpr BinaryOperator BinaryOperatorOfCode(TokenCode token) {
  switch (token) {
    case Token::LogicalOr: return {ELOR, 1};
    case Token::LogicalAnd: return {ELAND, 2};
    case '|': return {EOR, 3};
    case '^': return {EXOR, 4};
    case '&': return {EAND, 5};
    case Token::Equal: return {EEQU, 6};
    case Token::NotEqual: return {ENOTEQU, 6};
    case '<': return {ELESS, 7};
    case '>': return {EGREATER, 7};
    case Token::LessEqual: return {ELESSEQU, 7};
    case Token::GreaterEqual: return {EGREATEREQU, 7};
    case Token::ShiftLeft: return {ESHL, 8};
    case Token::ShiftRight: return {ESHR, 8};
    case '+': return {EADD, 9};
    case '-': return {ESUB, 9};
    case '*': return {EMUL, 10};
    case '/': return {EDIV, 10};
    case '%': return {EMODULO, 10};
    default: return {};
  }
}

constexpr std::optional<ExprKind> AssignmentKindOfCode(TokenCode token) {
  switch (token) {
    case '=': return EASS;
    case Token::MulAssign: return EMULASS;
    case Token::DivAssign: return EDIVASS;
    case Token::ModAssign: return EMODASS;
    case Token::AddAssign: return EADDASS;
    case Token::SubAssign: return ESUBASS;
    case Token::ShiftLeftAssign: return ESHLASS;
    case Token::ShiftRightAssign: return ESHRASS;
    case Token::AndAssign: return EANDASS;
    case Token::XorAssign: return EXORASS;
    case Token::OrAssign: return EORASS;
    default: return std::nullopt;
  }
}

// Every operand is followed by a look-up in these, so they are tables over the codes that can be
// operators; the others are none.
constexpr TokenCode kOperatorCodeLimit = Token::ColonColon + 1;

template <typename Entry, Entry (*entryOf)(TokenCode)>
constexpr auto kOperatorTable = [] {
  std::array<Entry, kOperatorCodeLimit> table{};
  for (TokenCode code = 0; code < kOperatorCodeLimit; ++code) table[code] = entryOf(code);
  return table;
}();

BinaryOperator BinaryOperatorOf(TokenCode token) {
  constexpr auto& table = kOperatorTable<BinaryOperator, BinaryOperatorOfCode>;
  return token >= 0 && token < kOperatorCodeLimit ? table[token] : BinaryOperator{};
}

std::optional<ExprKind> AssignmentKindOf(TokenCode token) {
  constexpr auto& table = kOperatorTable<std::optional<ExprKind>, AssignmentKindOfCode>;
  return token >= 0 && token < kOperatorCodeLimit ? table[token] : std::nullopt;
}

ExprNode* ParseCastValue() { return CExpr_MakeRValue(CExpr_ParseCastExpression()); }

// At a `(` that a type follows: reads the type and the `)`.
DeclInfo ParseParenthesizedType(ErrorCode errorIfNamed) {
  CPrep_NextToken();
  const DeclInfo decl = CDecl_ParseTypeId();
  if (decl.name) CError_Error(errorIfNamed);
  ExpectTokenOrSkip(')', ErrorCode::RightParenExpected);
  return decl;
}

bool IsAtParenthesizedType() { return gToken.code == '(' && CParser_IsTypeIdAfterParen(true); }

// An operation that changes nothing, as in `x + 0`, leaves its operand. That must be no lvalue now,
// or a reference would be bound to `x` itself.
ExprNode* OperationResult(ExprNode* e) {
  return e->kind == EINDIRECT && IsScalar(e->type) ? CExpr_NewConversionNode(e, e->type) : e;
}

// Prefix operators.

ExprNode* MakeDereference(ExprNode* pointer) {
  if (!IsPointer(pointer->type)) return ErrorExpression(ErrorCode::PointerOrArrayRequired);
  return CExpr_NewIndirectNode(pointer, PointeeOf(pointer->type));
}

ExprNode* MakeUnaryPlus(ExprNode* operand) {
  CExpr_ForgetConstObject(operand);
  if (IsFloating(operand->type) || IsPointer(operand->type)) return operand;
  return CExpr_PromoteIntegral(operand);
}

// `-` and `~`.
ExprNode* MakeUnaryArithmetic(TokenCode op, ExprNode* operand) {
  if (op == '~' || !IsFloating(operand->type)) operand = CExpr_PromoteIntegral(operand);
  CExpr_ForgetConstObject(operand);
  if (operand->kind == EINTCONST)
    operand->intValue = CMachine_EvalUnaryIntConst(operand->type, op, operand->intValue);
  else if (operand->kind == EFLOATCONST)
    operand->floatValue = CMachine_EvalUnaryFloatConst(operand->type, op, operand->floatValue);
  else
    return CExpr_NewUnaryNode(operand, op == '-' ? EMONMIN : EBINNOT);
  return operand;
}

// (* | + | - | ~ | !) cast
ExprNode* ParseValueOperator() {
  const TokenCode op = gToken.code;
  CPrep_NextToken();
  ExprNode* operand = ParseCastValue();
  if (ExprNode* call = CExpr2_TryOperatorOverload(op, operand)) return call;
  switch (op) {
    case '*': return MakeDereference(operand);
    case '+': return OperationResult(MakeUnaryPlus(operand));
    case '!': return CExpr_MakeLogicalNot(operand);
    default: return MakeUnaryArithmetic(op, operand);
  }
}

// (++ | --) unary
ExprNode* ParsePreIncDec(ExprKind kind) {
  const TokenCode op = gToken.code;
  CPrep_NextToken();
  ExprNode* operand = CExpr_ParseUnaryExpression();
  if (ExprNode* call = CExpr2_TryOperatorOverload(op, operand)) return call;
  return CExpr_MakeIncDec(kind, operand);
}

// & cast
ExprNode* ParseAddressOf() {
  const TokenCode first = CPrep_NextToken();
  const bool mayBeMember =
      gOptions.cplusplus &&
      (first == Token::Identifier || first == Token::Inherited || first == Token::ColonColon);
  ExprNode* operand =
      mayBeMember ? CExpr_ParsePostfixExpression(true) : CExpr_ParseCastExpression();
  if (operand->kind == EMEMBER) return CExpr_MakeMemberPointerConstant(operand);
  if (ExprNode* call = CExpr2_TryOperatorOverload('&', operand)) return call;

  // An overloaded name is resolved when it meets the type that it is converted to.
  if (operand->kind == EOBJLIST) return operand;
  if (gOptions.mpwc_relax && !gOptions.cplusplus && IsArray(operand->type))
    return CExpr_DecayArrayOrFunction(operand);
  return CExpr_MakeAddressOf(operand, true);
}

TypeRecord* ParseSizeofOperand() {
  if (IsAtParenthesizedType())
    return StripReference(ParseParenthesizedType(ErrorCode::DeclarationSyntaxError).type);
  const ExprNode* operand = CExpr_ParseUnaryExpression();
  if (IsBitfieldValue(operand)) CError_Error(ErrorCode::IllegalOperand);
  return operand->type;
}

// Binary operators.

// At a `.*` or `->*`.
ExprNode* ParseMemberPointerOperator(ExprNode* left) {
  const TokenCode op = gToken.code;
  left = CExpr_MakeRValue(left);
  CPrep_NextToken();
  ExprNode* right = ParseCastValue();
  if (op == Token::ArrowStar) {
    if (ExprNode* call = CExpr2_TryOperatorOverload(op, left, right)) return call;
    left = MakeDereference(left);
  } else if (left->kind != EINDIRECT) {
    return ErrorExpression(ErrorCode::NotAnLvalue);
  }
  return CExpr_MakeMemberPointerAccess(left, right);
}

// pointer-to-member = cast ((.* | ->*) cast)*
ExprNode* CExpr_ParsePointerToMemberExpression() {
  // Inside an operand's brackets, a `>` is an operator again.
  ScopedValue nested(gExprParser.inTemplateArguments, false);
  ExprNode* e = CExpr_ParseCastExpression();
  while ((gToken.code == Token::DotStar || gToken.code == Token::ArrowStar) &&
         e->kind != EMFPOINTER)
    e = ParseMemberPointerOperator(e);
  return e;
}

ExprNode* ParseBinary(int loosest);

// The right operand of `&&` or `||`, which the left one may have made pointless.
ExprNode* ParseLogicalOperand(BinaryOperator op, const ExprNode* left) {
  CExpr_WarnUnwantedAssignment(left);
  const bool decided = op.kind == ELAND ? CExpr_IsConstZero(left) : CExpr_IsKnownNonZero(left);
  ScopedValue unevaluated(gExprParser.operandIsUnevaluated,
                          gExprParser.operandIsUnevaluated || decided);
  ExprNode* right = ParseBinary(op.precedence + 1);
  CExpr_WarnUnwantedAssignment(right);
  return right;
}

// Whether the current token ends an operand of an operator of precedence `loosest`.
bool EndsBinaryOperand(int loosest) {
  const TokenCode token = gToken.code;
  return BinaryOperatorOf(token).precedence < loosest ||
         (token == '>' && gExprParser.inTemplateArguments);
}

// The operators that follow `left`. Out of line, as most operands are followed by none.
[[gnu::noinline]] ExprNode* ParseBinaryOperators(ExprNode* left, int loosest) {
  for (;;) {
    if (EndsBinaryOperand(loosest)) return left;
    const TokenCode token = gToken.code;
    const BinaryOperator op = BinaryOperatorOf(token);

    left = CExpr_MakeRValue(left);
    CPrep_NextToken();
    const bool isLogical = op.kind == ELAND || op.kind == ELOR;
    ExprNode* right = CExpr_MakeRValue(isLogical ? ParseLogicalOperand(op, left)
                                                 : ParseBinary(op.precedence + 1));
    ExprNode* call = CExpr2_TryOperatorOverload(token, left, right);
    left = call ? call : OperationResult(CExpr_MakeBinaryOperation(op.kind, left, right));
  }
}

// binary = pointer-to-member (binary-operator pointer-to-member)*
ExprNode* ParseBinary(int loosest) {
  ExprNode* left = CExpr_ParsePointerToMemberExpression();
  return EndsBinaryOperand(loosest) ? left : ParseBinaryOperators(left, loosest);
}

// In C++, an array that is the result of `,` or `?:` stays one; `value` is what it has decayed to.
ExprNode* KeepArray(ExprNode* value, TypeRecord* written) {
  if (!gOptions.cplusplus || !IsArray(written)) return value;
  return CExpr_NewIndirectNode(CExpr_RetypeAddress(value, written), written);
}

// At the assignment operator after `target`.
ExprNode* ParseAssignmentOperator(ExprNode* target, ExprKind kind) {
  const TokenCode op = gToken.code;
  // In C++ an operator function may accept what is no lvalue, so there the check has to wait.
  if (!gOptions.cplusplus) target = CExpr2_MakeLvalue(target, true, true);
  CPrep_NextToken();
  ExprNode* value = CExpr_ParseAssignmentValue();
  if (gOptions.cplusplus) {
    if (ExprNode* call = CExpr2_TryOperatorOverload(op, target, value)) return call;
    target = CExpr2_MakeLvalue(target, true, true);
  }
  if (target->kind != EINDIRECT) return target;
  return kind == EASS ? CExpr_MakeAssignment(target, value)
                      : CExpr_MakeCompoundAssignment(kind, target, value);
}

}  // namespace

// sizeof ( type-id ) | sizeof unary
uint32_t CExpr_ParseSizeof() {
  CPrep_NextToken();
  TypeRecord* type = ParseSizeofOperand();
  if (type->size == 0) CTemplate_CompleteClassType(type);

  if (IsSOMClass(type))
    CError_Error(ErrorCode::SomSizeof);
  else if (IsTemplateParam(type))
    CError_Error(ErrorCode::UnimplementedFeature);
  else if (type->size == 0)
    CError_Error(ErrorCode::IllegalType);
  return type->size;
}

namespace {

// Out of line, as most operands have no prefix operator.
[[gnu::noinline]] ExprNode* ParsePrefixedUnary() {
  const bool global = gToken.code == Token::ColonColon &&
                      (CPrep_PeekToken() == Token::New || CPrep_PeekToken() == Token::Delete);
  if (global) CPrep_NextToken();

  switch (gToken.code) {
    case '*':
    case '+':
    case '-':
    case '~':
    case '!': return ParseValueOperator();
    case '&': return ParseAddressOf();
    case Token::Increment: return ParsePreIncDec(EPREINC);
    case Token::Decrement: return ParsePreIncDec(EPREDEC);
    case Token::Sizeof: return CExpr_NewInt64ConstNode(&TypeULong, CExpr_ParseSizeof());
    case Token::New: CPrep_NextToken(); return CExpr2_ParseNewExpression(global);
    case Token::Delete: CPrep_NextToken(); return CExpr2_ParseDeleteExpression(global);
    default: return CExpr_ParsePostfixExpression(false);
  }
}

}  // namespace

// unary = prefix-operator operand | sizeof | ::? new | ::? delete | postfix
ExprNode* CExpr_ParseUnaryExpression() {
  CError_CheckNesting();
  // Names and constants, which most operands are, begin no prefix operation.
  if (gToken.code < 0) return CExpr_ParsePostfixExpression(false);
  return ParsePrefixedUnary();
}

// cast = ( type-id ) cast | ( type-id ) { initializers } | unary
ExprNode* CExpr_ParseCastExpression() {
  if (!IsAtParenthesizedType()) return CExpr_ParseUnaryExpression();
  CError_CheckNesting();
  const DeclInfo decl = ParseParenthesizedType(ErrorCode::IllegalTypeCast);
  if (gToken.code == '{' && !gOptions.ANSI_strict && !IsReference(decl.type))
    return CInit_InitializeLocalAggregate(decl.type, decl.qualifiers);
  ExprNode* operand = IsReference(decl.type) ? CExpr_ParseCastExpression() : ParseCastValue();
  return CExpr_ExplicitCast(operand, decl.type, decl.qualifiers);
}

ExprNode* CExpr_ParseLogicalOrExpression() { return ParseBinary(kLoosestPrecedence); }

namespace {

// At the `?` after the condition. Out of line, as most expressions have none.
[[gnu::noinline]] ExprNode* ParseConditionalArms(ExprNode* condition) {
  condition = CExpr2_ConvertCondition(condition, false, true);
  if (!IsScalar(condition->type)) condition = ErrorExpression(ErrorCode::IllegalOperand);

  CPrep_NextToken();
  ExprNode* whenTrue = CExpr_ParseExpression();
  TypeRecord* written = whenTrue->type;
  whenTrue = CExpr_MakeRValue(whenTrue);
  ExpectTokenOrSkip(':', ErrorCode::ExpressionSyntaxError);
  ExprNode* whenFalse = gOptions.cplusplus && !gOptions.ARM_conform
                            ? CExpr_ParseAssignmentExpression()
                            : CExpr_ParseConditionalExpression();
  const bool sameType = IsArray(written) && CParser_IsSameType(written, whenFalse->type);
  ExprNode* result = CExpr_MakeConditional(condition, whenTrue, CExpr_MakeRValue(whenFalse));
  return sameType ? KeepArray(result, written) : result;
}

}  // namespace

// conditional = binary (? expression : conditional)?
// In C++ the last operand is an assignment.
ExprNode* CExpr_ParseConditionalExpression() {
  ExprNode* condition = CExpr_ParseLogicalOrExpression();
  return gToken.code == '?' ? ParseConditionalArms(condition) : condition;
}

// assignment = throw-expression | conditional (assignment-operator assignment)?
ExprNode* CExpr_ParseAssignmentExpression() {
  if (gToken.code == Token::Throw) return CException_ParseThrow();
  ScopedValue evaluated(gExprParser.operandIsUnevaluated, false);
  ExprNode* e = CExpr_ParseConditionalExpression();
  const std::optional<ExprKind> kind = AssignmentKindOf(gToken.code);
  return kind ? ParseAssignmentOperator(e, *kind) : e;
}

ExprNode* CExpr_ParseAssignmentValue() {
  return CExpr_MakeRValue(CExpr_ParseAssignmentExpression());
}

namespace {

// The operands after the first `,`. Out of line, as most expressions have none.
[[gnu::noinline]] ExprNode* ParseCommaOperands(ExprNode* left) {
  while (gToken.code == ',') {
    left = CExpr_MakeRValue(left);
    CPrep_NextToken();
    ExprNode* right = CExpr_ParseAssignmentExpression();
    TypeRecord* written = right->type;
    right = CExpr_MakeRValue(right);
    if (ExprNode* call = CExpr2_TryOperatorOverload(',', left, right)) {
      left = call;
      continue;
    }
    CExpr_WarnUnwantedCompare(left);
    left = KeepArray(CExpr_MakeCommaLValue(left, right), written);
  }
  return left;
}

}  // namespace

// expression = assignment (, assignment)*
ExprNode* CExpr_ParseExpression() {
  ExprNode* left = CExpr_ParseAssignmentExpression();
  return gToken.code == ',' ? ParseCommaOperands(left) : left;
}

ExprNode* CExpr_ParseExpressionValue() { return CExpr_MakeRValue(CExpr_ParseExpression()); }

CInt64 CExpr_ParseIntegralConstant(TypeRecord** typeOut) {
  ScopedValue evaluated(gExprParser.operandIsUnevaluated, false);
  ExprNode* e = CExpr_MakeRValue(CExpr_ParseConditionalExpression());
  if (e->kind == EINTCONST && IsIntegralOrEnum(e->type)) {
    e = CExpr_ConvertEnumToInt(e);
  } else {
    e = Retyped(ErrorExpression(ErrorCode::IllegalConstantExpression), &TypeChar);
  }
  if (typeOut) *typeOut = e->type;
  return e->intValue;
}

CInt64 CExpr_ParseIntegralConstantValue() { return CExpr_ParseIntegralConstant(nullptr); }

void CExpr_WarnUnwantedCompare(const ExprNode* node) {
  if (!gOptions.warn_possunwant) return;
  while (node->kind == ETYPCON) node = node->operand;
  if (node->kind == EEQU) CError_Warning(ErrorCode::UnwantedCompare);
}

void CExpr_WarnUnwantedAssignment(const ExprNode* node) {
  if (gOptions.warn_possunwant && node->kind == EASS) CError_Warning(ErrorCode::UnwantedAssignment);
}
