/* Non-local jumps. */
#ifndef __SETJMP_H
#define __SETJMP_H

#include <qodefs.h>

typedef double jmp_buf[32];

__BEGIN_C
int __setjmp(jmp_buf environment);
void longjmp(jmp_buf environment, int value);
__END_C
#define setjmp(environment) __setjmp(environment)

#endif
