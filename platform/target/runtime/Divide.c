#include <stdlib.h>

ldiv_t ldiv(long dividend, long divisor) {
  ldiv_t result;
  result.quot = dividend / divisor;
  result.rem = dividend % divisor;
  return result;
}

div_t div(int dividend, int divisor) {
  ldiv_t wide = ldiv(dividend, divisor);
  return *(div_t *)&wide;
}
