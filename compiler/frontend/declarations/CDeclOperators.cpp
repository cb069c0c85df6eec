// The arguments that each overloaded operator must have.

#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/diagnostics/CError.h"

namespace {

// What the rules ask about an operator function. For a member, `this` is the first argument.
class Operands {
 public:
  Operands(const FunctionType* type, bool isMember) : type_(type), isMember_(isMember) {
    // first_ and second_ stay null when the list has no declared argument in that place, so each
    // test below must check them before it reads through them.
    if (IsDeclaredArgument(type->args)) first_ = type->args;
    if (first_ && IsDeclaredArgument(first_->next)) second_ = first_->next;
  }

  bool HasDefault() const {
    return (first_ && first_->defaultArg) || (second_ && second_->defaultArg);
  }

  bool Suit(TokenCode token) const {
    switch (token) {
      case Token::New: return SuitNew();
      case Token::Delete: return SuitDelete();
      // The number of arguments after `this` is left open for a call operator; the other
      // member-only operators fix it.
      case '(': return isMember_ && FirstIsClass();
      case '=':
      case '[': return isMember_ && AreBinary();
      case Token::Arrow: return isMember_ && AreUnary();
      case '!':
      case '~': return AreUnary();
      case '&':
      case '*':
      case '+':
      case '-': return AreUnary() || AreBinary();
      case Token::Increment:
      // With one operand this is the prefix form. The postfix form has a second one whose type
      // must be exactly int; AreBinary comes first because it guarantees that second_ is not null.
      case Token::Decrement: return AreUnary() || (AreBinary() && second_->type == &TypeInt);
      default: return AreBinary();
    }
  }

 private:
  static bool IsClassOperand(const FunctionArgument* argument) {
    return IsClass(StripReference(argument->type));
  }

  // Accepts a class or a reference to one. A pointer to a class counts only in a member, where it
  // is `this`; a free operator-(T*) therefore fails AreUnary.
  bool FirstIsClass() const {
    if (!first_) return false;
    auto* pointer = first_->type->TryAs<PointerType>();
    return IsClassOperand(first_) || (isMember_ && pointer && IsClass(pointer->target));
  }

  // Looks at next rather than second_, so that anything at all after the first argument rules the
  // unary form out.
  bool AreUnary() const { return FirstIsClass() && !first_->next; }
  bool AreBinary() const {
    // One class operand is enough: operator+(int, T) passes through its second argument although
    // the first is no class.
    return second_ && !second_->next && (FirstIsClass() || IsClassOperand(second_));
  }

  bool SuitNew() const {
    return CParser_IsSameType(type_->returnType, &TypeVoidPtr) && first_ &&
           first_->type == CABI_GetSizeType();
  }

  bool SuitDelete() const {
    if (!IsVoid(type_->returnType) || !first_) return false;
    if (!CParser_IsSameType(first_->type, &TypeVoidPtr)) return false;
    // One argument or at least three are accepted anywhere. Exactly two are accepted only in a
    // member whose second argument has the size type.
    return !second_ || second_->next || (isMember_ && second_->type == CABI_GetSizeType());
  }

  const FunctionType* type_;
  bool isMember_;
  const FunctionArgument* first_ = nullptr;
  const FunctionArgument* second_ = nullptr;
};

}  // namespace

// A false result always comes with an error. A default argument is reported too, but does not by
// itself make the result false.
bool CDecl_CheckOperatorArguments(DeclInfo* decl, bool isMember) {
  const TokenCode token = decl->operatorToken;
  if (auto* type = decl->type->TryAs<FunctionType>()) {
    const Operands operands(type, isMember);
    if (operands.HasDefault() && token != Token::New && token != Token::Delete) {
      CError_Error(ErrorCode::IllegalDefaultArguments);
    }
    if (operands.Suit(token)) return true;
  }
  CError_Error(ErrorCode::IllegalOperatorDeclaration);
  return false;
}
