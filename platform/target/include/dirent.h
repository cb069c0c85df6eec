/* Reading folders. */
#ifndef __DIRENT_H
#define __DIRENT_H

#include <qodefs.h>
#include <sys/types.h>

typedef struct __folder DIR;

struct dirent {
  ino_t d_ino;
  char d_name[256]; /* up to 255 bytes and a NUL */
};

__BEGIN_C
DIR *opendir(const char *path);
struct dirent *readdir(DIR *folder);
int closedir(DIR *folder);
__END_C

#endif
