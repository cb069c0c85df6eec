/* Opening files by descriptor. */
#ifndef __FCNTL_H
#define __FCNTL_H

#include <qodefs.h>
#include <sys/types.h>

/* Declares open and its flags; O_RDONLY is 0, so the access mode is compared after masking with
   O_ACCMODE. */
#define O_RDONLY 0x0000
#define O_WRONLY 0x0001
#define O_RDWR 0x0002
#define O_ACCMODE 0x0003
#define O_APPEND 0x0008
#define O_CREAT 0x0100
#define O_TRUNC 0x0200
#define O_EXCL 0x0400

__BEGIN_C
int open(const char *path, int flags, ...);
__END_C

#endif
