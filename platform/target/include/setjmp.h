/* Non-local jumps. */
#ifndef __SETJMP_H
#define __SETJMP_H

#include <qodefs.h>

/* A function that calls setjmp then keeps its variables in memory. */
#if __POWERPC__
#pragma disable_registers on
#endif

typedef double jmp_buf[32];

__BEGIN_C
int __setjmp(jmp_buf environment);
void longjmp(jmp_buf environment, int value);
__END_C
#define setjmp(environment) __setjmp(environment)

#endif
