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

/* One step of long division in digits of 16 bits: brings `digit` down beside *rest, and returns the
 * quotient's digit. With the divisor's top bit set, the first guess is too large by at most 2. */
static unsigned long DivideDigit(unsigned long *rest, unsigned long digit, unsigned long divisor) {
  unsigned long top = divisor >> 16, guess = *rest / top, slack = *rest - guess * top;
  while (slack <= 0xFFFF && (guess > 0xFFFF || guess * (divisor & 0xFFFF) > (slack << 16 | digit))) {
    --guess;
    slack += top;
  }
  *rest = (*rest << 16 | digit) - guess * divisor;
  return guess;
}

/* Returns the remainder. */
static unsigned long DivideByWord(Wide *value, unsigned long divisor) {
  unsigned long rest = value->high % divisor, low = value->low;
  int shift = 0, step;
  value->high /= divisor;
  if (rest == 0) {
    value->low = low / divisor;
    return low % divisor;
  }
  for (step = 16; step != 0; step >>= 1) {
    if (divisor << shift >> (32 - step) == 0) shift += step;
  }
  rest = rest << shift | low >> 1 >> (31 - shift);
  low <<= shift;
  value->low = DivideDigit(&rest, low >> 16, divisor << shift) << 16;
  value->low |= DivideDigit(&rest, low & 0xFFFF, divisor << shift);
  return rest >> shift;
}

/* A divisor of two words leaves a quotient of one, which is found a bit at a time and takes the low
 * word's place as that moves out. */
static void DivideUnsigned(Wide *value, Wide divisor, Wide *remainder) {
  unsigned long low = value->low, restHigh = 0, restLow = value->high;
  int bit;
  if (divisor.high == 0) {
    restLow = DivideByWord(value, divisor.low);
  } else {
    for (bit = 0; bit < 32; ++bit) {
      restHigh = restHigh << 1 | restLow >> 31;
      restLow = restLow << 1 | low >> 31;
      low <<= 1;
      if (restHigh > divisor.high || (restHigh == divisor.high && restLow >= divisor.low)) {
        restHigh -= divisor.high + (restLow < divisor.low);
        restLow -= divisor.low;
        low |= 1;
      }
    }
    value->high = 0;
    value->low = low;
  }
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
