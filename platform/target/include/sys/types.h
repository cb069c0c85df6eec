/* The types of the system's records. Every one has 32 bits, so that a record of them has one
   layout whatever the alignment. */
#ifndef __SYS_TYPES_H
#define __SYS_TYPES_H

#include <qodefs.h>
#include <stddef.h>

typedef long ssize_t;
typedef long off_t;
typedef unsigned long mode_t;
typedef unsigned long dev_t;
typedef unsigned long ino_t;
typedef unsigned long nlink_t;
typedef unsigned long uid_t;
typedef unsigned long gid_t;
typedef long pid_t;
typedef long blksize_t;
typedef long blkcnt_t;
#ifndef __TIME_T
#define __TIME_T
typedef long time_t;
#endif

#endif
