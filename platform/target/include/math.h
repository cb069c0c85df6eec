/* Mathematics. */
#ifndef __MATH_H
#define __MATH_H

#include <qodefs.h>

/* Declares functions on doubles, and HUGE_VAL as a product too large for a double, which becomes
   infinity. */
#define HUGE_VAL (1e308 * 10)

__BEGIN_C
double acos(double x);
double asin(double x);
double atan(double x);
double cos(double x);
double sin(double x);
double tan(double x);
double cosh(double x);
double sinh(double x);
double tanh(double x);
double exp(double x);
double log(double x);
double log10(double x);
double sqrt(double x);
double ceil(double x);
double floor(double x);
double fabs(double x);
double atan2(double y, double x);
double pow(double x, double y);
double fmod(double x, double y);
double ldexp(double x, int exponent);
/* The second result goes through the pointer: 8.0 returns 0.5 and stores 4. */
double frexp(double x, int *exponent);
double modf(double x, double *whole);
__END_C

#endif
