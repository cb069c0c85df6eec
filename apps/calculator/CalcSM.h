// The calculator itself: a state machine that turns keys into the text of the display. It has one
// accumulator, and works from left to right without precedence.
#pragma once

#include <string>

class CalcSM {
 public:
  static constexpr size_t kDisplayLength = 15;

  // Feeds a digit or one of ". + - * / = C c E e", and gives the display. False for any other key.
  bool HandleKey(char key, std::string* text);

  // Six decimals at most, or the exponent form when that is too long for the display.
  static std::string Format(double value);

 private:
  enum class State {
    Start,
    Integer,
    Fraction,
    ExponentMark,
    ExponentSign,
    ExponentDigits,
    Result,
    OperatorPending,
  };

  // Thrown by the handler that finds the machine in a state that can't be.
  enum class ExType { Clear, Digit, Point, Equals, Operator, Exponent, PendingOperator };

  bool Dispatch(char key);
  void HandleDigit(char digit);
  void HandlePoint();
  void HandleExponent();
  void HandleOperator(char key);
  void HandleEquals();

  void StartNumber(std::string text, State state);
  bool Append(char character, State next);
  void StripExponent();
  void Compute();

  State state_ = State::Start;
  std::string display_ = "0";
  bool haveAccumulator_ = false;
  double accumulator_ = 0;
  char pendingOp_ = '+';
};
