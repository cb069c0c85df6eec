/* 64-bit arithmetic on pairs of words: what long long itself is compiled into calls of. */
#ifndef WIDE_H
#define WIDE_H

/* Has the layout of a long long, and is passed like one. */
typedef struct Wide {
#if __option(little_endian)
  unsigned long low, high;
#else
  unsigned long high, low;
#endif
} Wide;

#define WIDE_IS_NEGATIVE(value) ((long)(value).high < 0)

enum { UNSIGNED, SIGNED };
enum { QUOTIENT, REMAINDER };

/* Each changes its first operand. */
void __wide_negate(Wide *value);
void __wide_shift_left(Wide *value, int count);
void __wide_shift_right(Wide *value, int count, int isSigned);
void __wide_divide(Wide *value, Wide divisor, int isSigned, int wantsRemainder);

void __wide_from_double(Wide *result, double value);
double __wide_to_double(Wide value, int isSigned);
float __wide_to_float(Wide value, int isSigned);

#endif
