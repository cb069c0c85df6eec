// Operators with an operand of class type. Member and non-member operator functions are ranked
// together. When none applies, conversion functions may still lead to the built-in operator.
#include <optional>

#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The operands that a built-in operator accepts.
enum class Category : uint8_t {
  None,
  Integral,
  Arithmetic,
  Scalar,
  Pointer,
  Addition,     // Arithmetic, or a pointer and an integer.
  Subtraction,  // Arithmetic, a pointer minus an integer, or two pointers.
  Equality,     // Scalar, or a pointer and the constant 0.
  Subscript,    // A pointer and an integer.
  Logical,      // Each operand is a scalar on its own.
};

Category CategoryOf(TokenCode op, bool isBinary) {
  switch (op) {
    case '&': return isBinary ? Category::Integral : Category::None;
    case '%':
    case '^':
    case '|':
    case '~':
    case Token::ShiftLeft:
    case Token::ShiftRight: return Category::Integral;
    case '*': return isBinary ? Category::Arithmetic : Category::Pointer;
    case '/': return Category::Arithmetic;
    case '+': return isBinary ? Category::Addition : Category::Scalar;
    case '-': return isBinary ? Category::Subtraction : Category::Arithmetic;
    case '!':
    case ':':
    case '<':
    case '>':
    case Token::LessEqual:
    case Token::GreaterEqual: return Category::Scalar;
    case Token::Equal:
    case Token::NotEqual: return Category::Equality;
    case '[': return Category::Subscript;
    case Token::LogicalAnd:
    case Token::LogicalOr: return Category::Logical;
    default: return Category::None;
  }
}

// The types at which the built-in operator is applied.
struct OperandTypes {
  TypeRecord* left = nullptr;
  TypeRecord* right = nullptr;
};
using BuiltinMatch = std::optional<OperandTypes>;

bool CExpr2_IsTypeInCategory(const TypeRecord* type, Category category) {
  switch (category) {
    case Category::Integral: return IsIntegralOrEnum(type);
    case Category::Arithmetic: return IsArithmetic(type);
    case Category::Scalar: return IsArithmetic(type) || IsPointer(type);
    case Category::Pointer: return IsPointer(type);
    default: CError_InternalError();
  }
}

// The one type of the category that a class operand converts to, or null.
TypeRecord* CExpr2_FindUnaryConversion(const ExprNode* operand, Category category) {
  TypeRecord* found = nullptr;
  for (const ObjectList* cell = CExpr2_GetConversionFunctions(operand->type->As<ClassType>()); cell;
       cell = cell->next) {
    TypeRecord* type = ConvertedTypeOf(cell->object);
    if (!CExpr2_IsTypeInCategory(type, category)) continue;
    if (found && !CParser_IsSameType(found, type)) CError_Error(ErrorCode::AmbiguousOverload);
    found = type;
  }
  return found;
}

BuiltinMatch CExpr2_FindScalarConversions(const ExprNode* left, const ExprNode* right) {
  const auto scalarOf = [](const ExprNode* e) {
    return IsClass(e->type) ? CExpr2_FindUnaryConversion(e, Category::Scalar) : e->type;
  };
  const OperandTypes types{scalarOf(left), scalarOf(right)};
  return types.left && types.right ? BuiltinMatch(types) : std::nullopt;
}

BuiltinMatch MatchNumbers(TypeRecord* a, TypeRecord* b, Category category) {
  if (category == Category::Subscript || !IsNumeric(a) || !IsNumeric(b)) return std::nullopt;
  TypeRecord* common = RankOf(a) >= RankOf(b) ? a : b;
  if (IsFloating(common) && category == Category::Integral) return std::nullopt;
  if (RankOf(common) < IntegralKind::Int) common = &TypeInt;
  return OperandTypes{common, common};
}

BuiltinMatch CExpr2_MatchBuiltinOperands(TypeRecord* a, TypeRecord* b, Category category) {
  a = StripEnum(a);
  b = StripEnum(b);
  if (!IsPointer(a) && !IsPointer(b)) return MatchNumbers(a, b, category);

  bool matches = false;
  if (IsPointer(a) && IsPointer(b)) {
    matches = (category == Category::Scalar || category == Category::Equality ||
               category == Category::Subtraction) &&
              (CParser_ComparePointerTypes(a, b) != PointerMatch::Different);
  } else if (IsIntegral(a) || IsIntegral(b)) {
    matches = category == Category::Addition || category == Category::Equality ||
              category == Category::Subscript ||
              (category == Category::Subtraction && IsPointer(a));
  }
  return matches ? BuiltinMatch({a, b}) : std::nullopt;
}

// Calls `visit(type, function)` for each type that the operand can take part with.
template <typename Visitor>
void ForEachOperandType(const ExprNode* operand, Visitor visit) {
  if (!IsClass(operand->type)) return visit(operand->type, nullptr);
  for (const ObjectList* cell = CExpr2_GetConversionFunctions(operand->type->As<ClassType>()); cell;
       cell = cell->next) {
    visit(ConvertedTypeOf(cell->object), AsFunction(cell->object));
  }
}

bool operator==(const OperandTypes& a, const OperandTypes& b) {
  return CParser_IsSameType(a.left, b.left) && CParser_IsSameType(a.right, b.right);
}

// Ranks the built-in operator at every pair of types that the operands convert to.
BuiltinMatch FindBinaryConversions(ExprNode* left, ExprNode* right, Category category) {
  if (category == Category::Equality && !IsNullConstant(left) && !IsNullConstant(right))
    category = Category::Scalar;
  ExprList second{nullptr, right};
  ExprList arguments{&second, left};
  CallScore best;
  BuiltinMatch chosen;

  ForEachOperandType(left, [&](TypeRecord* a, ObjectRecord* leftFunction) {
    ForEachOperandType(right, [&](TypeRecord* b, ObjectRecord* rightFunction) {
      const BuiltinMatch types = CExpr2_MatchBuiltinOperands(a, b, category);
      if (!types || types == chosen) return;
      FunctionArgument parameters[2] = {};
      parameters[0].next = &parameters[1];
      parameters[0].type = types->left;
      parameters[1].type = types->right;
      if (CExpr2_RankCandidate(leftFunction ? leftFunction : rightFunction, parameters, &arguments,
                               best)) {
        chosen = types;
      }
    });
  });
  if (best.ties) CError_AmbiguousError(best.candidate, best.ties);
  return chosen;
}

BuiltinMatch CExpr2_FindBuiltinOperator(TokenCode op, ExprNode* left, ExprNode* right) {
  const Category category = CategoryOf(op, right != nullptr);
  if (category == Category::None) return std::nullopt;
  if (category == Category::Logical) return CExpr2_FindScalarConversions(left, right);
  if (right) return FindBinaryConversions(left, right, category);
  TypeRecord* type = CExpr2_FindUnaryConversion(left, category);
  return type ? BuiltinMatch({type, nullptr}) : std::nullopt;
}

ExprNode* ConvertOperand(ExprNode* operand, TypeRecord* type) {
  if (!operand || !IsClass(operand->type)) return operand;
  const Conversion conversion = CExpr2_UserDefinedConversion(operand, type, 0, true, false);
  return conversion ? CExpr_MakeRValue(conversion.expr)
                    : ErrorExpression(ErrorCode::IllegalOperand);
}

// Converts the class operands for the built-in operator; false when they have no way there.
bool ConvertForBuiltin(TokenCode op, ExprNode*& left, ExprNode*& right) {
  const BuiltinMatch types = CExpr2_FindBuiltinOperator(op, left, right);
  if (!types) return false;
  left = ConvertOperand(left, types->left);
  right = ConvertOperand(right, types->right);
  return true;
}

ObjectList* CandidatesOf(const NameLookupResult& found) {
  if (found.overloads) return found.overloads;
  return found.object ? NewObjectList(found.object) : nullptr;
}

// Ranks the operator functions of the left operand's class, and returns the path to them.
ClassPath* RankMemberOperators(TokenCode op, NameEntry* name, ExprList* operands, CallScore& best) {
  ClassType* cls = operands->expr->type->TryAs<ClassType>();
  NameLookupResult found;
  if (!cls || !CScope_LookupMemberObject(cls, &found, name)) return nullptr;
  // An assignment operator is not inherited.
  if (op == '=' && found.basePath->next) return nullptr;
  CExpr2_RankCandidates(CandidatesOf(found), operands->next, best, operands->expr, false);
  return found.basePath;
}

}  // namespace

ExprNode* CExpr2_ResolveOperator(TokenCode op, ExprNode*& left, ExprNode*& right) {
  if (left->type->size == 0) CTemplate_CompleteClassType(left->type);
  // The target of an assignment has not decayed yet.
  ExprList* operands =
      CExpr_NewList(CExpr_DecayArrayOrFunction(left), right ? CExpr_NewList(right) : nullptr);

  CallScore best;
  ClassPath* memberPath = nullptr;
  if (NameEntry* name = CMangler_OperatorName(op)) {
    memberPath = RankMemberOperators(op, name, operands, best);
    NameLookupResult found;
    if (CScope_LookupNameFrom(gScope.nameSpace, &found, name))
      CExpr2_RankCandidates(CandidatesOf(found), operands, best, nullptr, false);
  }

  // A function that needs user-defined conversions for both operands yields to the built-in.
  const bool prefersBuiltin = !best.candidate || best.userDefined == 2;
  if ((prefersBuiltin && ConvertForBuiltin(op, left, right)) || !best.candidate) return nullptr;
  if (best.ties) CError_AmbiguousError(best.candidate, best.ties);

  CallTarget target{.function = best.candidate};
  if (best.candidate->Function()->HasThis()) {
    target.path = memberPath;
    target.object = left;
    operands = operands->next;
  }
  return CExpr_DereferenceReference(CExpr2_MakeResolvedCall(target, operands));
}

ExprNode* CExpr2_TryCallOperator(ExprNode* object) {
  CTemplate_CompleteClassType(object->type);
  NameLookupResult found;
  if (!CScope_LookupMemberObject(object->type->As<ClassType>(), &found, CMangler_OperatorName('(')))
    return nullptr;
  CPrep_NextToken();
  return CExpr_DereferenceReference(CExpr2_ParseCall(CExpr_NewMemberNode(found, object)));
}

ExprNode* CExpr2_ConvertToIntegralOperand(ExprNode* operand) {
  if (!IsClass(operand->type)) return operand;
  TypeRecord* type = CExpr2_FindUnaryConversion(operand, Category::Integral);
  return type ? ConvertOperand(operand, type) : operand;
}
