/*
 * Turns keys, one at a time, into display text. Dispatch picks a handler for the key, and the
 * handler decides by state_ what the key may do. A number being typed exists only as text in
 * display_ until an operator or equals makes Compute fold it into accumulator_. pendingOp_ waits
 * for its right operand, so 2 + 3 * 4 = reaches 5 at the asterisk and shows 20.0 at the end.
 */
#include "apps/calculator/CalcSM.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

// Leaves *text untouched when it returns false, whether the key is unknown or a handler threw.
bool CalcSM::HandleKey(char key, std::string* text) {
  try {
    if (!Dispatch(key)) return false;
    *text = display_;
    return true;
  } catch (...) {
    std::printf("Unknown internal calculator error.\n");
    return false;
  }
}

bool CalcSM::Dispatch(char key) {
  switch (key) {
    case '.': HandlePoint(); break;
    case 'E':
    case 'e': HandleExponent(); break;
    case '+':
    case '-':
    case '*':
    case '/': HandleOperator(key); break;
    case '=': HandleEquals(); break;
    case 'C':
    case 'c': *this = {}; break;
    default:
      // isdigit is undefined for a negative char, hence the cast.
      if (!std::isdigit(static_cast<unsigned char>(key))) return false;
      HandleDigit(key);
  }
  return true;
}

void CalcSM::HandleDigit(char digit) {
  switch (state_) {
    case State::Start:
    case State::Result:
    case State::OperatorPending: StartNumber({digit}, State::Integer); break;
    case State::Integer:
    case State::Fraction: Append(digit, state_); break;
    case State::ExponentMark:
    case State::ExponentSign:
    case State::ExponentDigits: Append(digit, State::ExponentDigits); break;
    default: throw ExType::Digit;
  }
}

void CalcSM::HandlePoint() {
  switch (state_) {
    case State::Start:
    // At the start the point joins the 0 already shown, giving "0.".
    case State::Integer: Append('.', State::Fraction); break;
    case State::Result:
    case State::OperatorPending: StartNumber("0.", State::Fraction); break;
    case State::Fraction:
    case State::ExponentMark:
    case State::ExponentSign:
    case State::ExponentDigits: break;
    default: throw ExType::Point;
  }
}

void CalcSM::HandleExponent() {
  switch (state_) {
    case State::Start:
    case State::Integer:
    case State::Fraction: Append('E', State::ExponentMark); break;
    case State::Result:
    case State::OperatorPending: StartNumber("0E", State::ExponentMark); break;
    case State::ExponentMark:
    case State::ExponentSign:
    case State::ExponentDigits: break;
    default: throw ExType::Exponent;
  }
}

void CalcSM::HandleOperator(char key) {
  switch (state_) {
    case State::ExponentMark:
      // Right after the E, plus and minus are the exponent's sign. If the display is full, Append
      // refuses and the key acts as an operator instead.
      if ((key == '+' || key == '-') && Append(key, State::ExponentSign)) return;
      [[fallthrough]];
    // An exponent without digits is dropped, so 5E+ followed by * counts as 5.
    case State::ExponentSign: StripExponent(); [[fallthrough]];
    case State::Start:
    case State::Integer:
    case State::Fraction:
    case State::ExponentDigits: Compute(); break;
    case State::Result:
    // No new number was typed, so the key only replaces the waiting operator: 6 + * 2 = gives 12.
    case State::OperatorPending: break;
    default: throw ExType::Operator;
  }
  pendingOp_ = key;
  state_ = State::OperatorPending;
}

void CalcSM::HandleEquals() {
  switch (state_) {
    case State::Start: return;
    case State::ExponentMark:
    case State::ExponentSign: StripExponent(); [[fallthrough]];
    case State::Integer:
    case State::Fraction:
    case State::ExponentDigits: Compute(); break;
    case State::Result:
    case State::OperatorPending: break;
    default: throw ExType::Equals;
  }
  state_ = State::Result;
}

// A number that follows a result begins a new calculation.
void CalcSM::StartNumber(std::string text, State state) {
  if (state_ == State::Result) haveAccumulator_ = false;
  display_ = std::move(text);
  state_ = state;
}

bool CalcSM::Append(char character, State next) {
  // A full display ignores the character and keeps the old state, so text and state stay in step.
  if (display_.size() >= kDisplayLength) return false;
  display_ += character;
  state_ = next;
  return true;
}

// Needs an E in the display, as in the ExponentMark and ExponentSign states; without one, resize
// would throw.
void CalcSM::StripExponent() { display_.resize(display_.rfind('E')); }

void CalcSM::Compute() {
  const double operand = std::atof(display_.c_str());
  // The first number has no left operand, so pendingOp_, perhaps left from an earlier calculation,
  // isn't read.
  if (!haveAccumulator_) {
    accumulator_ = operand;
    haveAccumulator_ = true;
  } else {
    switch (pendingOp_) {
      case '+': accumulator_ += operand; break;
      case '-': accumulator_ -= operand; break;
      case '*': accumulator_ *= operand; break;
      case '/': accumulator_ /= operand; break;
      default: throw ExType::PendingOperator;
    }
  }
  display_ = Format(accumulator_);
}

std::string CalcSM::Format(double value) {
  std::string text = std::to_string(value);  // as "%f"
  while (text.ends_with('0') && !text.ends_with(".0")) text.pop_back();
  // 1234567890123.0 just fits with 15 characters; one more digit brings the exponent form.
  if (text.size() <= kDisplayLength) return text;

  char exponentForm[kDisplayLength + 1];
  std::snprintf(exponentForm, sizeof exponentForm, "%E", value);
  return exponentForm;
}
