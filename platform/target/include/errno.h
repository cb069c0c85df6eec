/* Error numbers. */
#ifndef __ERRNO_H
#define __ERRNO_H

#include <qodefs.h>

__BEGIN_C
int *__errno_address(void);
__END_C
#define errno (*__errno_address())

#define ENOENT 2
#define EINTR 4
#define EIO 5
#define ENOMEM 12
#define EACCES 13
#define EEXIST 17
#define EINVAL 22
#define EDOM 33
#define ERANGE 34

#endif
