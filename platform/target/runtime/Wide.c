#include "Wide.h"

#define TWO_TO_THE_32 4294967296.0

void __wide_negate(Wide *value) {
  value->high = ~value->high + (value->low == 0);
  value->low = -value->low;
}

void __wide_shift_left(Wide *value, int count) {
  count &= 63;
  if (count >= 32) {
    value->high = value->low << (count - 32);
    value->low = 0;
  } else if (count != 0) {
    value->high = value->high << count | value->low >> (32 - count);
    value->low <<= count;
  }
}

void __wide_shift_right(Wide *value, int count, int isSigned) {
  unsigned long fill = isSigned && WIDE_IS_NEGATIVE(*value) ? ~0UL : 0;
  count &= 63;
  if (count >= 32) {
    value->low = value->high;
    value->high = fill;
    count -= 32;
  }
  if (count != 0) {
    value->low = value->low >> count | value->high << (32 - count);
    value->high = value->high >> count | fill << (32 - count);
  }
}

/* Long division, one bit at a time; the quotient takes the dividend's place as that moves out. */
static void DivideUnsigned(Wide *value, Wide divisor, Wide *remainder) {
  unsigned long high = value->high, low = value->low, restHigh = 0, restLow = 0;
  int bit;
  if (high == 0 && divisor.high == 0) {
    restLow = low % divisor.low;
    low /= divisor.low;
  } else {
    for (bit = 0; bit < 64; ++bit) {
      restHigh = restHigh << 1 | restLow >> 31;
      restLow = restLow << 1 | high >> 31;
      high = high << 1 | low >> 31;
      low <<= 1;
      if (restHigh > divisor.high || (restHigh == divisor.high && restLow >= divisor.low)) {
        restHigh -= divisor.high + (restLow < divisor.low);
        restLow -= divisor.low;
        low |= 1;
      }
    }
  }
  value->high = high;
  value->low = low;
  remainder->high = restHigh;
  remainder->low = restLow;
}

void __wide_divide(Wide *value, Wide divisor, int isSigned, int wantsRemainder) {
  int negativeDividend = isSigned && WIDE_IS_NEGATIVE(*value);
  int negativeDivisor = isSigned && WIDE_IS_NEGATIVE(divisor);
  Wide remainder;
  if (negativeDividend) __wide_negate(value);
  if (negativeDivisor) __wide_negate(&divisor);
  DivideUnsigned(value, divisor, &remainder);
  if (wantsRemainder) *value = remainder;
  if (wantsRemainder ? negativeDividend : negativeDividend != negativeDivisor) __wide_negate(value);
}

void __wide_from_double(Wide *result, double value) {
  double magnitude = value < 0 ? -value : value;
  result->high = (unsigned long)(magnitude / TWO_TO_THE_32);
  result->low = (unsigned long)(magnitude - result->high * TWO_TO_THE_32);
  if (value < 0) __wide_negate(result);
}

/* Both terms are exact, so the sum rounds once. */
double __wide_to_double(Wide value, int isSigned) {
  double high = isSigned ? (double)(long)value.high : (double)value.high;
  return high * TWO_TO_THE_32 + value.low;
}

/* Above 53 bits the way through double would round twice, so the low bits become one sticky bit. */
float __wide_to_float(Wide value, int isSigned) {
  unsigned long top = isSigned && WIDE_IS_NEGATIVE(value) ? ~value.high : value.high;
  if (top >> 21 != 0 && (value.low & 0x7FF) != 0) value.low = (value.low & ~0x7FFUL) | 0x800;
  return (float)__wide_to_double(value, isSigned);
}
