/* Variable arguments. They lie in a row in memory, each at a multiple of 4. */
#ifndef __STDARG_H
#define __STDARG_H

#include <qodefs.h>

typedef char *va_list;

#define __va_size(type) ((sizeof(type) + 3) & ~3UL)

#define va_start(list, last) \
  ((void)((list) = (char *)(((unsigned long)&(last) + sizeof(last) + 3) & ~3UL)))
#define va_arg(list, type) (*(type *)(((list) += __va_size(type)) - __va_size(type)))
#define va_end(list) ((void)(list))

#endif
