/* The 64-bit and conversion routines that generated code calls. */
#include "Wide.h"

/* Views a long long in place as its two words, so the routines below change their own copy of the
   argument and return it. */
#define WIDE(value) ((Wide *)&(value))

#define DIVISION(name, isSigned, part)              \
  long long name(long long value, Wide divisor) {   \
    __wide_divide(WIDE(value), divisor, isSigned, part); \
    return value;                                   \
  }
DIVISION(__div2i, SIGNED, QUOTIENT)
DIVISION(__div2u, UNSIGNED, QUOTIENT)
DIVISION(__mod2i, SIGNED, REMAINDER)
DIVISION(__mod2u, UNSIGNED, REMAINDER)

long long __shl2i(long long value, int count) {
  __wide_shift_left(WIDE(value), count);
  return value;
}

long long __shr2i(long long value, int count) {
  __wide_shift_right(WIDE(value), count, SIGNED);
  return value;
}

long long __shr2u(long long value, int count) {
  __wide_shift_right(WIDE(value), count, UNSIGNED);
  return value;
}

double __cvt_sll_dbl(Wide value) { return __wide_to_double(value, SIGNED); }
double __cvt_ull_dbl(Wide value) { return __wide_to_double(value, UNSIGNED); }
float __cvt_sll_flt(Wide value) { return __wide_to_float(value, SIGNED); }
float __cvt_ull_flt(Wide value) { return __wide_to_float(value, UNSIGNED); }

/* Serves signed and unsigned results alike, since a negative value is converted by magnitude and
   then negated. */
long long __cvt_dbl_usll(double value) {
  long long result;
  __wide_from_double(WIDE(result), value);
  return result;
}

unsigned long __cvt_fp2unsigned(double value) {
  /* A signed conversion only reaches below 2^31, so larger values are moved down and back up:
     3000000000.0 becomes 852516352, and adding 0x80000000 gives 3000000000. */
  if (value < 2147483648.0) return (long)value;
  return (long)(value - 2147483648.0) + 0x80000000UL;
}
