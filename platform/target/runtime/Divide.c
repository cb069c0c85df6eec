/*
 * Pairs quotient and remainder for long and int, so that quotient times divisor plus remainder
 * gives the dividend: 17 by 5 gives 3 and 2.
 */
#include <stdlib.h>

/* A program may bring its own. */
#pragma overload ldiv_t ldiv(long, long);
#pragma overload div_t div(int, int);

ldiv_t ldiv(long dividend, long divisor) {
  ldiv_t result;
  result.quot = dividend / divisor;
  result.rem = dividend % divisor;
  return result;
}

div_t div(int dividend, int divisor) {
  div_t result;
  result.quot = dividend / divisor;
  result.rem = dividend % divisor;
  return result;
}
