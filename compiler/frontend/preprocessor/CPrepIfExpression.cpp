// The expressions of #if and #elif. They are folded at the size of int, and at 64 bits once an
// operand is a long long. After an error the evaluation goes on with the value it has.
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// A default Value is the int 0. It stands for a name that is no macro and for an operand that
// could not be read.
struct Value {
  CInt64 bits = 0;
  bool isUnsigned = false;
  bool isWide = false;

  bool IsTrue() const { return !bits.IsZero(); }

  const TypeRecord* Type() const {
    if (isWide) return isUnsigned ? &TypeULongLong : &TypeLongLong;
    return isUnsigned ? &TypeUInt : &TypeInt;
  }

  // This value in the type that it and `other` are both converted to.
  Value Balanced(Value other) const {
    // The bits are normalized to the new type. Where int has 32 bits, -1 balanced with 1u becomes
    // 4294967295, so "-1 < 1u" is false.
    Value result{bits, isUnsigned || other.isUnsigned, isWide || other.isWide};
    result.bits = CMachine_NormalizeIntConst(result.Type(), bits);
    return result;
  }
};

Value ConstantValue() {
  using enum IntegralKind;
  // A plain long is not wide: it is folded at the size of int. Kinds not listed here count as
  // signed.
  const IntegralKind kind = gToken.constantKind;
  return {gToken.intValue, kind == UChar || kind == UInt || kind == ULong || kind == ULongLong,
          kind == LongLong || kind == ULongLong};
}

bool IsComparison(TokenCode op) {
  // Relies on the order of the token codes: whatever lies from Equal to GreaterEqual is taken for
  // a comparison.
  return op == '<' || op == '>' || (op >= Token::Equal && op <= Token::GreaterEqual);
}

// A recursive-descent parser with one token of lookahead. Each parsing method starts with `token_`
// at the first token of its operand and leaves it at the first one after it.
class Evaluator {
 public:
  bool EvaluateLine() {
    Advance();
    const Value value = Conditional();
    // Leftover tokens are reported, but the value found so far still decides the group.
    if (!AtLineEnd()) CPrep_Error(ErrorCode::EndOfLineExpected);
    return value.IsTrue();
  }

 private:
  void Advance() { token_ = CPrep_DirectiveToken(); }
  bool AtLineEnd() const { return token_ == Token::EndOfInput; }

  bool Accept(TokenCode code) {
    if (token_ != code) return false;
    Advance();
    return true;
  }

  // conditional: binary ['?' conditional ':' conditional]
  Value Conditional() {
    const Value condition = Binary(1);
    if (!Accept('?')) return condition;
    // Both arms have to be parsed to get past them. The one not chosen only keeps quiet about
    // division by zero.
    const Value first = Arm(condition.IsTrue());
    if (!Accept(':')) CPrep_Error(ErrorCode::ColonExpected);
    const Value second = Arm(!condition.IsTrue());
    // The arm not chosen still affects the type: "1 ? -1 : 0u" is unsigned.
    return condition.IsTrue() ? first.Balanced(second) : second.Balanced(first);
  }

  Value Arm(bool isSelected) {
    // An operand inside an unselected one stays unselected, whatever its own condition says.
    ScopedValue selected(isSelected_, isSelected_ && isSelected);
    return Conditional();
  }

  // binary: primary {operator primary}, by the precedence of the operators
  Value Binary(int minPrecedence) {
    Value left = Primary();
    for (int precedence;
         (precedence = CParser_BinaryOperatorPrecedence(token_)) >= minPrecedence;) {
      const TokenCode op = token_;
      // The left operand settles the result of "1 || x" and "0 && x", so "0 && 1 / 0" reports
      // nothing.
      const bool isDecided = op == (left.IsTrue() ? Token::LogicalOr : Token::LogicalAnd);
      ScopedValue selected(isSelected_, isSelected_ && !isDecided);
      Advance();
      // Asking for a higher precedence on the right groups equal operators from the left: in 8 - 3
      // - 2 the first right operand stops at the second '-', giving 5 - 2 = 3.
      left = Fold(left, op, Binary(precedence + 1));
    }
    return left;
  }

  Value Fold(Value left, TokenCode op, Value right) const {
    if (op == Token::LogicalAnd) return {left.IsTrue() && right.IsTrue()};
    if (op == Token::LogicalOr) return {left.IsTrue() || right.IsTrue()};
    // A shift keeps the type of its left operand; the type of the count plays no part.
    if (op != Token::ShiftLeft && op != Token::ShiftRight) left = left.Balanced(right);
    if ((op == '/' || op == '%') && !right.IsTrue()) {
      // In an unselected operand the left value is returned without a message.
      if (isSelected_) CPrep_Error(ErrorCode::DivisionByZero);
      return left;
    }
    left.bits = CMachine_EvalBinaryIntConst(left.Type(), left.bits, op, right.bits);
    // A comparison gives an int, even when its operands were unsigned or wide.
    return IsComparison(op) ? Value{left.bits} : left;
  }

  // primary: ('!' | '+' | '-' | '~') primary | '(' conditional ')' | defined | identifier | integer
  Value Primary() {
    // Each parenthesis and each unary operator comes back through here, so this one check covers
    // the depth of the recursion.
    CError_CheckNesting();
    // Kept because Accept moves on, and the fold below must still tell '-' from '~'.
    const TokenCode first = token_;
    if (Accept('!')) return {!Primary().IsTrue()};
    if (Accept('+')) return Primary();
    if (Accept('-') || Accept('~')) {
      Value value = Primary();
      value.bits = CMachine_EvalUnaryIntConst(value.Type(), first, value.bits);
      return value;
    }
    if (Accept('(')) {
      const Value value = Conditional();
      if (!Accept(')')) CPrep_Error(ErrorCode::RightParenExpected);
      return value;
    }
    Value value;
    if (first == Token::IntConstant) {
      value = ConstantValue();
    } else if (first != Token::Identifier) {
      CPrep_Error(AtLineEnd() ? ErrorCode::UnexpectedEndOfLine : ErrorCode::IllegalToken);
    } else if (gToken.name->Text() == "defined") {
      value = {Defined()};
    }
    // Comes after the value is taken, since reading the next token overwrites gToken.
    Advance();
    return value;
  }

  // defined: "defined" (identifier | '(' identifier ')')
  static bool Defined() {
    // Works on characters and on unexpanded tokens, because the operand must be the name itself
    // and not what a macro makes of it.
    Reader_SkipSpaceOnLine();
    const bool isParenthesized = Reader_Accept('(');
    const NameEntry* name = CPrep_ExpectDirectiveName();
    if (!name) return false;
    if (isParenthesized) {
      const TokenCode code = CPrep_DirectiveTokenNoExpand();
      if (code != ')') CPrep_RejectLine(code, ErrorCode::RightParenExpected);
    }
    return CPrep_FindMacro(name);
  }

  TokenCode token_ = Token::EndOfInput;
  bool isSelected_ = true;  // false in an operand whose value is not needed
};

}  // namespace

bool CPrep_EvalIfExpression() {
  ScopedValue expand(gReader.expandMacros, true);
  return Evaluator().EvaluateLine();
}
