/* Error numbers. */
#ifndef __ERRNO_H
#define __ERRNO_H

#include <qodefs.h>

/* Makes errno something that can be read and assigned like a variable, while a function decides
   where the number is kept. */
__BEGIN_C
int *__errno_address(void);
__END_C
#define errno (*__errno_address())

#define EPERM 1
#define ENOENT 2
#define EINTR 4
#define EIO 5
#define EBADF 9
#define ENOMEM 12
#define EACCES 13
#define EBUSY 16
#define EEXIST 17
#define EXDEV 18
#define ENOTDIR 20
#define EISDIR 21
#define EINVAL 22
#define ENFILE 23
#define EMFILE 24
#define ENOTTY 25
#define EFBIG 27
#define ENOSPC 28
#define ESPIPE 29
#define EROFS 30
#define EDOM 33
#define ERANGE 34
#define ENAMETOOLONG 36
#define ENOTEMPTY 39
#define ELOOP 40
#define EOVERFLOW 75

#endif
