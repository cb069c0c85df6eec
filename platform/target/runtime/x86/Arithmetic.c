/* The routines that long long is compiled into. Results of 8 bytes, and floating ones, go to the
 * address in the first argument, which is also returned. */
#include "Wide.h"

#define ROUTINE(name, parameters, highWord, lowWord) \
  Wide *name parameters {                            \
    result->high = highWord;                         \
    result->low = lowWord;                           \
    return result;                                   \
  }
#define UNARY(name, highWord, lowWord) ROUTINE(name, (Wide *result, Wide a), highWord, lowWord)
#define BINARY(name, highWord, lowWord) \
  ROUTINE(name, (Wide *result, Wide a, Wide b), highWord, lowWord)

static asm unsigned long HighProduct(unsigned long a, unsigned long b) {
  mov eax, [esp + 4]
  mul DWORD PTR [esp + 8]
  mov eax, edx
  ret
}

UNARY(__rt_neg64, ~a.high + (a.low == 0), -a.low)
UNARY(__rt_inv64, ~a.high, ~a.low)
BINARY(__rt_add64, a.high + b.high + (a.low + b.low < a.low), a.low + b.low)
BINARY(__rt_sub64, a.high - b.high - (a.low < b.low), a.low - b.low)
BINARY(__rt_mul64, HighProduct(a.low, b.low) + a.high * b.low + a.low * b.high, a.low * b.low)
BINARY(__rt_and64, a.high & b.high, a.low & b.low)
BINARY(__rt_or64, a.high | b.high, a.low | b.low)
BINARY(__rt_eor64, a.high ^ b.high, a.low ^ b.low)
ROUTINE(__rt_ultoi64, (Wide *result, unsigned long value), 0, value)
ROUTINE(__rt_sltoi64, (Wide *result, long value), value >> 31, value)

#define IN_PLACE(name, Operand, operation)          \
  Wide *name(Wide *result, Wide a, Operand b) {     \
    *result = a;                                    \
    operation;                                      \
    return result;                                  \
  }
IN_PLACE(__rt_divs64, Wide, __wide_divide(result, b, SIGNED, QUOTIENT))
IN_PLACE(__rt_divu64, Wide, __wide_divide(result, b, UNSIGNED, QUOTIENT))
IN_PLACE(__rt_mods64, Wide, __wide_divide(result, b, SIGNED, REMAINDER))
IN_PLACE(__rt_modu64, Wide, __wide_divide(result, b, UNSIGNED, REMAINDER))
IN_PLACE(__rt_shl64, short, __wide_shift_left(result, b))
IN_PLACE(__rt_shrs64, short, __wide_shift_right(result, b, SIGNED))
IN_PLACE(__rt_shru64, short, __wide_shift_right(result, b, UNSIGNED))

short __rt_cmpu64(Wide a, Wide b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  return a.low < b.low ? -1 : a.low > b.low;
}

short __rt_cmps64(Wide a, Wide b) {
  a.high ^= 0x80000000;
  b.high ^= 0x80000000;
  return __rt_cmpu64(a, b);
}

/* No floating type has 10 or 12 bytes, so the compiler never calls the routines for those. */

#define TO_FLOATING(name, Type, convert, isSigned) \
  Type *name(Type *result, Wide value) {           \
    *result = convert(value, isSigned);            \
    return result;                                 \
  }
TO_FLOATING(__rt_s64tof32, float, __wide_to_float, SIGNED)
TO_FLOATING(__rt_u64tof32, float, __wide_to_float, UNSIGNED)
TO_FLOATING(__rt_s64tof64, double, __wide_to_double, SIGNED)
TO_FLOATING(__rt_u64tof64, double, __wide_to_double, UNSIGNED)

#define FROM_FLOATING(name, Type)         \
  Wide *name(Wide *result, Type value) {  \
    __wide_from_double(result, value);    \
    return result;                        \
  }
FROM_FLOATING(__rt_f32tos64, float)
FROM_FLOATING(__rt_f32tou64, float)
FROM_FLOATING(__rt_f64tos64, double)
FROM_FLOATING(__rt_f64tou64, double)
